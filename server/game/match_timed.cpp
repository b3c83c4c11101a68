// The timed work of matches: bots joining and playing, turns running out,
// invitations lapsing, and the bot accounts themselves.
#include "server/game/accounts.hpp"
#include "server/game/bot_rules.hpp"
#include "server/game/match_ops.hpp"
#include "server/game/match_push.hpp"
#include "server/game/matches.hpp"
#include "server/game/servings.hpp"

namespace norvane::server::game {

void Matches::ensure_bots() {
  app_.store.write([&](Tx& tx) {
    auto have = tx.one("SELECT COUNT(*) FROM bot_users")->i64(0);
    for (; have < s_.bot_accounts; ++have) {
      const auto id = create_guest(tx, app_, 0);
      // A bot looks like any other player: a registered-looking name, not a guest one.
      tx.exec("UPDATE users SET username = ?, username_lower = ?, isguest = 0 WHERE id = ?",
              {"player" + std::to_string(1000 + id), "player" + std::to_string(1000 + id), id});
      tx.exec("INSERT INTO bot_users (user_id) VALUES (?)", {id});
    }
  });
}

void Matches::background() {
  const auto now = app_.now();
  const auto turn_seconds = app_.opts.economy.integer("max_alive_time");
  // Each piece of work is claimed with a conditional update inside its own
  // transaction, so of several servers exactly one applies it.
  std::vector<std::int64_t> ids;
  app_.store.read([&](Tx& tx) {
    for (const auto& r :
         tx.query("SELECT id FROM matches WHERE bot_join_at IS NOT NULL AND bot_join_at <= ? AND "
                  "second_user IS NULL AND finished = 0 ORDER BY id LIMIT 200",
                  {now}))
      ids.push_back(r.i64(0));
  });
  for (auto id : ids) {
    app_.store.write([&](Tx& tx) {
      const auto bot = pick_bot(tx, app_, static_cast<std::uint64_t>(id) * 2654435761ULL);
      if (tx.exec("UPDATE matches SET second_user = ?, with_bot = 1, bot_join_at = NULL, bot_play_at = ?, "
                  "version = version + 1 WHERE id = ? AND second_user IS NULL AND finished = 0",
                  {bot, now + s_.bot_delay_seconds, id}) != 1)
        return;
      auto m = load_match(tx, id);
      if (!m) return;
      // With the first set still unplayed the bot waits for its turn.
      if (turn_state(states(*m)).on_turn != Side::Second) {
        tx.exec("UPDATE matches SET bot_play_at = NULL WHERE id = ?", {id});
      } else {
        tx.exec("UPDATE matches SET turn_started_at = ? WHERE id = ?", {now, id});
      }
      push(tx, app_, m->user[0], "rival", id, push_text::rival_found);
    });
  }

  ids.clear();
  app_.store.read([&](Tx& tx) {
    for (const auto& r :
         tx.query("SELECT id FROM matches WHERE bot_play_at IS NOT NULL AND bot_play_at <= ? AND "
                  "finished = 0 ORDER BY id LIMIT 200",
                  {now}))
      ids.push_back(r.i64(0));
  });
  for (auto id : ids) {
    app_.store.write([&](Tx& tx) {
      if (tx.exec("UPDATE matches SET bot_play_at = NULL, version = version + 1 WHERE id = ? AND bot_play_at "
                  "IS NOT "
                  "NULL AND bot_play_at <= ? AND finished = 0",
                  {id, now}) != 1)
        return;
      MatchOps ops{tx, app_, s_, league_, catalogue(tx)};
      auto m = load_match(tx, id);
      if (m) ops.bot_plays(*m);
    });
  }

  ids.clear();
  app_.store.read([&](Tx& tx) {
    for (const auto& r :
         tx.query("SELECT id FROM matches WHERE finished = 0 AND turn_started_at <= ? ORDER BY id "
                  "LIMIT 200",
                  {now - turn_seconds}))
      ids.push_back(r.i64(0));
  });
  for (auto id : ids) {
    app_.store.write([&](Tx& tx) {
      MatchOps ops{tx, app_, s_, league_, catalogue(tx)};
      auto m = load_match(tx, id);
      if (!m || m->finished || m->turn_started_at > now - turn_seconds) return;
      if (tx.exec("UPDATE matches SET version = version + 1 WHERE id = ? AND version = ? AND finished = 0",
                  {id, m->version}) != 1)
        return;
      const auto t = turn_state(states(*m));
      if (m->is_friendly && !m->sets[0].done[0]) {
        // An invitation nobody answered lapses; nobody wins or loses.
        ops.delete_match(*m);
        push(tx, app_, m->user[1], "cancel", id, push_text::cancelled);
        return;
      }
      if (m->user[1] == 0 || !t.on_turn) return;  // still waiting for a rival: a bot comes first
      ops.finish(*m, *t.on_turn);
    });
  }
}

}  // namespace norvane::server::game
