// What a bot records for a set: a value drawn around what a typical player
// reaches on that mini-game at that difficulty, so bots win some sets and
// lose others.
#pragma once

#include <cstdint>
#include <optional>

#include "server/game/match_rules.hpp"

namespace norvane::server::game {

struct BotPlayInput {
  int question_count = 10;     // questions of a Time play
  double answering_time = 30;  // seconds of a QuestionCount play
  double wrong_delay = 1;      // penalty seconds per wrong answer
  int difficulty = 0;          // 0 easy, 1 normal, 2 hard
  Scoring scoring = Scoring::Time;
  // The median value human players recorded on this mini-game and difficulty,
  // when there are enough of them; it replaces the built-in estimate.
  std::optional<double> human_median;
};

// Deterministic for a seed, so a replayed background step records the same value.
double bot_value(const BotPlayInput& in, std::uint64_t seed);

// Which of the offered mini-games a bot chooses when it starts a set.
int bot_choice(int offered_count, std::uint64_t seed);

// A small deterministic random source of our own (splitmix64).
struct SplitMix {
  std::uint64_t state;
  std::uint64_t next();
  double uniform();  // [0, 1)
  double normal();   // standard normal (Box-Muller)
};

}  // namespace norvane::server::game
