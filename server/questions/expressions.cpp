/*
 * Builds arithmetic phrases backwards from their value. make_expression chooses by length;
 * two_terms or three_terms then lists the forms the value and operators allow, draws one and
 * solves for the remaining operand, so no phrase has to be evaluated or retried. Forms with "×"
 * are listed only when small_factors finds a pair.
 */
#include "server/questions/expressions.h"

#include <vector>

namespace norvane::questions::gen {

namespace {

const char* const kTimes = "×";

// Factor pairs (x, y) of n with both in 2..9.
std::vector<std::pair<int, int>> small_factors(int n) {
  std::vector<std::pair<int, int>> out;
  // Both orders are listed: 12 gives (2, 6), (3, 4), (4, 3) and (6, 2). 0, 1 and anything above 81
  // give none.
  for (int x = 2; x <= 9; ++x)
    if (n % x == 0 && n / x >= 2 && n / x <= 9) out.emplace_back(x, n / x);
  return out;
}

std::string two_terms(Rng& rng, int value, Ops ops) {
  enum Form { Plus, Minus, Times };
  std::vector<Form> forms = {Plus};
  if (ops != Ops::Add) forms.push_back(Minus);
  const auto factors = small_factors(value);
  if (ops == Ops::All && !factors.empty()) forms.push_back(Times);
  switch (rng.pick(forms)) {
    case Plus: {
      const int a = value >= 2 ? rng.range(1, value - 1) : rng.range(0, value);
      return std::to_string(a) + " + " + std::to_string(value - a);
    }
    case Minus: {
      const int b = rng.range(1, 9);
      return std::to_string(value + b) + " - " + std::to_string(b);
    }
    case Times: {
      const auto [x, y] = rng.pick(factors);
      return std::to_string(x) + " " + kTimes + " " + std::to_string(y);
    }
  }
  return std::to_string(value);
}

std::string three_terms(Rng& rng, int value, Ops ops) {
  // The numbers are the case labels below. 2 and 3 fit any value, so the list is never empty; with
  // both product forms added, four of its six entries are products.
  std::vector<int> forms = {2, 3};
  std::vector<int> product_plus;   // z of "x × y + z"
  std::vector<int> product_minus;  // z of "x × y - z"
  if (ops == Ops::All) {
    for (int z = 0; z <= value && z <= 20; ++z)
      if (!small_factors(value - z).empty()) product_plus.push_back(z);
    for (int z = 1; z <= 9; ++z)
      if (!small_factors(value + z).empty()) product_minus.push_back(z);
    // Products are the point of the hardest phrases: prefer them when they exist.
    if (!product_plus.empty()) forms.insert(forms.end(), {0, 0});
    if (!product_minus.empty()) forms.insert(forms.end(), {1, 1});
  }
  switch (rng.pick(forms)) {
    case 0: {
      const int z = rng.pick(product_plus);
      const auto [x, y] = rng.pick(small_factors(value - z));
      return std::to_string(x) + " " + kTimes + " " + std::to_string(y) + " + " + std::to_string(z);
    }
    case 1: {
      const int z = rng.pick(product_minus);
      const auto [x, y] = rng.pick(small_factors(value + z));
      return std::to_string(x) + " " + kTimes + " " + std::to_string(y) + " - " + std::to_string(z);
    }
    case 2: {
      const int z = rng.range(1, 9);
      // The sum overshoots by z, which is then taken off: 14 with z = 3 and x = 5 gives "5 + 12 -
      // 3".
      const int w = value + z;
      const int x = w >= 2 ? rng.range(1, w - 1) : rng.range(0, w);
      return std::to_string(x) + " + " + std::to_string(w - x) + " - " + std::to_string(z);
    }
    default: {
      // z is at most value, so the middle result, value - z, never drops below zero: 14 with z = 6
      // and y = 4 gives "12 - 4 + 6".
      const int z = rng.range(0, value);
      const int y = rng.range(1, 9);
      return std::to_string(value - z + y) + " - " + std::to_string(y) + " + " + std::to_string(z);
    }
  }
}

}  // namespace

std::string make_expression(Rng& rng, int value, int terms, Ops ops) {
  if (terms <= 1) return std::to_string(value);
  // The three-number forms all use a minus or a product, so Ops::Add gets two numbers even when
  // three are asked for.
  if (terms == 2 || ops == Ops::Add) return two_terms(rng, value, ops);
  return three_terms(rng, value, ops);
}

}  // namespace norvane::questions::gen
