#include "server/game/bot_rules.hpp"

#include <algorithm>
#include <cmath>

namespace norvane::server::game {

std::uint64_t SplitMix::next() {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

double SplitMix::uniform() {
  return static_cast<double>(next() >> 11) * 0x1.0p-53;
}

double SplitMix::normal() {
  double u1 = uniform();
  if (u1 < 1e-12) u1 = 1e-12;
  const double u2 = uniform();
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
}

namespace {
// Seconds a typical player needs per question, by difficulty.
constexpr double kSecondsPerQuestion[3] = {1.8, 2.4, 3.1};
// Share of answers a typical player gets wrong, by difficulty.
constexpr double kMistakeRate[3] = {0.08, 0.14, 0.22};

double round2(double v) {
  return std::round(v * 100.0) / 100.0;
}
}  // namespace

double bot_value(const BotPlayInput& in, std::uint64_t seed) {
  SplitMix rng{seed};
  const int d = std::clamp(in.difficulty, 0, 2);
  // A log-normal spread: most plays near the centre, a few clearly better or worse.
  const double spread = std::exp(0.22 * rng.normal());
  if (in.scoring == Scoring::Time) {
    const int q = std::max(1, in.question_count);
    const double centre =
        in.human_median && *in.human_median > 0
            ? *in.human_median
            : q * kSecondsPerQuestion[d] + q * kMistakeRate[d] * std::max(0.0, in.wrong_delay);
    return std::max(0.5, round2(centre * spread));
  }
  const double per_answer = kSecondsPerQuestion[d] + kMistakeRate[d] * std::max(0.0, in.wrong_delay);
  const double centre = in.human_median && *in.human_median > 0
                            ? *in.human_median
                            : std::max(1.0, in.answering_time) / per_answer;
  // Right answers are whole; a bot always gets at least one.
  return std::max(1.0, std::round(centre / spread));
}

int bot_choice(int offered_count, std::uint64_t seed) {
  if (offered_count <= 1) return 0;
  SplitMix rng{seed ^ 0x5bd1e995ULL};
  return static_cast<int>(rng.next() % static_cast<std::uint64_t>(offered_count));
}

}  // namespace norvane::server::game
