// Spider ladder: threads joined by intact and broken strands; the answer is the thread the
// spider ends on when it crosses every intact strand it meets on its way down.

#include <algorithm>
#include <vector>

#include "server/questions/generators.h"

namespace norvane::questions::gen {

namespace {

struct SpiderLevel {
  int threads;
  int levels;
  int strands;
  int broken;
};
// Harder: more threads, more levels, more strands and more decoys.
constexpr std::array<SpiderLevel, 3> kSpider = {{{3, 5, 3, 1}, {4, 7, 6, 2}, {5, 9, 9, 3}}};

// The thread the spider ends on; right-hand strands win ties, though we never draw a tie.
int walk(const std::vector<std::vector<bool>>& intact, int start, int levels, int* crossings) {
  const int gaps = static_cast<int>(intact.size());
  int p = start;
  for (int k = 0; k < levels; ++k) {
    if (p < gaps && intact[static_cast<std::size_t>(p)][static_cast<std::size_t>(k)]) {
      ++p;
      ++*crossings;
    } else if (p > 0 && intact[static_cast<std::size_t>(p - 1)][static_cast<std::size_t>(k)]) {
      --p;
      ++*crossings;
    }
  }
  return p;
}

}  // namespace

Record spider(Rng& rng, Difficulty d, int id) {
  const SpiderLevel& lv = by_difficulty(kSpider, d);
  const int gaps = lv.threads - 1;
  const auto G = static_cast<std::size_t>(gaps);
  const auto L = static_cast<std::size_t>(lv.levels);
  for (;;) {
    std::vector<std::vector<bool>> intact(G, std::vector<bool>(L, false));
    std::vector<std::vector<bool>> broken(G, std::vector<bool>(L, false));
    // A strand never shares its level with one in a neighbouring gap: a thread with strands
    // on both sides at one height would leave the way down to a hidden rule.
    auto free_for_intact = [&](std::size_t g, std::size_t k) {
      if (intact[g][k] || broken[g][k]) return false;
      if (g > 0 && intact[g - 1][k]) return false;
      if (g + 1 < G && intact[g + 1][k]) return false;
      return true;
    };
    int placed = 0;
    for (int tries = 0; placed < lv.strands && tries < 200; ++tries) {
      auto g = static_cast<std::size_t>(rng.below(G));
      auto k = static_cast<std::size_t>(rng.below(L));
      if (!free_for_intact(g, k)) continue;
      intact[g][k] = true;
      ++placed;
    }
    int decoys = 0;
    for (int tries = 0; decoys < lv.broken && tries < 200; ++tries) {
      auto g = static_cast<std::size_t>(rng.below(G));
      auto k = static_cast<std::size_t>(rng.below(L));
      if (intact[g][k] || broken[g][k]) continue;
      broken[g][k] = true;
      ++decoys;
    }
    const int start = rng.range(0, lv.threads - 1);
    int crossings = 0;
    const int end = walk(intact, start, lv.levels, &crossings);
    // A spider that never meets a strand makes no puzzle.
    if (crossings == 0) continue;

    auto levels_of = [&](const std::vector<std::vector<bool>>& grid) {
      Record out = Record::array();
      for (const auto& gap : grid) {
        Record list = Record::array();
        for (std::size_t k = 0; k < L; ++k)
          if (gap[k]) list.push_back(static_cast<int>(k));
        out.push_back(list);
      }
      return out;
    };
    return Record{{"id", id},
                  {"max_positions", lv.levels},
                  {"cobweb_position", levels_of(intact)},
                  {"fake_cobweb_position", levels_of(broken)},
                  {"spider_position", start},
                  {"true_answer", end}};
  }
}

}  // namespace norvane::questions::gen
