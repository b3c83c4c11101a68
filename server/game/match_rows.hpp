// A match and its sets as the store keeps them, and the look-ups every
// match operation shares.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/game/match_rules.hpp"
#include "server/store/store.hpp"

namespace norvane::server::game {

struct SetRow {
  std::int64_t id = 0;
  int number = 0;
  std::int64_t mini_game_id = 0;
  int difficulty = 0;
  Scoring scoring = Scoring::Time;
  std::int64_t seed = 0;
  std::string offer;
  int offer_step = 0;
  double value[2] = {0, 0};
  bool done[2] = {false, false};
  int retry[2] = {0, 0};  // 0 unused, 1 bought and not yet played, 2 used
  bool see[2] = {false, false};
  std::string reaction[2];
};

struct MatchRow {
  std::int64_t id = 0;
  std::int64_t user[2] = {0, 0};  // second is 0 while no rival joined
  bool is_friendly = false;
  bool with_bot = false;
  std::string paid_kind;
  std::int64_t paid_coins = 0;
  std::int64_t created_at = 0;
  std::int64_t turn_started_at = 0;
  bool finished = false;
  bool by_time = false;
  int timed_out = 0;  // 1 first, 2 second
  std::string rewards[2];
  bool delivered[2] = {false, false};
  std::int64_t coin_reward[2] = {0, 0};
  bool doubled[2] = {false, false};
  std::int64_t version = 0;
  std::array<SetRow, kSetsPerMatch> sets;
};

int idx(Side s);
Side side_of(int i);

// A write locks the match row first (PostgreSQL; SQLite's write transaction
// holds the whole database), so two requests on one match run one after the
// other and a set, a finish or a reward is never applied twice.
std::optional<MatchRow> load_match(Tx& tx, std::int64_t id, bool lock = true);
// Many matches at once, with their sets in one query.
std::vector<MatchRow> load_matches(Tx& tx, const std::string& where, const Params& params);

std::array<SetState, kSetsPerMatch> states(const MatchRow& m);

// The side a player takes in a match; not_found for anyone else.
Side side_in(const MatchRow& m, std::int64_t user);
MatchRow need_match(Tx& tx, std::int64_t id, std::int64_t user, bool lock = true);
std::int64_t set_match_id(Tx& tx, std::int64_t set_id);
bool is_bot(Tx& tx, std::int64_t user);

// A player's matches, running (0) or finished (1), found through the index of
// each side: a plain "first_user = ? OR second_user = ?" lets SQLite walk every
// match of that state instead. Parameters: user, state, user, state.
inline constexpr const char* kOfPlayer =
    "id IN (SELECT id FROM matches WHERE first_user = ? AND finished = ? UNION ALL SELECT id FROM matches "
    "WHERE second_user = ? AND finished = ?)";

// A friendly match whose invited player has not played set 1 yet.
inline constexpr const char* kUnanswered =
    "EXISTS (SELECT 1 FROM match_sets s WHERE s.match_id = matches.id AND s.number = 1 AND s.first_done = 0)";

// Question ids of a set: a block of a thousand that stays within the client's
// 32-bit integers however many sets there are (first play from 1, restart from 501).
int first_question_id(std::int64_t set_id);

// The mini-game ids kept as a JSON list in a set's offer.
std::vector<std::int64_t> offer_ids(const std::string& text);

// Draws `count` different mini-games from `pool`, avoiding `avoid` while possible.
std::vector<std::int64_t> draw_games(std::vector<std::int64_t> pool, std::size_t count,
                                     const std::vector<std::int64_t>& avoid, std::uint64_t seed);

}  // namespace norvane::server::game
