/*
 * Checks the random source behind the questions: fixed outputs for known states, repeatable
 * streams, and bounds and evenness of the derived draws. Seeds are constants, so a run gives the
 * same draws each time and the statistical tolerances cannot fail now and then.
 */
#include "server/questions/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <numeric>
#include <set>
#include <vector>

namespace q = norvane::questions;

// Published reference outputs: the same numbers on every compiler and library.
TEST(Random, SplitmixAndXoshiroMatchTheirReferenceOutputs) {
  // splitmix64 advances state through its argument, so successive calls walk one sequence.
  std::uint64_t state = 1234567;
  const std::uint64_t splitmix[] = {6457827717110365317ULL, 3203168211198807973ULL, 9817491932198370423ULL,
                                    4593380528125082431ULL, 16408922859458223821ULL};
  for (std::uint64_t expected : splitmix) EXPECT_EQ(q::splitmix64(state), expected);

  q::Rng rng = q::Rng::from_state(1, 2, 3, 4);
  const std::uint64_t xoshiro[] = {11520ULL, 0ULL, 1509978240ULL, 1215971899390074240ULL};
  for (std::uint64_t expected : xoshiro) EXPECT_EQ(rng.next(), expected);
}

TEST(Random, SameSeedSameStreamOtherSeedOtherStream) {
  q::Rng a(99), b(99), c(100);
  int same_as_other = 0;
  for (int i = 0; i < 100; ++i) {
    const auto x = a.next();
    EXPECT_EQ(x, b.next());
    // c is drawn on every pass, which keeps the three streams at the same position.
    same_as_other += x == c.next();
  }
  EXPECT_EQ(same_as_other, 0);
  EXPECT_NE(q::mix_seed(1, 2), q::mix_seed(2, 1));
  EXPECT_NE(q::hash_text("Spider"), q::hash_text("Spiders"));
}

TEST(Random, BelowAndRangeStayInBoundsAndCoverThemEvenly) {
  q::Rng rng(7);
  // 6 buckets, 60,000 draws: each should get close to 10,000.
  std::vector<int> hits(6, 0);
  for (int i = 0; i < 60000; ++i) {
    const auto v = rng.below(6);
    ASSERT_LT(v, 6u);
    ++hits[v];
  }
  // The standard deviation of a bucket is about 91, so 500 leaves room for chance but not for a
  // visible bias.
  for (int h : hits) EXPECT_NEAR(h, 10000, 500);

  for (int i = 0; i < 1000; ++i) {
    const int v = rng.range(-3, 3);
    ASSERT_GE(v, -3);
    ASSERT_LE(v, 3);
  }
  EXPECT_EQ(rng.range(5, 5), 5);
  // The widest range must not overflow on the way: its draws fall in every quarter of the ints,
  // and the narrow ranges at both ends give both of their values.
  std::vector<int> quarters(4, 0);
  for (int i = 0; i < 1000; ++i) {
    const auto v = static_cast<std::int64_t>(rng.range(INT_MIN, INT_MAX));
    // In 64 bits v - INT_MIN runs from 0 to 2^32 - 1, and shifting by 30 leaves the quarter:
    // INT_MIN gives 0, zero gives 2, INT_MAX gives 3.
    ++quarters[static_cast<std::size_t>((v - INT_MIN) >> 30)];
  }
  for (int q : quarters) EXPECT_GT(q, 150);
  std::set<int> top, bottom;
  for (int i = 0; i < 100; ++i) {
    top.insert(rng.range(INT_MAX - 1, INT_MAX));
    bottom.insert(rng.range(INT_MIN, INT_MIN + 1));
  }
  EXPECT_EQ(top, (std::set<int>{INT_MAX - 1, INT_MAX}));
  EXPECT_EQ(bottom, (std::set<int>{INT_MIN, INT_MIN + 1}));
  for (int i = 0; i < 1000; ++i) {
    const double u = rng.unit();
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
  }
  int yes = 0;
  for (int i = 0; i < 10000; ++i) yes += rng.chance(1, 4);
  EXPECT_NEAR(yes, 2500, 250);
}

TEST(Random, SampleAndShuffleGiveDistinctValuesOfTheirRange) {
  q::Rng rng(3);
  // Covers an empty sample, a partial one and the whole range. The first entry fixes the pair type
  // for the bare braces after it.
  for (auto [n, k] : {std::pair{10, 0}, {10, 3}, {10, 10}, {1, 1}}) {
    const auto s = rng.sample(n, k);
    ASSERT_EQ(static_cast<int>(s.size()), k);
    EXPECT_EQ(std::set<int>(s.begin(), s.end()).size(), s.size());
    for (int v : s) {
      EXPECT_GE(v, 0);
      EXPECT_LT(v, n);
    }
  }
  std::vector<int> items(20);
  std::iota(items.begin(), items.end(), 0);
  auto shuffled = items;
  rng.shuffle(shuffled);
  EXPECT_NE(shuffled, items);
  // Sorting back to the original shows that the shuffle neither lost nor repeated an item.
  std::sort(shuffled.begin(), shuffled.end());
  EXPECT_EQ(shuffled, items);
}
