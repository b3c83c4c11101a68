// Moving objects: drops that must fall into the bucket of their value, and a scrolling
// two-lane track of obstacle lines and stars.

#include <algorithm>
#include <string>
#include <vector>

#include "server/questions/content.h"
#include "server/questions/expressions.h"
#include "server/questions/generators.h"

namespace norvane::questions::gen {

namespace {

struct DropsLevel {
  int buckets;
  int drops;
  int top_value;
  Ops ops;
  double gravity;
  double interval;
};
// Harder: more buckets and drops, harder sums, faster falls, less time between drops.
const std::array<DropsLevel, 3> kDrops = {{
    {3, 4, 12, Ops::Add, 0.5, 2.5},
    {4, 5, 20, Ops::AddSub, 0.75, 2.0},
    {5, 6, 30, Ops::All, 1.0, 1.5},
}};

struct SwitchLevel {
  int obstacles;
  int stars;
  int blocks;
  int obstacle_gap;  // rows from one obstacle to the next, at least
  int min_width;
  int max_width;
  double speed;
};
// Harder: more obstacles closer together, wider lines and a faster track.
const std::array<SwitchLevel, 3> kSwitch = {{
    {3, 3, 0, 3, 380, 440, 300.0},
    {5, 4, 1, 2, 400, 480, 420.0},
    {7, 5, 2, 2, 440, 520, 560.0},
}};

}  // namespace

int drops_per_question(Difficulty d) {
  return by_difficulty(kDrops, d).drops;
}
int switch_stars(Difficulty d) {
  return by_difficulty(kSwitch, d).stars;
}

Record drops_and_buckets(Rng& rng, Difficulty d, int /*id*/) {
  const DropsLevel& lv = by_difficulty(kDrops, d);
  // Bucket numbers are distinct, so every drop has exactly one right bucket.
  std::vector<int> numbers = rng.sample(lv.top_value - 1, lv.buckets);
  for (int& n : numbers) n += 2;

  std::vector<int> targets;
  for (int b = 0; b < lv.buckets && b < lv.drops; ++b) targets.push_back(b);
  while (static_cast<int>(targets.size()) < lv.drops) targets.push_back(rng.range(0, lv.buckets - 1));
  rng.shuffle(targets);

  std::vector<std::string> drops;
  for (int b : targets)
    drops.push_back(make_expression(rng, numbers[static_cast<std::size_t>(b)], 2, lv.ops));
  return Record{{"drops", drops},
                {"buckets", targets},
                {"all_buckets", numbers},
                {"gravity", lv.gravity},
                {"time", lv.interval}};
}

Record switch_lanes(Rng& rng, Difficulty d, int /*id*/) {
  const SwitchLevel& lv = by_difficulty(kSwitch, d);
  // The track ends with an obstacle: rows after the last obstacle are never drawn, and a star
  // sharing an obstacle's row would be lost together with every star after it.
  enum Kind { Obstacle, Star };
  std::vector<Kind> order(static_cast<std::size_t>(lv.obstacles - 1), Obstacle);
  order.insert(order.end(), static_cast<std::size_t>(lv.stars), Star);
  rng.shuffle(order);
  order.push_back(Obstacle);

  std::vector<int> line_pos;
  std::vector<int> stars;
  int row = 2;  // a couple of empty rows to start with
  int last_obstacle = -lv.obstacle_gap;
  for (Kind kind : order) {
    if (kind == Obstacle) {
      row = std::max(row, last_obstacle + lv.obstacle_gap);
      line_pos.push_back(row);
      last_obstacle = row;
    } else {
      stars.push_back(row);
    }
    row += rng.range(1, 2);
  }

  std::vector<std::string> types(line_pos.size(), "line");
  // Blocks are harmless scenery, never the last row, so at least one line always remains.
  for (int i : rng.sample(static_cast<int>(line_pos.size()) - 1, lv.blocks))
    types[static_cast<std::size_t>(i)] = "block";
  std::vector<int> sizes;
  std::vector<bool> is_right;
  for (std::size_t i = 0; i < line_pos.size(); ++i) {
    sizes.push_back(rng.range(lv.min_width, lv.max_width));
    is_right.push_back(rng.chance(1, 2));
  }
  return Record{{"line_size", sizes},  {"line_pos", line_pos},      {"stars", stars},
                {"item_types", types}, {"line_is_right", is_right}, {"speed", lv.speed}};
}

}  // namespace norvane::questions::gen
