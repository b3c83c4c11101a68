#pragma once
// One generator per mini-game; questions.cpp holds the table that names them.
// Each takes the question's own random source, the difficulty and the record's id.

#include <array>
#include <nlohmann/json.hpp>

#include "server/questions/questions.h"
#include "server/questions/random.h"

namespace norvane::questions::gen {

using Record = nlohmann::json;

template <class T>
const T& by_difficulty(const std::array<T, 3>& values, Difficulty d) {
  return values[static_cast<std::size_t>(d)];
}

Record spider(Rng& rng, Difficulty d, int id);
Record trash(Rng& rng, Difficulty d, int id);
Record hamburger(Rng& rng, Difficulty d, int id);
Record find_winner(Rng& rng, Difficulty d, int id);
Record pairs(Rng& rng, Difficulty d, int id);
Record sort_numbers(Rng& rng, Difficulty d, int id);
Record drops_and_buckets(Rng& rng, Difficulty d, int id);
Record switch_lanes(Rng& rng, Difficulty d, int id);
Record sequential_calculations(Rng& rng, Difficulty d, int id);
Record comparison(Rng& rng, Difficulty d, int id);
Record change_money(Rng& rng, Difficulty d, int id);
Record colors(Rng& rng, Difficulty d, int id);
Record choose_more(Rng& rng, Difficulty d, int id);
Record single_card(Rng& rng, Difficulty d, int id);
Record merge(Rng& rng, Difficulty d, int id);
Record arrow(Rng& rng, Difficulty d, int id);
Record rps(Rng& rng, int id);

// Items (or points) per question of the mini-games whose client reads `meta`.
int trash_pieces(Difficulty d);
int hamburger_layers(Difficulty d);
int drops_per_question(Difficulty d);
int pairs_per_grid(Difficulty d);
int switch_stars(Difficulty d);

}  // namespace norvane::questions::gen
