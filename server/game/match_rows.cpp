/*
 * Turns rows of the match tables into MatchRow and SetRow values and answers the look-ups built on
 * them. need_match loads one match through load_match, which puts its sets in place by number, and
 * then lets side_in turn strangers away. load_matches does the same reading for many matches with
 * two queries and takes no lock. A loaded match goes through states() to become the input of the
 * turn and point rules. The remaining helpers derive question ids and mini-game offers from plain
 * values.
 */
#include "server/game/match_rows.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "server/game/bot_rules.hpp"
#include "server/game/domain_error.hpp"

namespace norvane::server::game {

namespace {
inline constexpr const char* no_match = "بازی پیدا نشد.";
inline constexpr const char* no_set = "دست مورد نظر پیدا نشد.";
// match_from reads these by position, 0 for id up to 20 for version, so a column added or moved
// here needs the same change there.
constexpr const char* kMatchColumns =
    "id, first_user, second_user, is_friendly, with_bot, paid_kind, paid_coins, created_at, turn_started_at, "
    "finished, finished_by_time, timed_out_side, first_rewards, second_rewards, first_delivered, "
    "second_delivered, first_coin_reward, second_coin_reward, first_double, second_double, version";

// set_from reads positions 0 to 17. match_id stays last, at 18, where load_matches picks it up to
// find the match a set belongs to.
constexpr const char* kSetColumns =
    "id, number, mini_game_id, difficulty, scoring, seed, offer, offer_step, first_value, second_value, "
    "first_done, second_done, first_retry, second_retry, first_see, second_see, first_reaction, "
    "second_reaction, "
    "match_id";

}  // namespace

int idx(Side s) {
  return s == Side::First ? 0 : 1;
}
Side side_of(int i) {
  return i == 0 ? Side::First : Side::Second;
}

MatchRow match_from(const Row& r) {
  MatchRow m;
  m.id = r.i64(0);
  m.user[0] = r.i64(1);
  // A NULL second seat becomes 0, the value side_in and is_bot treat as nobody.
  m.user[1] = r.opt_i64(2).value_or(0);
  m.is_friendly = r.i64(3) != 0;
  m.with_bot = r.i64(4) != 0;
  m.paid_kind = r.text(5);
  m.paid_coins = r.i64(6);
  m.created_at = r.i64(7);
  m.turn_started_at = r.i64(8);
  m.finished = r.i64(9) != 0;
  m.by_time = r.i64(10) != 0;
  m.timed_out = r.i32(11);
  m.rewards[0] = r.text(12);
  m.rewards[1] = r.text(13);
  m.delivered[0] = r.i64(14) != 0;
  m.delivered[1] = r.i64(15) != 0;
  m.coin_reward[0] = r.i64(16);
  m.coin_reward[1] = r.i64(17);
  m.doubled[0] = r.i64(18) != 0;
  m.doubled[1] = r.i64(19) != 0;
  m.version = r.i64(20);
  return m;
}

SetRow set_from(const Row& r) {
  SetRow s;
  s.id = r.i64(0);
  s.number = r.i32(1);
  s.mini_game_id = r.i64(2);
  s.difficulty = r.i32(3);
  s.scoring = r.i32(4) == 1 ? Scoring::QuestionCount : Scoring::Time;
  s.seed = r.i64(5);
  s.offer = r.text(6);
  s.offer_step = r.i32(7);
  s.value[0] = r.f64(8);
  s.value[1] = r.f64(9);
  s.done[0] = r.i64(10) != 0;
  s.done[1] = r.i64(11) != 0;
  s.retry[0] = r.i32(12);
  s.retry[1] = r.i32(13);
  s.see[0] = r.i64(14) != 0;
  s.see[1] = r.i64(15) != 0;
  s.reaction[0] = r.text(16);
  s.reaction[1] = r.text(17);
  return s;
}

std::optional<MatchRow> load_match(Tx& tx, std::int64_t id, bool lock) {
  // SQLite has no FOR UPDATE, so only PostgreSQL gets the clause. The match is read before its
  // sets, so a second locking caller waits here before it has read any set.
  const char* tail = lock && tx.dialect() == Dialect::Postgres ? " FOR UPDATE" : "";
  auto r = tx.one(std::string("SELECT ") + kMatchColumns + " FROM matches WHERE id = ?" + tail, {id});
  if (!r) return std::nullopt;
  MatchRow m = match_from(*r);
  for (const auto& sr :
       tx.query(std::string("SELECT ") + kSetColumns + " FROM match_sets WHERE match_id = ? ORDER BY number",
                {id})) {
    SetRow s = set_from(sr);
    // Set 1 goes to slot 0 and set 4 to slot 3; other numbers are skipped. A slot without a row
    // keeps its defaults, id 0 and nobody done, and so counts as incomplete.
    if (s.number >= 1 && s.number <= kSetsPerMatch) m.sets[static_cast<std::size_t>(s.number - 1)] = s;
  }
  return m;
}

// `where` becomes part of the SQL text, so values belong in `params` behind placeholders. It may
// end with an ORDER BY, and the result keeps that order.
std::vector<MatchRow> load_matches(Tx& tx, const std::string& where, const Params& params) {
  std::vector<MatchRow> out;
  for (const auto& r :
       tx.query(std::string("SELECT ") + kMatchColumns + " FROM matches WHERE " + where, params))
    out.push_back(match_from(r));
  // Without matches the list below would be an empty IN (), which PostgreSQL rejects.
  if (out.empty()) return out;
  std::string in;
  Params ids;
  for (const auto& m : out) {
    in += in.empty() ? "?" : ", ?";
    ids.emplace_back(m.id);
  }
  std::unordered_map<std::int64_t, std::size_t> at;
  for (std::size_t i = 0; i < out.size(); ++i) at[out[i].id] = i;
  for (const auto& sr : tx.query(
           std::string("SELECT ") + kSetColumns + " FROM match_sets WHERE match_id IN (" + in + ")", ids)) {
    SetRow s = set_from(sr);
    const auto it = at.find(sr.i64(18));
    if (it != at.end() && s.number >= 1 && s.number <= kSetsPerMatch)
      out[it->second].sets[static_cast<std::size_t>(s.number - 1)] = s;
  }
  return out;
}

std::array<SetState, kSetsPerMatch> states(const MatchRow& m) {
  std::array<SetState, kSetsPerMatch> st{};
  for (std::size_t i = 0; i < st.size(); ++i) {
    const auto& s = m.sets[i];
    st[i] = SetState{s.done[0], s.done[1], s.value[0], s.value[1], s.scoring};
  }
  return st;
}

Side side_in(const MatchRow& m, std::int64_t user) {
  if (m.user[0] == user) return Side::First;
  // An empty second seat holds 0, so without the check user 0 would be taken for the second
  // player.
  if (m.user[1] == user && user != 0) return Side::Second;
  throw DomainError(ErrorKind::not_found, no_match);
}

MatchRow need_match(Tx& tx, std::int64_t id, std::int64_t user, bool lock) {
  auto m = load_match(tx, id, lock);
  if (!m) throw DomainError(ErrorKind::not_found, no_match);
  // Called for its exception alone: a stranger gets the same not_found as for a match that does
  // not exist.
  side_in(*m, user);
  return *m;
}

std::int64_t set_match_id(Tx& tx, std::int64_t set_id) {
  auto r = tx.one("SELECT match_id FROM match_sets WHERE id = ?", {set_id});
  if (!r) throw DomainError(ErrorKind::not_found, no_set);
  return r->i64(0);
}

bool is_bot(Tx& tx, std::int64_t user) {
  return user != 0 && tx.one("SELECT 1 FROM bot_users WHERE user_id = ?", {user}).has_value();
}

// Set 5 starts at 5001, and so does set 2,000,005, since blocks repeat after two million sets. The
// highest start is 1,999,999,001, which still fits a 32-bit int.
int first_question_id(std::int64_t set_id) {
  return static_cast<int>((set_id % 2'000'000) * 1000 + 1);
}

// Text that does not parse, is no array or holds something like a string gives an empty list
// instead of an error, the same as no offer at all.
std::vector<std::int64_t> offer_ids(const std::string& text) {
  if (text.empty()) return {};
  try {
    auto j = nlohmann::json::parse(text);
    if (j.is_array()) return j.get<std::vector<std::int64_t>>();
  } catch (const nlohmann::json::exception&) {
  }
  return {};
}

// Ids outside `avoid` go first and avoided ones only fill up the rest: pool 1, 2, 3, 4 avoiding 2
// and 3 with count 3 gives 1 and 4 in some order, then 2 or 3. A small pool gives fewer than
// `count`. The result repeats only for the same seed and the same pool order, and the ids differ
// only if the pool's do.
std::vector<std::int64_t> draw_games(std::vector<std::int64_t> pool, std::size_t count,
                                     const std::vector<std::int64_t>& avoid, std::uint64_t seed) {
  SplitMix rng{seed};
  std::vector<std::int64_t> fresh, used;
  for (auto id : pool)
    (std::find(avoid.begin(), avoid.end(), id) == avoid.end() ? fresh : used).push_back(id);
  auto shuffle = [&](std::vector<std::int64_t>& v) {
    // Fisher-Yates from the back: each step swaps the last open place with one drawn from the
    // places up to and including it.
    for (std::size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[rng.next() % i]);
  };
  shuffle(fresh);
  shuffle(used);
  fresh.insert(fresh.end(), used.begin(), used.end());
  if (fresh.size() > count) fresh.resize(count);
  return fresh;
}

}  // namespace norvane::server::game
