// Matches and their sets, request by request: creation and pairing, choosing
// and starting sets, questions, recording values, helps, reactions and the
// push poll. Each runs in one transaction through the match rules.
#include "server/game/matches.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "server/game/accounts.hpp"
#include "server/game/bot_rules.hpp"
#include "server/game/domain_error.hpp"
#include "server/game/league.hpp"
#include "server/game/match_ops.hpp"
#include "server/game/match_push.hpp"
#include "server/game/match_rules.hpp"
#include "server/game/players.hpp"
#include "server/game/servings.hpp"
#include "server/game/time_token.hpp"
#include "server/game/wallet.hpp"
#include "server/questions/questions.h"

namespace norvane::server::game {

using nlohmann::json;

namespace {

namespace msg {
// Refusal texts for the player, in Persian, handed to DomainError as they stand.
inline constexpr const char* no_set = "دست مورد نظر پیدا نشد.";
inline constexpr const char* not_your_turn = "الان نوبت شما نیست.";
inline constexpr const char* finished = "بازی تمام شده.";
inline constexpr const char* recorded = "نتیجه این دست قبلا ثبت شده است.";
inline constexpr const char* bad_token = "نتیجه ارسال شده معتبر نیست.";
inline constexpr const char* limit = "به حداکثر تعداد بازی های فعال رسیده ای.";
inline constexpr const char* no_rival = "کاربر مورد نظر پیدا نشد.";
inline constexpr const char* self_rival = "نمی‌توانی با خودت بازی دوستانه کنی.";
inline constexpr const char* bot_rival =
    "با این کاربر نمی‌توان بازی دوستانه کرد.";
inline constexpr const char* not_starter = "انتخاب بازی این دست با شما نیست.";
inline constexpr const char* bad_mini_game = "این بازی برای این دست پیشنهاد نشده است.";
inline constexpr const char* no_change = "امکان تغییر پیشنهادها وجود ندارد.";
inline constexpr const char* no_retry = "امکان تکرار این دست وجود ندارد.";
inline constexpr const char* no_hidden = "نتیجه پنهانی برای دیدن وجود ندارد.";
inline constexpr const char* low_level = "برای دیدن زمان حریف باید به سطح بالاتری برسی.";
inline constexpr const char* no_double = "جایزه این بازی قابل دو برابر شدن نیست.";
inline constexpr const char* cannot_cancel = "این بازی دیگر قابل لغو نیست.";
inline constexpr const char* bad_reaction = "واکنش نامعتبر است.";
inline constexpr const char* not_played = "هنوز کسی این دست را بازی نکرده است.";
// The pieces are joined into one text, so the space at the end of a piece is the gap between two
// words.
inline constexpr const char* rival_inbox_full =
    "این کاربر درخواست‌های بازی جواب‌نداده زیادی دارد. کمی "
    "بعد "
    "دوباره "
    "امتحان "
    "کن.";
inline constexpr const char* own_invites_full =
    "درخواست‌های بازی دوستانه جواب‌نداده‌ات زیاد است. صبر "
    "کن "
    "تا "
    "جواب "
    "بدهند.";
}  // namespace msg

}  // namespace

Matches::Matches(App& app, const MatchSettings& settings, League& league)
    : app_(app), s_(settings), league_(league) {}

// The catalogue is seeded once and never changes while the server runs: read it once.
std::shared_ptr<const std::vector<MiniGame>> Matches::catalogue(Tx& tx) {
  // Nearly every request comes through here to build its MatchOps, so the first one loads the list
  // and later ones share it. The lock keeps two first requests from loading at once.
  std::lock_guard lock(catalogue_mu_);
  if (!catalogue_) catalogue_ = std::make_shared<const std::vector<MiniGame>>(load_mini_games(tx));
  return catalogue_;
}

// Looks are read-only unless they hand over rewards: then they run again as a write.
GameLists Matches::user_games(std::int64_t user) {
  // The first pass is a read with may_deliver off. If it meets something that has to be written,
  // needs_write is set, the half-finished answer is dropped as nullopt, and the lists are built
  // afresh in a write transaction.
  auto out = app_.store.read([&](Tx& tx) -> std::optional<GameLists> {
    MatchOps ops{tx, app_, s_, league_, catalogue(tx)};
    ops.may_deliver = false;
    auto lists = ops.lists(user);
    if (ops.needs_write) return std::nullopt;
    return lists;
  });
  if (out) return std::move(*out);
  return app_.store.write([&](Tx& tx) {
    MatchOps ops{tx, app_, s_, league_, catalogue(tx)};
    return ops.lists(user);
  });
}

// Follows the same two passes as user_games. The match is loaded again in the write pass, as it
// may have changed since the read.
MatchView Matches::game_details(std::int64_t user, std::int64_t game) {
  auto out = app_.store.read([&](Tx& tx) -> std::optional<MatchView> {
    MatchOps ops{tx, app_, s_, league_, catalogue(tx)};
    ops.may_deliver = false;
    auto m = need_match(tx, game, user, false);
    auto v = ops.view_of(m, user);
    if (ops.needs_write) return std::nullopt;
    return v;
  });
  if (out) return std::move(*out);
  return app_.store.write([&](Tx& tx) {
    MatchOps ops{tx, app_, s_, league_, catalogue(tx)};
    auto m = need_match(tx, game, user);
    return ops.view_of(m, user);
  });
}

// Checks come first, then the payment, then the match itself, all in one write transaction. With a
// rival it creates an invitation; without one it joins a waiting match or opens a new one. Either
// way the match is reloaded at the end for the view.
MatchView Matches::start_game(std::int64_t user, bool extra, bool extra_with_video,
                              std::optional<std::int64_t> rival) {
  return app_.store.write([&](Tx& tx) {
    MatchOps ops{tx, app_, s_, league_, catalogue(tx)};
    const auto& eco = app_.opts.economy;
    const auto now = ops.now();
    if (rival) {
      if (*rival == user) throw DomainError(ErrorKind::forbidden, msg::self_rival);
      if (!tx.one("SELECT 1 FROM users WHERE id = ?", {*rival}))
        throw DomainError(ErrorKind::not_found, msg::no_rival);
      if (is_bot(tx, *rival)) throw DomainError(ErrorKind::forbidden, msg::bot_rival);
      // The flag selects the direction: true counts invitations the player received, false those
      // sent. With a cap of 10, the player holding 9 can still get one more, and the one holding
      // 10 is refused.
      if (ops.open_invitations(*rival, true) >= s_.max_invitations_received)
        throw DomainError(ErrorKind::forbidden, msg::rival_inbox_full);
      if (ops.open_invitations(user, false) >= s_.max_invitations_sent)
        throw DomainError(ErrorKind::forbidden, msg::own_invites_full);
    }
    // The limit text promises one match more than max_active_games.
    const auto limit = static_cast<std::int64_t>(eco.integer("max_active_games")) + 1;
    // An extra game skips the limit altogether. Otherwise, with max_active_games at 5, the limit
    // is 6: a player with 5 running matches may start a sixth, and one with 6 is refused.
    if (!extra && !ops.unlimited(user) && ops.running_count(user) >= limit)
      throw DomainError(ErrorKind::not_acceptable, msg::limit);
    std::int64_t paid = 0;
    std::string kind;
    // Prices add up and the kinds are joined with a plus sign. An extra friendly match costs
    // cost_extra_game plus cost_friendly_game and is booked as "extra_game+friendly_game". A video
    // replaces only the extra game's price, so the friendly part is still paid.
    if (extra && !extra_with_video) {
      paid = eco.integer("cost_extra_game");
      kind = "extra_game";
    }
    if (rival) {
      paid += eco.integer("cost_friendly_game");
      kind = kind.empty() ? "friendly_game" : kind + "+friendly_game";
    }
    if (extra_with_video) kind = kind.empty() ? "extra_video" : kind + "+extra_video";
    pay(tx, app_, user, paid, "start_game", kind);

    // Zero stands for no match yet; both the search loop and the fallback after it rely on that.
    std::int64_t id = 0;
    if (rival) {
      // The invited player is the first player and starts set 1 by accepting.
      id = tx.insert_id(
          "INSERT INTO matches (first_user, second_user, is_friendly, paid_kind, paid_coins, created_at, "
          "turn_started_at) VALUES (?, ?, 1, ?, ?, ?, ?) RETURNING id",
          {*rival, user, kind, rival ? std::int64_t{eco.integer("cost_friendly_game")} : 0, now, now});
      ops.create_sets(id);
      auto me = load_player(tx, app_, user);
      push(tx, app_, *rival, "invite", id,
           std::string(push_text::invite) + (me ? me->username : std::string()));
    } else {
      // The oldest match waiting for a rival from someone else is taken first.
      for (int attempt = 0; attempt < 3 && id == 0; ++attempt) {
        // The row found may be taken before it is claimed. The update below therefore repeats the
        // condition that the second seat is empty, and if it changes no row the search starts
        // over, three times at most.
        auto waiting = tx.one(
            "SELECT id FROM matches WHERE finished = 0 AND is_friendly = 0 AND second_user IS NULL AND "
            "first_user <> ? ORDER BY created_at, id LIMIT 1",
            {user});
        if (!waiting) break;
        const auto wid = waiting->i64(0);
        // Clearing bot_join_at ends the wait for a bot. Raising the version makes a timed job that
        // loaded the match earlier miss its own update, which asks for the old version.
        if (tx.exec(
                "UPDATE matches SET second_user = ?, bot_join_at = NULL, version = version + 1 WHERE id = ? "
                "AND second_user IS NULL",
                {user, wid}) == 1) {
          id = wid;
          auto m = load_match(tx, id);
          // When the first player already played set 1 the turn clock starts now.
          if (m && turn_state(states(*m)).on_turn == Side::Second) {
            // Without this the joining player would inherit the clock from the match's creation
            // and could run out of time on a turn that has only just come.
            tx.exec("UPDATE matches SET turn_started_at = ? WHERE id = ?", {now, id});
            ops.open_second_play(*m);
          }
          push(tx, app_, m ? m->user[0] : 0, "rival", id, push_text::rival_found);
        }
      }
      // Nobody suitable was waiting, so the player takes the first seat of a new match. Once
      // bot_join_at has passed, 30 seconds later by default, background() may seat a bot if the
      // second seat is still empty.
      if (id == 0) {
        id = tx.insert_id(
            "INSERT INTO matches (first_user, paid_kind, paid_coins, created_at, turn_started_at, "
            "bot_join_at) "
            "VALUES (?, ?, ?, ?, ?, ?) RETURNING id",
            {user, kind, paid, now, now, now + s_.bot_wait_seconds});
        ops.create_sets(id);
      }
    }
    // Loaded again because the updates above went straight to the database and not into any row
    // held here.
    auto m = load_match(tx, id);
    return ops.view_of(*m, user);
  });
}

GameLists Matches::cancel_friendly(std::int64_t user, std::int64_t game) {
  return app_.store.write([&](Tx& tx) {
    MatchOps ops{tx, app_, s_, league_, catalogue(tx)};
    auto m = need_match(tx, game, user);
    // Either side may cancel until the invited player has played set 1.
    if (!m.is_friendly || m.finished || m.sets[0].done[0])
      throw DomainError(ErrorKind::invalid, msg::cannot_cancel);
    // Worked out before the deletion, so that the player who did not cancel can be told.
    const auto other = m.user[0] == user ? m.user[1] : m.user[0];
    ops.delete_match(m);
    push(tx, app_, other, "cancel", game, push_text::cancelled);
    return ops.lists(user);
  });
}

namespace {

// The set the player is to play now: their turn in a running match with a rival.
struct TurnSet {
  // The index counts from zero while set numbers count from one, so set 1 has index 0.
  Side side;
  int index;
};

// Guards the actions that belong to the player on turn. A finished match is tested before the
// turn, so it gets its own message. on_turn can be empty, and then neither player may act.
TurnSet need_turn(const MatchRow& m, std::int64_t user) {
  const Side side = side_in(m, user);
  if (m.finished) throw DomainError(ErrorKind::invalid, msg::finished);
  const auto t = turn_state(states(m));
  if (!t.on_turn || *t.on_turn != side) throw DomainError(ErrorKind::invalid, msg::not_your_turn);
  return TurnSet{side, t.current_set - 1};
}

// The set whose mini-game this player, as its starter on turn, still has to choose.
SetRow& need_set_to_choose(MatchRow& m, std::int64_t user) {
  // The returned reference points into m.sets, so m has to outlive it, and changes made through it
  // show up in m as well.
  const auto t = need_turn(m, user);
  SetRow& st = m.sets[static_cast<std::size_t>(t.index)];
  // A player who is not the starter and a set whose mini-game is already fixed get the same
  // refusal.
  if (set_starter(st.number) != t.side || st.mini_game_id != 0)
    throw DomainError(ErrorKind::invalid, msg::not_starter);
  return st;
}

}  // namespace

// Splits the unlocked mini-games into a free offer and the rest, which cost coins. As this is a
// read, offer_of is told not to keep what it drew; start_set stores the offer later.
ChoiceOffer Matches::choose(std::int64_t user, std::int64_t game) {
  return app_.store.read([&](Tx& tx) {
    MatchOps ops{tx, app_, s_, league_, catalogue(tx)};
    auto m = need_match(tx, game, user, false);
    SetRow& st = need_set_to_choose(m, user);
    auto me = load_player(tx, app_, user);
    auto offered = ops.offer_of(st, *me, false);
    // A stored offer can be longer than this screen shows, because change_suggestions draws enough
    // for the larger of the two offer sizes. With offered_free 3 and suggestions 5 it draws 5, and
    // 3 are free here.
    if (offered.size() > static_cast<std::size_t>(s_.offered_free))
      offered.resize(static_cast<std::size_t>(s_.offered_free));
    ChoiceOffer out;
    for (auto id : offered)
      if (auto g = find_mini_game(ops.games(), id)) out.free.push_back(*g);
    for (auto id : unlocked_mini_games(tx, ops.games(), *me)) {
      // Compared with the shortened list, so a mini-game that was cut from the free offer can
      // still appear as a paid one.
      if (std::find(offered.begin(), offered.end(), id) != offered.end()) continue;
      if (auto g = find_mini_game(ops.games(), id)) out.paid.push_back(*g);
    }
    return out;
  });
}

namespace {
// Shared by the look and the change, which differ in keep: only the change runs in a write
// transaction and passes true.
Suggestions suggestions_of(MatchOps& ops, SetRow& st, const Player& me, bool keep) {
  auto offered = ops.offer_of(st, me, keep);
  if (offered.size() > static_cast<std::size_t>(ops.s.suggestions))
    offered.resize(static_cast<std::size_t>(ops.s.suggestions));
  Suggestions out;
  for (auto id : offered)
    if (auto g = find_mini_game(ops.games(), id)) out.games.push_back(*g);
  const auto prices = ops.app.opts.economy.values().at("cost_of_changing_mini_game_suggestion");
  out.step = st.offer_step;
  // offer_step counts the changes made so far and is also the index of the next price. With two
  // prices, steps 0 and 1 allow a change and step 2 does not.
  out.can_change = static_cast<std::size_t>(st.offer_step) < prices.size();
  out.coin = coin_balance(ops.tx, me.id);
  return out;
}
}  // namespace

Suggestions Matches::choose_multistage(std::int64_t user, std::int64_t game) {
  return app_.store.read([&](Tx& tx) {
    MatchOps ops{tx, app_, s_, league_, catalogue(tx)};
    auto m = need_match(tx, game, user, false);
    SetRow& st = need_set_to_choose(m, user);
    auto me = load_player(tx, app_, user);
    return suggestions_of(ops, st, *me, false);
  });
}

// Replaces the suggestions with a fresh draw, paid with coins or by a video. The method name is
// checked before any transaction starts.
Suggestions Matches::change_suggestions(std::int64_t user, std::int64_t game, const std::string& method) {
  if (method != "coin" && method != "video") throw DomainError(ErrorKind::invalid, msg::no_change);
  return app_.store.write([&](Tx& tx) {
    MatchOps ops{tx, app_, s_, league_, catalogue(tx)};
    auto m = need_match(tx, game, user);
    SetRow& st = need_set_to_choose(m, user);
    auto me = load_player(tx, app_, user);
    // Taken before st.offer is overwritten, since the new draw is given the previous games too.
    const auto old = ops.offer_of(st, *me);
    const auto prices = app_.opts.economy.values().at("cost_of_changing_mini_game_suggestion");
    if (static_cast<std::size_t>(st.offer_step) >= prices.size())
      throw DomainError(ErrorKind::invalid, msg::no_change);
    // A video pays only for the first change.
    if (method == "video" && st.offer_step != 0) throw DomainError(ErrorKind::invalid, msg::no_change);
    // The price is the one at the current step, so this has to run before offer_step is raised.
    if (method == "coin")
      pay(tx, app_, user, prices.at(static_cast<std::size_t>(st.offer_step)).get<std::int64_t>(),
          "change_suggestions", std::to_string(st.id));
    const auto pool = unlocked_mini_games(tx, ops.games(), *me);
    // The step is part of the seed, so each change draws with another one: a set with seed 100
    // uses 101 for the first change and 102 for the second.
    const auto fresh =
        draw_games(pool, static_cast<std::size_t>(std::max(s_.offered_free, s_.suggestions)), old,
                   static_cast<std::uint64_t>(st.seed) + static_cast<std::uint64_t>(st.offer_step) + 1);
    // Kept as a JSON list of mini-game ids. Step and offer are saved together, so the stored offer
    // always matches the number of changes counted.
    st.offer = json(fresh).dump();
    st.offer_step += 1;
    ops.save_set(st);
    return suggestions_of(ops, st, *me, true);
  });
}

SetView Matches::start_set(std::int64_t user, std::int64_t game, std::optional<std::int64_t> mini_game,
                           bool multistage) {
  // Starting opens the play: its questions are served from here on, and the
  // recorded value is judged against this moment. The starter also fixes the
  // mini-game; the second player plays the one chosen, whose play opened when
  // the turn came (then starting only reads), or opens now after a refusal.
  auto opened = app_.store.read([&](Tx& tx) -> std::optional<SetView> {
    MatchOps ops{tx, app_, s_, league_, catalogue(tx)};
    auto m = need_match(tx, game, user, false);
    const auto t = need_turn(m, user);
    const SetRow& st = m.sets[static_cast<std::size_t>(t.index)];
    // The short way needs both a fixed mini-game and an open serving. If either is missing,
    // nullopt sends the request on to the write transaction.
    if (st.mini_game_id == 0 || !newest_serving(tx, user, PlayKind::Set, st.id)) return std::nullopt;
    return ops.set_view(m, st, idx(t.side), coin_balance(tx, user));
  });
  if (opened) return std::move(*opened);
  return app_.store.write([&](Tx& tx) {
    MatchOps ops{tx, app_, s_, league_, catalogue(tx)};
    // Match and turn are read and checked again, because they may have changed between the two
    // transactions.
    auto m = need_match(tx, game, user);
    const auto t = need_turn(m, user);
    SetRow& st = m.sets[static_cast<std::size_t>(t.index)];
    if (st.mini_game_id == 0) {
      if (set_starter(st.number) != t.side) throw DomainError(ErrorKind::invalid, msg::not_starter);
      auto me = load_player(tx, app_, user);
      auto offered = ops.offer_of(st, *me, false);
      // Stored at full length, before the shortening below, so a later look at this set starts
      // from the same draw.
      if (st.offer.empty()) st.offer = json(offered).dump();  // kept by the save below
      const auto free_count = static_cast<std::size_t>(multistage ? s_.suggestions : s_.offered_free);
      if (offered.size() > free_count) offered.resize(free_count);
      // Used when the client names no mini-game: the first one offered, or 0 if nothing was
      // offered.
      std::int64_t chosen = offered.empty() ? 0 : offered.front();
      if (mini_game) {
        // Only the shortened list is free. In the step-wise mode a mini-game outside it is
        // refused; in the other mode it has to be unlocked and is paid for.
        const bool is_free = std::find(offered.begin(), offered.end(), *mini_game) != offered.end();
        if (!is_free) {
          const auto unlocked = unlocked_mini_games(tx, ops.games(), *me);
          // Any other unlocked mini-game may be bought in the free-or-paid choice.
          if (multistage || std::find(unlocked.begin(), unlocked.end(), *mini_game) == unlocked.end())
            throw DomainError(ErrorKind::invalid, msg::bad_mini_game);
          pay(tx, app_, user, app_.opts.economy.integer("change_offer_game"), "paid_mini_game",
              std::to_string(st.id));
        }
        chosen = *mini_game;
      }
      // Has to come before the save and before the lookup below, which goes by the set's
      // mini_game_id.
      ops.fix_mini_game(st, chosen);
      ops.save_set(st);
    }
    // Writes the opening that set_time later looks up: the mini-game, its number of questions and
    // the time from which the recorded value is judged.
    if (const MiniGame* g = find_mini_game(ops.games(), st.mini_game_id))
      serve(tx, user, PlayKind::Set, st.id, g->id, g->question_number, app_.now());
    // Read after any payment, so the view shows the new balance.
    const auto coin = coin_balance(tx, user);
    return ops.set_view(m, st, idx(t.side), coin);
  });
}

namespace {
// Questions are generated from name, difficulty, seed and count on each call, not read from the
// store. The clamp matters for practice, where the difficulty is handed on unchecked: 7 becomes 2
// and -1 becomes 0.
json question_models(const MiniGame& g, int difficulty, std::uint64_t seed, int count, int first_id) {
  const auto d = static_cast<questions::Difficulty>(std::clamp(difficulty, 0, 2));
  questions::ModelOptions o;
  o.first_id = first_id;
  return json(questions::make_question_models(g.name, d, seed, count, o));
}
}  // namespace

// Passes the seed and difficulty stored with the set, so both players' questions are made from the
// same inputs.
json Matches::set_questions(std::int64_t user, std::int64_t set_id, const std::string& mini_game) {
  return app_.store.read([&](Tx& tx) {
    MatchOps ops{tx, app_, s_, league_, catalogue(tx)};
    auto m = need_match(tx, set_match_id(tx, set_id), user, false);
    // Only the player on turn sees a set's questions: the rival cannot study
    // them before playing, nor the player after recording.
    const auto t = need_turn(m, user);
    for (const auto& st : m.sets) {
      if (st.id != set_id) continue;
      // The player may be on turn in the match but asking for another of its sets, such as a later
      // one; only the current set is served.
      if (st.number != t.index + 1) throw DomainError(ErrorKind::invalid, msg::not_your_turn);
      const MiniGame* g = find_mini_game(ops.games(), st.mini_game_id);
      // The name from the client is an optional cross-check: an empty one is skipped, any other
      // must match the mini-game fixed for the set.
      if (!g || (!mini_game.empty() && g->name != mini_game))
        throw DomainError(ErrorKind::invalid, msg::bad_mini_game);
      return question_models(*g, st.difficulty, static_cast<std::uint64_t>(st.seed), g->question_number,
                             first_question_id(st.id));
    }
    throw DomainError(ErrorKind::not_found, msg::no_set);
  });
}

// Serves the questions of a restart bought with try_again. The client sends only the mini-game's
// name, so the set has to be found from that.
json Matches::retry_questions(std::int64_t user, const std::string& mini_game) {
  std::int64_t set_id = 0, mini_game_id = 0;
  int count = 0;
  auto questions = app_.store.read([&](Tx& tx) {
    MatchOps ops{tx, app_, s_, league_, catalogue(tx)};
    const MiniGame* g = find_mini_game(ops.games(), mini_game);
    if (!g) throw DomainError(ErrorKind::invalid, msg::bad_mini_game);
    // Looks through the player's running matches, in either seat, for sets of this mini-game where
    // that player's own retry flag is 1, meaning a restart was bought. If several match, the one
    // with the highest id wins.
    auto r = tx.one(
        "SELECT s.id, s.difficulty, s.seed FROM match_sets s JOIN matches m ON m.id = s.match_id WHERE m.id "
        "IN "
        "(SELECT id FROM matches WHERE first_user = ? AND finished = 0 UNION ALL SELECT id FROM matches "
        "WHERE "
        "second_user = ? AND finished = 0) AND s.mini_game_id = ? AND ((m.first_user = ? AND s.first_retry = "
        "1) OR "
        "(m.second_user = ? AND s.second_retry = 1)) ORDER BY s.id DESC LIMIT 1",
        {user, user, g->id, user, user});
    if (!r) throw DomainError(ErrorKind::invalid, msg::no_retry);
    set_id = r->i64(0);
    mini_game_id = g->id;
    count = g->question_number;
    // A restart gets other questions of the same mini-game and difficulty.
    return question_models(*g, r->i32(1), static_cast<std::uint64_t>(r->i64(2)) ^ 0x7e7e7e7eULL,
                           g->question_number, first_question_id(r->i64(0)) + 500);
  });
  // Opens the restart under its own kind; without this entry set_time would refuse the result as
  // not served.
  app_.store.write_shared(
      [&](Tx& tx) { serve(tx, user, PlayKind::Restart, set_id, mini_game_id, count, app_.now()); });
  return questions;
}

json Matches::practice_questions(std::int64_t user, const std::string& mini_game, int count, int difficulty) {
  // The shared pointer is held past the read, so g stays valid for the rest of the method.
  const auto games = app_.store.read([&](Tx& tx) { return catalogue(tx); });
  const MiniGame* g = find_mini_game(*games, mini_game);
  if (!g) throw DomainError(ErrorKind::invalid, msg::bad_mini_game);
  // At least one question and at most the configured maximum: with the default of 50, a count of 0
  // gives 1 and 200 gives 50.
  const int n = std::clamp(count, 1, s_.max_practice_questions);
  auto questions = question_models(*g, difficulty, fresh_seed(), n, 1);
  // Practice belongs to no set, so the mini-game's id also takes the place where the other plays
  // put the set's id.
  app_.store.write_shared([&](Tx& tx) { serve(tx, user, PlayKind::Practice, g->id, g->id, n, app_.now()); });
  return questions;
}

// Records the result of a first play or a restart. It finds the set, decides which of the two this
// is, checks the turn and the token, judges the value against the opened play, and only then
// charges helps and records.
SetTimeResult Matches::set_time(std::int64_t user, std::int64_t game, std::int64_t set_id,
                                const std::string& token, bool help_freeze, bool help_wrong) {
  return app_.store.write([&](Tx& tx) {
    MatchOps ops{tx, app_, s_, league_, catalogue(tx)};
    auto m = need_match(tx, game, user);
    const int side = idx(side_in(m, user));
    SetRow* found = nullptr;
    for (auto& st : m.sets)
      if (st.id == set_id) found = &st;
    if (!found) throw DomainError(ErrorKind::not_found, msg::no_set);
    SetRow st = *found;
    // The flag is 1 from the purchase in try_again on, so a played set takes a second result only
    // if a restart was bought.
    const bool retry = st.done[side] && st.retry[side] == 1;
    if (m.finished || (st.done[side] && !retry)) throw DomainError(ErrorKind::conflict, msg::recorded);
    if (retry && st.done[1 - side]) {
      // The rival completed the set before the restart was recorded: the restart is void and repaid.
      st.retry[side] = 2;
      ops.save_set(st);
      earn(tx, app_, user, app_.opts.economy.integer("cost_try_again"), "try_again_refund",
           std::to_string(st.id));
      throw DomainError(ErrorKind::conflict, msg::recorded);
    }
    // A restart skips the turn check, as playing the set has already passed the turn to the rival.
    if (!retry) {
      const auto t = need_turn(m, user);
      if (t.index != st.number - 1) throw DomainError(ErrorKind::invalid, msg::not_your_turn);
    }
    if (st.mini_game_id == 0) throw DomainError(ErrorKind::invalid, msg::bad_mini_game);
    // The token is verified together with the set's id and yields no value if that fails.
    const auto value = verify_time_token(token, std::to_string(set_id));
    // Time scoring is capped by max_time_value and the rest by max_count_value, 3600 and 1000 by
    // default. A value equal to the cap still passes.
    const double limit = st.scoring == Scoring::Time ? s_.max_time_value : s_.max_count_value;
    if (!value || *value > limit) throw DomainError(ErrorKind::invalid, msg::bad_token);
    // The value is judged against the play this player opened (the set's
    // start, or a restart's questions); a refused value records nothing,
    // costs nothing and spends the opening, so the player starts again.
    const auto kind = retry ? PlayKind::Restart : PlayKind::Set;
    const MiniGame* g = find_mini_game(ops.games(), st.mini_game_id);
    const auto served = newest_serving(tx, user, kind, st.id);
    std::optional<Implausible> why;
    // A play without an opening, or one opened for another mini-game, is refused before the value
    // is judged at all.
    if (!served || !g || served->mini_game_id != st.mini_game_id) {
      why = Implausible::not_served;
    } else {
      why = judge_play({*value, st.scoring, g->name, served->questions, g->wrong_delay, g->answering_time,
                        served->served_at, app_.now()},
                       PlayLimits{s_.play_slack_seconds});
    }
    // Spent for accepted and refused values alike, so one opening yields at most one result. It
    // has to stand before the branch below, which leaves the method.
    if (served) spend_serving(tx, user, kind, st.id, *served);
    if (why) {
      refuse_record(tx, user, kind, st.id, *value, *why, app_.now());
      // The refusal is returned and not thrown, so the transaction ends normally with the spent
      // opening and the refusal noted.
      return SetTimeResult{why, false};
    }
    const auto& eco = app_.opts.economy;
    // The helps were used in the play already and the game takes their price
    // as the play ends: the play is recorded whatever the balance, and a help
    // is charged when the balance covers it (the client checked it before
    // offering the help, and it takes any refusal here for a lost connection).
    auto charge = [&](bool used, const char* cost, const char* reason) {
      const auto price = eco.integer(cost);
      if (used && price > 0) move_coins(tx, user, -price, reason, std::to_string(st.id), app_.now());
    };
    // The two helps are charged one after the other, so when the balance covers only one of them,
    // the freeze is the first to be taken.
    charge(help_freeze, "cost_help_freeze_time", "help_freeze_time");
    charge(help_wrong, "cost_help_decrease_wrong_time", "help_wrong_time");
    ops.record(m, st, side, *value);
    // Worked out after recording, which may have ended the match. These are the terms try_again
    // checks, so the client is not offered a restart that would be refused.
    const bool can_retry = !m.finished && !st.done[1 - side] && st.retry[side] == 0;
    return SetTimeResult{std::nullopt, can_retry};
  });
}

std::int64_t Matches::try_again(std::int64_t user, std::int64_t set_id) {
  return app_.store.write([&](Tx& tx) {
    MatchOps ops{tx, app_, s_, league_, catalogue(tx)};
    auto m = need_match(tx, set_match_id(tx, set_id), user);
    const int side = idx(side_in(m, user));
    SetRow st;
    for (const auto& x : m.sets)
      if (x.id == set_id) st = x;
    // One restart per set, bought after playing it and before the rival has.
    if (m.finished || !st.done[side] || st.done[1 - side] || st.retry[side] != 0)
      throw DomainError(ErrorKind::invalid, msg::no_retry);
    // The balance after the payment is what the caller gets back.
    const auto balance =
        pay(tx, app_, user, app_.opts.economy.integer("cost_try_again"), "try_again", std::to_string(st.id));
    // From 0 to 1: this lets retry_questions find the set and set_time accept a second result.
    st.retry[side] = 1;
    ops.save_set(st);
    return balance;
  });
}

Reactions Matches::reaction(std::int64_t user, std::int64_t set_id, const std::string& emoji) {
  // Reactions are short names, not emoji characters: up to 16 bytes of letters, digits and
  // underscores, so "thumbs_up" passes. The unsigned char parameter matters, since isalnum is
  // undefined for negative values.
  const bool valid =
      !emoji.empty() && emoji.size() <= 16 &&
      std::all_of(emoji.begin(), emoji.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; });
  if (!valid) throw DomainError(ErrorKind::invalid, msg::bad_reaction);
  return app_.store.write([&](Tx& tx) {
    MatchOps ops{tx, app_, s_, league_, catalogue(tx)};
    auto m = need_match(tx, set_match_id(tx, set_id), user);
    const int side = idx(side_in(m, user));
    SetRow st;
    for (const auto& x : m.sets)
      if (x.id == set_id) st = x;
    if (!st.done[0] && !st.done[1]) throw DomainError(ErrorKind::invalid, msg::not_played);
    // The name "0" takes the player's reaction back. A finished match is not refused, so reactions
    // can still change after the end.
    st.reaction[side] = emoji == "0" ? std::string() : emoji;
    ops.save_set(st);
    return Reactions{st.reaction[0], st.reaction[1]};
  });
}

