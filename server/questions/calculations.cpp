// Calculation games: a chain of operations to keep in mind, two phrases to compare, and
// exact change to pay from a spread of notes.

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "server/questions/content.h"
#include "server/questions/expressions.h"
#include "server/questions/generators.h"

namespace norvane::questions::gen {

namespace {

struct ChainLevel {
  int steps;  // operations after the starting number
  int start_top;
  bool multiply;
  bool divide;
};
// Harder: longer chains, then products, then exact divisions.
constexpr std::array<ChainLevel, 3> kChain = {
    {{2, 20, false, false}, {3, 20, true, false}, {4, 30, true, true}}};
constexpr int kChainChoices = 4;
constexpr int kChainCeiling = 200;  // running results stay within 0..200

struct CompareLevel {
  int terms;
  Ops ops;
  int low;
  int high;
  int min_gap;
  int max_gap;
};
// Harder: longer phrases with more operators, and unequal sides closer together.
constexpr std::array<CompareLevel, 3> kCompare = {{
    {2, Ops::Add, 2, 20, 2, 8},
    {2, Ops::All, 2, 50, 1, 5},
    {3, Ops::All, 10, 80, 1, 3},
}};

struct MoneyLevel {
  int units;   // how many denominations, from the smallest
  int pieces;  // notes spread out
  int paid;    // how many of them make up the amount
};
// Harder: more denominations, more notes and more of them to combine.
constexpr std::array<MoneyLevel, 3> kMoney = {{{4, 4, 2}, {5, 6, 3}, {7, 8, 4}}};

const char* const kTimes = "×";
const char* const kDivide = "÷";

}  // namespace

Record sequential_calculations(Rng& rng, Difficulty d, int id) {
  const ChainLevel& lv = by_difficulty(kChain, d);
  int value = rng.range(1, lv.start_top);
  std::vector<std::string> operands = {std::to_string(value)};
  for (int step = 0; step < lv.steps; ++step) {
    enum Op { Add, Sub, Mul, Div };
    std::vector<Op> ops;
    if (value < kChainCeiling) ops.push_back(Add);
    if (value >= 2) ops.push_back(Sub);
    if (lv.multiply && value <= kChainCeiling / 2) ops.push_back(Mul);
    std::vector<int> divisors;
    for (int q = 2; q <= 9; ++q)
      if (value % q == 0 && value / q >= 1) divisors.push_back(q);
    if (lv.divide && value > 0 && !divisors.empty()) ops.push_back(Div);
    switch (rng.pick(ops)) {
      case Add: {
        const int n = rng.range(1, std::min(20, kChainCeiling - value));
        value += n;
        operands.push_back("+ " + std::to_string(n));
        break;
      }
      case Sub: {
        const int n = rng.range(1, std::min(20, value - 1));
        value -= n;
        operands.push_back("- " + std::to_string(n));
        break;
      }
      case Mul: {
        const int n = rng.range(2, std::max(2, std::min(5, kChainCeiling / std::max(value, 1))));
        value *= n;
        operands.push_back(std::string(kTimes) + " " + std::to_string(n));
        break;
      }
      case Div: {
        const int n = rng.pick(divisors);
        value /= n;
        operands.push_back(std::string(kDivide) + " " + std::to_string(n));
        break;
      }
    }
  }
  // Wrong choices sit close to the result, the usual slips of a step.
  std::vector<int> values = {value};
  while (static_cast<int>(values.size()) < kChainChoices) {
    const int offset = rng.range(1, 10) * (rng.chance(1, 2) ? 1 : -1);
    const int wrong = value + offset;
    if (wrong < 0 || std::find(values.begin(), values.end(), wrong) != values.end()) continue;
    values.push_back(wrong);
  }
  rng.shuffle(values);
  std::vector<std::string> answers;
  for (int v : values) answers.push_back(std::to_string(v));
  const auto right = std::find(values.begin(), values.end(), value) - values.begin();
  return Record{{"id", id}, {"operands", operands}, {"answers", answers}, {"true_answer", right}};
}

Record comparison(Rng& rng, Difficulty d, int id) {
  const CompareLevel& lv = by_difficulty(kCompare, d);
  const int first = rng.range(lv.low, lv.high);
  int second = first;
  char sign = '=';
  switch (rng.range(0, 2)) {
    case 0:
      break;
    case 1:
      second = first + rng.range(lv.min_gap, lv.max_gap);
      sign = '<';
      break;
    default:
      second = std::max(0, first - rng.range(lv.min_gap, lv.max_gap));
      sign = second < first ? '>' : '=';
      break;
  }
  return Record{{"id", id},
                {"first_phrase", make_expression(rng, first, lv.terms, lv.ops)},
                {"second_phrase", make_expression(rng, second, lv.terms, lv.ops)},
                {"sign", std::string(1, sign)}};
}

Record change_money(Rng& rng, Difficulty d, int /*id*/) {
  const MoneyLevel& lv = by_difficulty(kMoney, d);
  std::vector<int> units(content::kMoneyUnits.begin(), content::kMoneyUnits.begin() + lv.units);
  std::vector<int> coins;
  for (int i = 0; i < lv.pieces; ++i) coins.push_back(rng.pick(units));
  rng.shuffle(coins);
  // The amount is the sum of some of the notes, so it can always be paid exactly; it is
  // never all of them, so there is always something to leave.
  int cash = 0;
  for (int i : rng.sample(lv.pieces, lv.paid)) cash += coins[static_cast<std::size_t>(i)];
  return Record{{"coin_units", units}, {"coins", coins}, {"cash", cash}};
}

}  // namespace norvane::questions::gen
