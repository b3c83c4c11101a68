// Hamburger memory: a burger to remember, then one row of plates per layer.

#include <string>
#include <vector>

#include "server/questions/content.h"
#include "server/questions/generators.h"

namespace norvane::questions::gen {

namespace {
struct BurgerLevel {
  int layers;  // the bottom bread included
  int plates;
};
// Harder: taller burgers and more plates to choose from.
constexpr std::array<BurgerLevel, 3> kBurger = {{{4, 3}, {5, 4}, {6, 5}}};

std::vector<std::string> to_strings(auto const& names) {
  return {names.begin(), names.end()};
}
}  // namespace

int hamburger_layers(Difficulty d) {
  return by_difficulty(kBurger, d).layers;
}

Record hamburger(Rng& rng, Difficulty d, int /*id*/) {
  const BurgerLevel& lv = by_difficulty(kBurger, d);
  const auto breads = to_strings(content::kBreads);
  const auto fillings = to_strings(content::kFillings);

  std::vector<std::string> layers = {rng.pick(breads)};
  for (int i : rng.sample(static_cast<int>(fillings.size()), lv.layers - 1))
    layers.push_back(fillings[static_cast<std::size_t>(i)]);

  Record plates_per_layer = Record::array();
  for (std::size_t k = 0; k < layers.size(); ++k) {
    // Decoys for the bread are the other breads and any filling; for a filling, other fillings
    // (often ones of this very burger, which is what makes it a memory test).
    std::vector<std::string> pool;
    if (k == 0) {
      pool = breads;
      pool.insert(pool.end(), fillings.begin(), fillings.end());
    } else {
      pool = fillings;
    }
    std::erase(pool, layers[k]);
    std::vector<std::string> plates = {layers[k]};
    for (int i : rng.sample(static_cast<int>(pool.size()), lv.plates - 1))
      plates.push_back(pool[static_cast<std::size_t>(i)]);
    rng.shuffle(plates);
    plates_per_layer.push_back(plates);
  }
  return Record{{"burger", plates_per_layer}, {"true_answers", layers}};
}

}  // namespace norvane::questions::gen
