/*
 * Plays a match forward inside one transaction: sets are created, mini-games offered and fixed,
 * values recorded, turns passed, bot moves made, and the match is finally paid out. Whose turn it
 * is gets worked out from the sets again after a change. A recorded value therefore goes into the
 * in-memory match first, and then leads either to the payout or to the turn change, which notifies
 * the next player and opens their questions. The views for a player come from the same rows, hide
 * what the player may not see yet, and hand over the reward text once.
 */
#include "server/game/match_ops.hpp"

#include <algorithm>
#include <random>
#include <string>

#include "server/game/accounts.hpp"
#include "server/game/bot_rules.hpp"
#include "server/game/domain_error.hpp"
#include "server/game/league.hpp"
#include "server/game/match_push.hpp"
#include "server/game/servings.hpp"

namespace norvane::server::game {

namespace {
inline constexpr const char* bad_mini_game = "این بازی برای این دست پیشنهاد نشده است.";
}  // namespace

// Each thread has its own generator, so no lock is needed. The shift drops the lowest bit: even
// the largest draw, 2^64 - 1, becomes 2^63 - 1, which still fits a signed 64-bit column.
std::uint64_t fresh_seed() {
  static thread_local std::mt19937_64 gen{std::random_device{}()};
  return gen() >> 1;  // kept positive in a signed column
}

// Set numbers start at 1 while the settings and the match's list of sets start at 0, so set n is
// found at n - 1 throughout. The stored seed later feeds the offer, the bot's choice and the bot's
// value.
void MatchOps::create_sets(std::int64_t match_id) {
  for (int n = 1; n <= kSetsPerMatch; ++n) {
    tx.exec("INSERT INTO match_sets (match_id, number, difficulty, seed) VALUES (?, ?, ?, ?)",
            {match_id, std::int64_t{n}, std::int64_t{s.difficulty_by_set[n - 1]},
             static_cast<std::int64_t>(fresh_seed())});
  }
}

// Writes all the listed columns at once, so the caller must hold a current row: a stale copy would
// put old values back for both sides. Number, difficulty and seed are not written here.
void MatchOps::save_set(const SetRow& st) {
  tx.exec(
      "UPDATE match_sets SET mini_game_id = ?, scoring = ?, offer = ?, offer_step = ?, first_value = ?, "
      "second_value = ?, first_done = ?, second_done = ?, first_retry = ?, second_retry = ?, first_see = "
      "?, "
      "second_see = ?, first_reaction = ?, second_reaction = ? WHERE id = ?",
      {st.mini_game_id, std::int64_t{st.scoring == Scoring::QuestionCount ? 1 : 0}, st.offer,
       std::int64_t{st.offer_step}, st.value[0], st.value[1], std::int64_t{st.done[0]},
       std::int64_t{st.done[1]}, std::int64_t{st.retry[0]}, std::int64_t{st.retry[1]},
       std::int64_t{st.see[0]}, std::int64_t{st.see[1]}, st.reaction[0], st.reaction[1], st.id});
}

// Counting needs both the setting and a mini-game with an answering time. The setting must be the
// text "1"; a JSON number 1 is not a string and leaves the scoring by time.
Scoring MatchOps::scoring_for(const MiniGame& g) const {
  const auto it = app.opts.remote_config.find("scoring_type");
  const bool count = it != app.opts.remote_config.end() && it->is_string() && it->get<std::string>() == "1";
  return count && g.answering_time > 0 ? Scoring::QuestionCount : Scoring::Time;
}

// Changes only the given row, so the caller must save it. The scoring is kept with the set, and a
// later change of the setting does not alter a set already begun. An unknown id throws before
// anything is changed.
void MatchOps::fix_mini_game(SetRow& st, std::int64_t mini_game_id) {
  const MiniGame* g = find_mini_game(games(), mini_game_id);
  if (!g) throw DomainError(ErrorKind::invalid, bad_mini_game);
  st.mini_game_id = g->id;
  st.scoring = scoring_for(*g);
}

// An offer already stored is given back as it is; only an empty one is drawn, from what the
// starter has unlocked. The larger of the two settings decides the size: with 3 free and 6
// suggested, 6 are asked for.
std::vector<std::int64_t> MatchOps::offer_of(SetRow& st, const Player& starter, bool keep) {
  auto offered = offer_ids(st.offer);
  if (!offered.empty()) return offered;
  const auto pool = unlocked_mini_games(tx, games(), starter);
  offered = draw_games(pool, static_cast<std::size_t>(std::max(s.offered_free, s.suggestions)), {},
                       static_cast<std::uint64_t>(st.seed));
  if (keep) {
    st.offer = nlohmann::json(offered).dump();
    save_set(st);
  }
  return offered;
}

SetView MatchOps::set_view(const MatchRow& m, const SetRow& st, int viewer, std::int64_t viewer_coin) {
  SetView v;
  v.game_id = m.id;
  v.set = st;
  v.viewer = viewer;
  v.coin = viewer_coin;
  v.games = catalogue;
  v.shown[0] = st.value[0];
  v.shown[1] = st.value[1];
  const int rival = 1 - viewer;
  // A rival's value stays hidden until the viewer has played the set or paid to see it.
  if (!m.finished && st.done[rival] && !st.done[viewer] && !st.see[viewer]) v.shown[rival] = -1;
  // A side that has not played shows 0, while -1 means played but hidden. The two never meet on
  // one side, because hiding requires that the rival is done.
  if (!st.done[0]) v.shown[0] = 0;
  if (!st.done[1]) v.shown[1] = 0;
  return v;
}

// A player that was not found is remembered too, so the lookup is not repeated. Coins earned after
// the first load do not show in the remembered record.
const std::optional<Player>& MatchOps::player(std::int64_t id) {
  auto it = players.find(id);
  if (it == players.end()) it = players.emplace(id, load_player(tx, app, id)).first;
  return it->second;
}

MatchView MatchOps::view_of(MatchRow& m, std::int64_t viewer_id) {
  MatchView v;
  v.viewer = idx(side_in(m, viewer_id));
  const auto st = states(m);
  const auto turn = turn_state(st);
  v.points = match_points(st);
  for (int i = 0; i < 2; ++i) {
    if (m.user[i] == 0) continue;
    if (const auto& p = player(m.user[i])) v.seats[i] = Seat{true, p->username, p->avatar, p->color};
    if (i == v.viewer && player(m.user[i])) v.coin = player(m.user[i])->coin;
  }
  const int viewer = v.viewer;
  // Without leave to deliver, the view only notes that a write is needed and leaves the reward
  // pending.
  if (m.finished && !m.delivered[viewer] && !m.rewards[viewer].empty() && !may_deliver) {
    needs_write = true;
  } else if (m.finished && !m.delivered[viewer] && !m.rewards[viewer].empty()) {
    const char* col = viewer == 0 ? "first_delivered" : "second_delivered";
    // The condition on the old value makes this a claim: of two requests at once, only the one
    // that changes the row shows the reward.
    if (tx.exec(std::string("UPDATE matches SET ") + col + " = 1 WHERE id = ? AND " + col + " = 0", {m.id}) ==
        1) {
      v.rewards = m.rewards[viewer];
      m.delivered[viewer] = true;
    }
  }
  v.turn_second = turn.on_turn == Side::Second;
  // A match lost on time points at the side that ran out, whatever the sets say; 2 stands for the
  // second side, as finish stores it.
  if (m.finished && m.by_time) v.turn_second = m.timed_out == 2;
  // With the second seat empty no countdown is shown. Otherwise a turn begun at 1000 with a length
  // of 600 has 300 seconds left at 1300.
  if (!m.finished && m.user[1] != 0)
    v.remind = format_remind_time(m.turn_started_at + turn_seconds() - now());
  v.current_set = std::min(turn.current_set, kSetsPerMatch);
  for (const auto& x : m.sets) v.sets.push_back(set_view(m, x, viewer, v.coin));
  v.match = m;
  return v;
}

GameLists MatchOps::lists(std::int64_t user) {
  GameLists out;
  for (auto& m : load_matches(tx, std::string(kOfPlayer) + " ORDER BY id DESC",
                              {user, std::int64_t{0}, user, std::int64_t{0}}))
    out.running.push_back(view_of(m, user));
  // The latest finished ones: the newest of each side through its index by
  // finishing time, so a long history is never sorted whole.
  const auto limit = std::to_string(std::max(0, s.history_count));
  // Each side's sorted and limited part sits in its own subselect, since SQLite takes no ORDER BY
  // directly before UNION ALL. With a limit of 10 at most 20 ids reach the outer sort, which is
  // still needed because IN keeps no order.
  const std::string newest =
      "id IN (SELECT id FROM (SELECT id FROM matches WHERE first_user = ? AND finished = 1 ORDER BY "
      "finished_at DESC, id DESC LIMIT " +
      limit +
      ") newest_first UNION ALL SELECT id FROM (SELECT id FROM matches WHERE second_user = ? AND finished = "
      "1 "
      "ORDER BY finished_at DESC, id DESC LIMIT " +
      limit + ") newest_second) ORDER BY finished_at DESC, id DESC LIMIT " + limit;
  // Building the view can deliver a pending reward, so a finished match beyond the limit gets
  // nothing delivered from here.
  for (auto& m : load_matches(tx, newest, {user, user})) out.finished.push_back(view_of(m, user));
  return out;
}

// The side on turn must be taken before the set changes and passed in. When the same side stays on
// turn, as when it ends one set and starts the next, the clock runs on and no message goes out.
void MatchOps::after_turn_change(MatchRow& m, std::optional<Side> before) {
  const auto t = turn_state(states(m));
  if (t.on_turn == before) return;
  m.turn_started_at = now();
  std::optional<std::int64_t> bot_play;
  if (t.on_turn && m.with_bot && *t.on_turn == Side::Second) bot_play = now() + s.bot_delay_seconds;
  tx.exec("UPDATE matches SET turn_started_at = ?, bot_play_at = ?, version = version + 1 WHERE id = ?",
          {m.turn_started_at, opt_value(bot_play), m.id});
  if (t.on_turn && !(m.with_bot && *t.on_turn == Side::Second)) {
    push(tx, app, m.user[idx(*t.on_turn)], "turn", m.id, push_text::your_turn);
    open_second_play(m);
  }
}

void MatchOps::open_second_play(const MatchRow& m) {
  const auto t = turn_state(states(m));
  // This check also guards the index below, which would run past the last set.
  if (!t.on_turn || t.current_set > kSetsPerMatch) return;
  const SetRow& st = m.sets[static_cast<std::size_t>(t.current_set - 1)];
  const std::int64_t user = m.user[idx(*t.on_turn)];
  // The starter opens the play by starting the set; for the other player the
  // mini-game is fixed and the questions are theirs from the moment the turn came.
  if (user == 0 || set_starter(st.number) == *t.on_turn || st.mini_game_id == 0) return;
  if (const MiniGame* g = find_mini_game(games(), st.mini_game_id))
    serve(tx, user, PlayKind::Set, st.id, g->id, g->question_number, now());
}

// Must run once per match, as every call pays coins, progress and league score and counts the
// result again. The coins are booked here; what view_of delivers later is only the text about
// them.
void MatchOps::finish(MatchRow& m, std::optional<Side> timed_out) {
  const auto points = match_points(states(m));
  const auto outcome = match_outcome(points, timed_out);
  m.finished = true;
  m.by_time = timed_out.has_value();
  m.timed_out = timed_out ? idx(*timed_out) + 1 : 0;
  for (int i = 0; i < 2; ++i) {
    if (m.user[i] == 0 || (i == 1 && m.with_bot)) continue;
    const auto p = load_player(tx, app, m.user[i]);
    if (!p) continue;
    const auto result = result_for(outcome, side_of(i), timed_out);
    Reward r = reward_for(result, s.rewards, 1.0);
    earn(tx, app, m.user[i], r.coin, "match_reward", std::to_string(m.id));
    // The experience actually added replaces the planned amount before the reward text is made
    // from it.
    r.xp = static_cast<int>(add_progress(tx, app, m.user[i], r.xp, r.score));
    league.add_score(tx, m.user[i], r.score);
    const char* stat = result == PlayerResult::Win    ? "wins"
                       : result == PlayerResult::Draw ? "draws"
                                                      : "losses";
    tx.exec(std::string("UPDATE users SET ") + stat + " = " + stat + " + 1 WHERE id = ?", {m.user[i]});
    m.rewards[i] = rewards_text(r, r.coin > 0);
    m.coin_reward[i] = r.coin;
    push(tx, app, m.user[i], "finished", m.id, push_text::match_over);
  }
  tx.exec(
      "UPDATE matches SET finished = 1, finished_by_time = ?, timed_out_side = ?, finished_at = ?, "
      "first_points = ?, second_points = ?, first_rewards = ?, second_rewards = ?, first_coin_reward = ?, "
      "second_coin_reward = ?, bot_play_at = NULL, bot_join_at = NULL, version = version + 1 WHERE id = ?",
      {std::int64_t{m.by_time}, std::int64_t{m.timed_out}, now(), std::int64_t{points.first},
       std::int64_t{points.second}, m.rewards[0], m.rewards[1], m.coin_reward[0], m.coin_reward[1], m.id});
}

void MatchOps::record(MatchRow& m, SetRow& st, int side, double value) {
  // Taken before the value is stored; afterwards the old side on turn could no longer be told.
  const auto before = turn_state(states(m)).on_turn;
  st.value[side] = value;
  st.done[side] = true;
  if (st.retry[side] == 1) st.retry[side] = 2;
  // The caller may have passed a copy, as bot_plays does, and the turn is worked out from the
  // match's own list.
  m.sets[static_cast<std::size_t>(st.number - 1)] = st;
  save_set(st);
  // The per-mini-game averages of the personal pages move only once both
  // have played the set: earlier, a rival's average would give away the value
  // that stays hidden from the player still to play.
  const MiniGame* g = find_mini_game(games(), st.mini_game_id);
  // Only times are summed, since a count of questions would spoil the total.
  if (g && st.scoring == Scoring::Time && st.done[0] && st.done[1]) {
    for (int i = 0; i < 2; ++i) {
      if (m.user[i] == 0 || (i == 1 && m.with_bot)) continue;
      tx.exec(
          "INSERT INTO user_mini_games (user_id, mini_game_id, plays, total_time) VALUES (?, ?, 1, ?) "
          "ON CONFLICT (user_id, mini_game_id) DO UPDATE SET plays = user_mini_games.plays + 1, "
          "total_time = user_mini_games.total_time + excluded.total_time",
          {m.user[i], g->id, st.value[i]});
    }
  }
  if (!turn_state(states(m)).on_turn) {
    finish(m, std::nullopt);
    return;
  }
  after_turn_change(m, before);
}

// Loops because the bot may be on turn twice in a row, closing one set and starting the next;
// record only plans a later bot move and never calls back here. The bound ends the loop after as
// many plays as a match can hold.
void MatchOps::bot_plays(MatchRow& m) {
  for (int guard = 0; guard < 2 * kSetsPerMatch && !m.finished; ++guard) {
    const auto t = turn_state(states(m));
    if (!t.on_turn || *t.on_turn != Side::Second) return;
    // Works on a copy: the mini-game fixed in it reaches the match and the table through record.
    SetRow st = m.sets[static_cast<std::size_t>(t.current_set - 1)];
    if (st.mini_game_id == 0) {
      const auto& bot = player(m.user[1]);
      if (!bot) return;
      const auto offered = offer_of(st, *bot);
      if (offered.empty()) return;
      fix_mini_game(st, offered[static_cast<std::size_t>(bot_choice(static_cast<int>(offered.size()),
                                                                    static_cast<std::uint64_t>(st.seed)))]);
    }
    const MiniGame* g = find_mini_game(games(), st.mini_game_id);
    BotPlayInput in;
    if (g) {
      in.question_count = g->question_number;
      in.answering_time = g->answering_time;
      in.wrong_delay = g->wrong_delay;
    }
    in.difficulty = st.difficulty;
    in.scoring = st.scoring;
    in.human_median = human_median(st);
    record(m, st, 1, bot_value(in, static_cast<std::uint64_t>(st.seed) ^ 0xb07b07ULL));
  }
}

// Only first-side values are read, because a bot sits on the second side. Set 20000 looks at ids
// above 12000 and takes the newest 41 matches of game, difficulty and scoring.
std::optional<double> MatchOps::human_median(const SetRow& st) {
  auto rows = tx.query(
      "SELECT s.first_value FROM match_sets s WHERE s.id > ? AND s.mini_game_id = ? AND s.difficulty = ? "
      "AND "
      "s.scoring = ? AND s.first_done = 1 ORDER BY s.id DESC LIMIT 41",
      {st.id - 8000, st.mini_game_id, std::int64_t{st.difficulty},
       std::int64_t{st.scoring == Scoring::QuestionCount}});
  if (rows.size() < 15) return std::nullopt;
  std::vector<double> v;
  for (const auto& r : rows) v.push_back(r.f64(0));
  // The middle value needs no full sort. Of 15 values this gives the 8th smallest; of 20, the
  // 11th, the upper of the two middle ones.
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

bool MatchOps::unlimited(std::int64_t user) {
  auto r = tx.one("SELECT unlimited_until FROM users WHERE id = ?", {user});
  return r && r->i64(0) > now();
}

// An unanswered friendly invitation does not count for the player in the first seat, who received
// it.
std::int64_t MatchOps::running_count(std::int64_t user) {
  auto r = tx.one(std::string("SELECT COUNT(*) FROM matches WHERE ") + kOfPlayer +
                      " AND NOT (is_friendly = 1 AND first_user = ? AND " + kUnanswered + ")",
                  {user, std::int64_t{0}, user, std::int64_t{0}, user});
  return r ? r->i64(0) : 0;
}

// The invited player holds the first seat and the inviter the second, which is also why
// delete_match refunds the second.
std::int64_t MatchOps::open_invitations(std::int64_t user, bool received) {
  auto r =
      tx.one(std::string("SELECT COUNT(*) FROM matches WHERE ") + (received ? "first_user" : "second_user") +
                 " = ? AND finished = 0 AND is_friendly = 1 AND " + kUnanswered,
             {user});
  return r ? r->i64(0) : 0;
}

void MatchOps::delete_match(const MatchRow& m) {
  tx.exec("DELETE FROM match_sets WHERE match_id = ?", {m.id});
  tx.exec("DELETE FROM matches WHERE id = ?", {m.id});
  // The inviter gets back what the invitation cost.
  if (m.paid_coins > 0) earn(tx, app, m.user[1], m.paid_coins, "friendly_refund", std::to_string(m.id));
}

}  // namespace norvane::server::game
