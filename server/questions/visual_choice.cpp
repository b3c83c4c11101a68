// Visual choice games: colour words, the most frequent colour, the card that stands alone,
// merged grids and the arrow to swipe.

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "server/questions/content.h"
#include "server/questions/generators.h"

namespace norvane::questions::gen {

namespace {

// Colour words: buttons per question.
constexpr std::array<int, 3> kColorButtons = {4, 6, 9};

struct GridLevel {
  int cells;
  int colors;
  int min_margin;  // how many more cells the most frequent colour has than the next one
};
// Harder: more cells, more colours and a closer race for the most frequent one. Every
// question of a play keeps the same cell and colour counts: the client builds its grid and
// palette size from the first question.
constexpr std::array<GridLevel, 3> kGrid = {{{9, 3, 2}, {16, 4, 1}, {25, 5, 1}}};

struct CardLevel {
  int pairs;
  int pictures;       // distinct pictures to draw the cards from
  bool own_colours;   // cards carry explicit colours (else all share the play's random one)
  int rotation_step;  // 0: upright
};
// Harder: more cards, fewer pictures shared across more colours, and turned cards.
constexpr std::array<CardLevel, 3> kCards = {{{2, 3, false, 0}, {3, 5, true, 90}, {4, 3, true, 45}}};

struct MergeLevel {
  int grids;
  int rows;
  int cols;
  int choices;
  int flips;  // cells a wrong choice differs by
};
// Harder: bigger grids, more grids to merge, more choices that differ by less.
constexpr std::array<MergeLevel, 3> kMerge = {{{2, 3, 3, 3, 2}, {2, 4, 4, 4, 2}, {3, 4, 4, 4, 1}}};

}  // namespace

Record colors(Rng& rng, Difficulty d, int id) {
  const int buttons = by_difficulty(kColorButtons, d);
  const int names = static_cast<int>(content::kColorNames.size());
  const std::vector<int> shown = rng.sample(names, buttons);
  const int odd = rng.range(0, buttons - 1);
  // The odd label names another colour: on Easy one that is not on the board, later one that
  // is, which is easier to overlook.
  std::vector<int> others;
  for (int c = 0; c < names; ++c) {
    const bool on_board = std::find(shown.begin(), shown.end(), c) != shown.end();
    if (c != shown[static_cast<std::size_t>(odd)] && (d == Difficulty::Easy ? !on_board : on_board))
      others.push_back(c);
  }
  std::vector<std::string> labels;
  for (int c : shown) labels.emplace_back(content::kColorNames[static_cast<std::size_t>(c)]);
  return Record{
      {"id", id},
      {"colors", labels},
      {"true_answer", odd},
      {"different_color", std::string(content::kColorNames[static_cast<std::size_t>(rng.pick(others))])}};
}

Record choose_more(Rng& rng, Difficulty d, int id) {
  const GridLevel& lv = by_difficulty(kGrid, d);
  for (;;) {
    // Every colour appears at least once, so each question has exactly lv.colors colours.
    std::vector<int> count(static_cast<std::size_t>(lv.colors), 1);
    for (int i = lv.colors; i < lv.cells; ++i) ++count[static_cast<std::size_t>(rng.below(count.size()))];
    std::vector<int> sorted = count;
    std::sort(sorted.rbegin(), sorted.rend());
    if (sorted[0] - sorted[1] < lv.min_margin) continue;
    const int most = static_cast<int>(std::max_element(count.begin(), count.end()) - count.begin());
    std::vector<int> matrix;
    for (int c = 0; c < lv.colors; ++c)
      matrix.insert(matrix.end(), static_cast<std::size_t>(count[static_cast<std::size_t>(c)]), c);
    rng.shuffle(matrix);
    return Record{{"id", id}, {"matrix", matrix}, {"true_answer", most}};
  }
}

Record single_card(Rng& rng, Difficulty d, int id) {
  const CardLevel& lv = by_difficulty(kCards, d);
  // A card is its picture in its colour; turning a card never makes it another card.
  std::vector<int> pictures = rng.sample(content::kSingleCardPictures, lv.pictures);
  for (int& p : pictures) ++p;
  auto draw = [&] {
    return std::pair{rng.pick(pictures), lv.own_colours ? rng.range(0, content::kHelperColorCount - 1) : -1};
  };
  std::set<std::pair<int, int>> used;
  std::vector<std::pair<int, int>> cards;
  while (static_cast<int>(used.size()) < lv.pairs) {
    const auto card = draw();
    if (!used.insert(card).second) continue;
    cards.push_back(card);
    cards.push_back(card);
  }
  std::pair<int, int> single;
  do single = draw();
  while (used.count(single) != 0);
  cards.push_back(single);
  rng.shuffle(cards);

  std::vector<int> matrix, color, rotation;
  for (const auto& [picture, colour] : cards) {
    matrix.push_back(picture);
    color.push_back(colour);
    rotation.push_back(lv.rotation_step == 0 ? 0
                                             : rng.range(0, 360 / lv.rotation_step - 1) * lv.rotation_step);
  }
  const auto at = std::find(cards.begin(), cards.end(), single) - cards.begin();
  return Record{
      {"id", id}, {"matrix", matrix}, {"rotation", rotation}, {"color", color}, {"true_answer", at + 1}};
}

Record merge(Rng& rng, Difficulty d, int /*id*/) {
  const MergeLevel& lv = by_difficulty(kMerge, d);
  const auto cells = static_cast<std::size_t>(lv.rows * lv.cols);
  using Grid = std::vector<bool>;
  for (;;) {
    std::vector<Grid> grids(static_cast<std::size_t>(lv.grids), Grid(cells, false));
    for (auto& g : grids)
      for (std::size_t c = 0; c < cells; ++c) g[c] = rng.chance(1, 4);
    Grid merged(cells, false);
    std::vector<int> cover(cells, 0);
    for (const auto& g : grids)
      for (std::size_t c = 0; c < cells; ++c)
        if (g[c]) {
          merged[c] = true;
          ++cover[c];
        }
    // Each grid must add something of its own, and the merge must leave some cells off.
    bool useful = std::find(merged.begin(), merged.end(), false) != merged.end();
    for (const auto& g : grids) {
      bool own = false;
      for (std::size_t c = 0; c < cells; ++c) own = own || (g[c] && cover[c] == 1);
      useful = useful && own;
    }
    if (!useful) continue;

    std::vector<Grid> choices = {merged};
    while (static_cast<int>(choices.size()) < lv.choices) {
      Grid wrong = merged;
      for (int c : rng.sample(static_cast<int>(cells), lv.flips))
        wrong[static_cast<std::size_t>(c)] = !wrong[static_cast<std::size_t>(c)];
      if (std::find(choices.begin(), choices.end(), wrong) == choices.end()) choices.push_back(wrong);
    }
    rng.shuffle(choices);
    const auto right = std::find(choices.begin(), choices.end(), merged) - choices.begin();
    return Record{{"question_tables", grids},
                  {"choices", choices},
                  {"true_answer", right},
                  {"row_number", lv.rows},
                  {"col_number", lv.cols}};
  }
}

Record arrow(Rng& rng, Difficulty d, int /*id*/) {
  // On blue the swipe follows the arrow, on red it goes the opposite way. Harder: diagonal
  // arrows, and the screen sliding in from a side first.
  const int step = d == Difficulty::Hard ? 45 : 90;
  const int direction = rng.range(0, 360 / step - 1) * step;
  const bool blue = rng.chance(1, 2);
  int slide = -1;
  if (d == Difficulty::Hard || (d == Difficulty::Normal && rng.chance(1, 2)))
    slide = rng.range(0, content::kArrowSlidePositions - 1);
  return Record{{"direction", direction},
                {"color", blue},
                {"true_answer", blue ? direction : (direction + 180) % 360},
                {"move_angel", slide}};
}

}  // namespace norvane::questions::gen
