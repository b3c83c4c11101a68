// Trash sorting: a stack of pieces and the bins of their categories.

#include <vector>

#include "server/questions/content.h"
#include "server/questions/generators.h"

namespace norvane::questions::gen {

namespace {
struct TrashLevel {
  int bins;
  int pieces;
};
// Harder: more bins to choose from and more pieces per stack.
constexpr std::array<TrashLevel, 3> kTrash = {{{2, 4}, {3, 6}, {4, 8}}};
}  // namespace

int trash_pieces(Difficulty d) {
  return by_difficulty(kTrash, d).pieces;
}

Record trash(Rng& rng, Difficulty d, int /*id*/) {
  const TrashLevel& lv = by_difficulty(kTrash, d);
  const std::vector<int> categories = rng.sample(content::kTrashCategoryCount, lv.bins);

  // Every bin gets at least one piece; the rest fall anywhere.
  std::vector<int> piece_categories = categories;
  while (static_cast<int>(piece_categories.size()) < lv.pieces)
    piece_categories.push_back(rng.pick(categories));
  rng.shuffle(piece_categories);

  // No picture twice in one stack: each category hands out its variants in a random order.
  std::vector<std::vector<int>> variants(content::kTrashCategoryCount);
  for (int c : categories)
    variants[static_cast<std::size_t>(c)] = rng.sample(content::kTrashVariants, content::kTrashVariants);
  Record trashes = Record::array();
  for (int c : piece_categories) {
    auto& left = variants[static_cast<std::size_t>(c)];
    trashes.push_back(c * 10 + left.back() + 1);
    left.pop_back();
  }
  return Record{{"trashes", trashes}, {"trashes_category", piece_categories}, {"categories", categories}};
}

}  // namespace norvane::questions::gen
