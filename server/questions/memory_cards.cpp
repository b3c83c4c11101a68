// Memory cards: pairs of pictures, and numbers to tap back in ascending order.

#include <algorithm>
#include <string>
#include <vector>

#include "server/questions/content.h"
#include "server/questions/generators.h"

namespace norvane::questions::gen {

namespace {
// Pairs per grid: 6, 12 and 16 cards.
constexpr std::array<int, 3> kPairs = {3, 6, 8};

struct NumberLevel {
  int count;
  int top;
};
// Harder: more numbers to remember, drawn from a wider range.
constexpr std::array<NumberLevel, 3> kNumbers = {{{4, 20}, {6, 50}, {8, 99}}};
constexpr int kSlots = 16;
}  // namespace

int pairs_per_grid(Difficulty d) {
  return by_difficulty(kPairs, d);
}

Record pairs(Rng& rng, Difficulty d, int id) {
  const int pair_count = by_difficulty(kPairs, d);
  std::vector<int> cards;
  for (int picture : rng.sample(content::kPairsPictures, pair_count)) {
    cards.push_back(picture + 1);
    cards.push_back(picture + 1);
  }
  rng.shuffle(cards);
  std::string matrix;
  for (std::size_t i = 0; i < cards.size(); ++i) {
    if (i > 0) matrix += ' ';
    matrix += std::to_string(cards[i]);
  }
  // The two cards that swap places on Hard always hold different pictures, or the swap
  // would change nothing.
  int first = 0;
  int second = 0;
  do {
    const auto picked = rng.sample(static_cast<int>(cards.size()), 2);
    first = picked[0];
    second = picked[1];
  } while (cards[static_cast<std::size_t>(first)] == cards[static_cast<std::size_t>(second)]);
  return Record{{"id", id}, {"matrix", matrix}, {"replace_cards", {first, second}}};
}

Record sort_numbers(Rng& rng, Difficulty d, int id) {
  const NumberLevel& lv = by_difficulty(kNumbers, d);
  std::vector<int> numbers = rng.sample(lv.top, lv.count);
  for (int& n : numbers) ++n;
  std::sort(numbers.begin(), numbers.end());
  std::vector<int> positions = rng.sample(kSlots, lv.count);
  for (int& p : positions) ++p;
  return Record{{"id", id}, {"random_cards", numbers}, {"random_position", positions}};
}

}  // namespace norvane::questions::gen
