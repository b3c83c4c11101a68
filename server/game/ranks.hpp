// Ranks read from the number of players at each score instead of counting
// players: see the players-per-score migration.
#pragma once

#include <cstdint>

#include "server/store/store.hpp"

namespace norvane::server::game {

// Boards of the counts: the all-time score, the weekly column of the users;
// a league week's scores are counted under the week's start.
inline constexpr std::int64_t kAllTimeBoard = 0;
inline constexpr std::int64_t kWeeklyColumnBoard = 1;

// Players of a board with a score above `score`.
std::int64_t players_above(Tx& tx, std::int64_t board, double score);

// Folds the appended moves into the counts. Of several servers one folds at a
// time; the others skip.
void fold_score_moves(Tx& tx);

}  // namespace norvane::server::game