MatchView Matches::see_rival_time(std::int64_t user, std::int64_t game) {
  return app_.store.write([&](Tx& tx) {
    MatchOps ops{tx, app_, s_, league_, catalogue(tx)};
    auto m = need_match(tx, game, user);
    const int side = idx(side_in(m, user));
    if (m.finished) throw DomainError(ErrorKind::invalid, msg::finished);
    auto me = load_player(tx, app_, user);
    if (me->level < app_.opts.economy.integer("rival_time_level"))
      throw DomainError(ErrorKind::invalid, msg::low_level);
    // Picks the first set that the rival has played, the viewer has not, and the viewer has not
    // yet paid to see. It points into m.sets, so the flag set below is already there when view_of
    // builds the answer.
    SetRow* hidden = nullptr;
    for (auto& st : m.sets)
      if (!hidden && st.done[1 - side] && !st.done[side] && !st.see[side]) hidden = &st;
    if (!hidden) throw DomainError(ErrorKind::invalid, msg::no_hidden);
    pay(tx, app_, user, app_.opts.economy.integer("cost_rival_time"), "see_rival_time",
        std::to_string(hidden->id));
    hidden->see[side] = true;
    ops.save_set(*hidden);
    return ops.view_of(m, user);
  });
}

// Pays the coin reward of a finished match once more: a reward of 20 adds another 20, and 20 is
// returned, not the balance.
std::int64_t Matches::double_coin(std::int64_t user, std::int64_t game) {
  return app_.store.write([&](Tx& tx) {
    auto m = need_match(tx, game, user);
    const int side = idx(side_in(m, user));
    if (!m.finished || m.coin_reward[side] <= 0 || m.doubled[side])
      throw DomainError(ErrorKind::invalid, msg::no_double);
    // The column name is put into the SQL as text, which works only because it is one of these two
    // constants; no input reaches it.
    const char* col = side == 0 ? "first_double" : "second_double";
    // The condition on 0 lets only one of two simultaneous requests change the row; the other
    // changes none and is refused before any coins are added.
    if (tx.exec(std::string("UPDATE matches SET ") + col + " = 1 WHERE id = ? AND " + col + " = 0", {m.id}) !=
        1)
      throw DomainError(ErrorKind::invalid, msg::no_double);
    earn(tx, app_, user, m.coin_reward[side], "double_coin", std::to_string(m.id));
    return m.coin_reward[side];
  });
}

std::vector<PushMessage> Matches::push_poll(std::int64_t user, std::int64_t since) {
  // Polling only reads, so it marks nothing as delivered; what comes back depends on the since
  // value the caller sends.
  return app_.store.read([&](Tx& tx) { return messages_after(tx, user, since); });
}

}  // namespace norvane::server::game
