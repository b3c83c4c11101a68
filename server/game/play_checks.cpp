#include "server/game/play_checks.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace norvane::server::game {

double min_seconds_per_answer(std::string_view mini_game) {
  // Per answered question. The fastest recorded human plays are two to four
  // times slower than these; a value below them means the clock was not run.
  static constexpr std::array<std::pair<std::string_view, double>, 16> table{{
      {"Spider", 0.4},
      {"Trash", 0.2},
      {"Switch", 1.0},
      {"Arrow", 0.15},
      {"SequentialCalculations", 0.4},
      {"Comparison", 0.2},
      {"ChangeMoney", 0.4},
      {"DropsAndBuckets", 0.2},
      {"Hamburger", 0.5},
      {"Pairs", 1.5},
      {"SortNumbers", 0.4},
      {"FindWinner", 0.3},
      {"Colors", 0.15},
      {"ChooseMore", 0.2},
      {"SingleCard", 0.2},
      {"Merge", 0.3},
  }};
  for (const auto& [name, seconds] : table)
    if (name == mini_game) return seconds;
  return 0.15;  // a mini-game added later: the quickest of the table
}

// Values travel as decimal texts: a bound met exactly is met.
constexpr double kEpsilon = 1e-6;

std::optional<Implausible> judge_play(const PlayToJudge& p, const PlayLimits& limits) {
  const double per_answer = min_seconds_per_answer(p.mini_game);
  const double elapsed = static_cast<double>(std::max<std::int64_t>(0, p.now - p.served_at));
  if (p.scoring == Scoring::Time) {
    if (p.value <= 0) return Implausible::zero_time;
    if (p.value + kEpsilon < per_answer * p.questions) return Implausible::too_fast;
    const double penalties = p.wrong_delay * limits.wrong_per_question * p.questions;
    if (p.value > elapsed + penalties + limits.slack_seconds + kEpsilon) return Implausible::too_slow;
    return std::nullopt;
  }
  // A count of right answers: 0 is a play nobody answered.
  if (p.value != std::floor(p.value)) return Implausible::not_whole;
  if (p.value > p.questions) return Implausible::count_above_served;
  // Each right answer takes its time, and the count-down bounds them all.
  const double window = std::min(elapsed + limits.slack_seconds,
                                 p.answering_time > 0 ? p.answering_time : elapsed + limits.slack_seconds);
  if (p.value * per_answer > window + kEpsilon) return Implausible::too_fast;
  return std::nullopt;
}

const char* reason_text(Implausible why) {
  switch (why) {
    case Implausible::not_served:
      return "no questions served for it, or recorded already";
    case Implausible::zero_time:
      return "a time of zero";
    case Implausible::too_fast:
      return "faster than the quickest possible answers";
    case Implausible::too_slow:
      return "longer than the time since the questions were served";
    case Implausible::count_above_served:
      return "more right answers than questions served";
    case Implausible::not_whole:
      return "a count with a fraction";
  }
  return "implausible";
}

}  // namespace norvane::server::game
