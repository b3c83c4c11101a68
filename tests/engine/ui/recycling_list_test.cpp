/*
 * Drives a recycling list through small delegates and compares the rows on show with a slow
 * overlap count worked out from the row heights. The tests reload the list, move it by position,
 * drag or timed jump, step the world, and then read the active rows and the recycled count. Row
 * nodes are built only inside the factory that a delegate passes to the list's GetCellView, so a
 * build counter that stops rising is the evidence of reuse. Later tests add a delegate with two
 * row kinds and one whose rows can be tapped.
 */
#include "engine/ui/recycling_list.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_rect.h"
#include "ui_test_util.h"

namespace engine {
namespace {

using testui::kFrame;
using testui::RunFor;

// Rows of given heights; each row is a node named after the data it shows.
class Rows : public RecyclingListDelegate {
 public:
  std::vector<float> heights;
  int made = 0;
  std::vector<int> filled;  // data indices, in the order rows were filled
  int GetNumberOfCells(RecyclingList&) override { return static_cast<int>(heights.size()); }
  float GetCellViewSize(RecyclingList&, int i) override { return heights[static_cast<size_t>(i)]; }
  // The factory runs only when the list has no recycled "row" to hand out, so made counts nodes
  // built while filled grows on every call. The name is set outside the factory because a reused
  // node still carries its old one.
  Node* GetCellView(RecyclingList& list, int i, int) override {
    Node* row = list.GetCellView("row", [this] {
      ++made;
      return std::make_unique<Node>("row");
    });
    row->SetName("row " + std::to_string(i));
    filled.push_back(i);
    return row;
  }
};

class List : public ::testing::Test {
 protected:
  // The delegate has to be set before ReloadData, which asks it for the row count and heights. The
  // content starts 10 units high and gets its real height from that reload.
  void Build(std::vector<float> heights, float spacing = 0) {
    rows.heights = std::move(heights);
    Node* view = testui::MakeScrollView(world, {600, 1000}, 10);
    view->AddComponent<ScrollRect>()->movementType = MovementType::Clamped;
    list = view->AddComponent<RecyclingList>();
    list->spacing = spacing;
    list->delegate = &rows;
    list->ReloadData();
    content = view->Find("Viewport/Content");
  }
  std::set<int> Shown() const {
    std::set<int> s;
    for (auto& [i, row] : list->activeCells()) s.insert(i);
    return s;
  }
  // Rows a viewport of 1000 at `pos` overlaps, counted the slow way.
  std::set<int> Overlapping(float pos) const {
    std::set<int> s;
    for (int i = 0; i < list->numberOfCells(); ++i) {
      float top = list->RowTop(i), bottom = top + rows.heights[static_cast<size_t>(i)];
      // Both comparisons are strict, so a row that only touches an edge is left out: with 100-unit
      // rows at pos 0, row 9 (900 to 1000) counts and row 10, whose top is 1000, does not.
      if (bottom > pos && top < pos + 1000) s.insert(i);
    }
    return s;
  }
  void ScrollTo(float pos) {
    list->SetScrollPosition(pos);
    world.Step(kFrame);
  }

  World world;
  Rows rows;
  RecyclingList* list = nullptr;
  Node* content = nullptr;
};

TEST_F(List, OnlyRowsInViewExistAndScrolledOutRowsAreReused) {
  Build(std::vector<float>(100, 100));
  EXPECT_EQ(Shown(), Overlapping(0));
  EXPECT_EQ(Shown().size(), 10u);
  EXPECT_EQ(rows.made, 10);
  EXPECT_FLOAT_EQ(content->Size().y, 100 * 100);
  EXPECT_FLOAT_EQ(list->ScrollSize(), 100 * 100 - 1000);

  // The view now covers 250 to 1250, which cuts through rows 2 and 12 and so shows eleven rows
  // instead of ten.
  ScrollTo(250);
  EXPECT_EQ(Shown(), Overlapping(250));
  EXPECT_EQ(rows.made, 11) << "rows 0 and 1 were handed out again for 10 and 11; one more was needed";

  // Rows 50 to 59 fit the view exactly, so ten of the eleven nodes are in use and one waits. The
  // waiting node stays a child of the content, which keeps childCount at 11.
  ScrollTo(5000);
  EXPECT_EQ(Shown(), Overlapping(5000));
  EXPECT_EQ(rows.made, 11);
  EXPECT_EQ(content->childCount(), 11u) << "no row is made twice";
  EXPECT_EQ(list->recycledCount(), 1u);
  for (auto& [i, row] : list->activeCells()) {
    EXPECT_EQ(row->name(), "row " + std::to_string(i));
    EXPECT_TRUE(row->activeSelf());
    EXPECT_FLOAT_EQ(row->rect.anchoredPosition.y, -list->RowTop(i));
    EXPECT_FLOAT_EQ(row->Size().x, 600) << "rows span the list's width";
  }
}

TEST_F(List, RowsHaveTheirOwnHeightsAndSpacing) {
  std::vector<float> h;
  for (int i = 0; i < 60; ++i) h.push_back(i % 3 == 0 ? 106 : 130);  // separators and player rows
  Build(h, 10);
  float top = 0;
  for (int i = 0; i < 60; ++i) {
    EXPECT_FLOAT_EQ(list->RowTop(i), top) << i;
    top += h[static_cast<size_t>(i)] + 10;
  }
  // The running sum ends with a gap that the content leaves out: 20 * 106 + 40 * 130 + 59 * 10 =
  // 7910.
  EXPECT_FLOAT_EQ(content->Size().y, top - 10);
  for (float pos : {0.f, 123.f, 1000.f, 2222.f, list->ScrollSize()}) {
    ScrollTo(pos);
    EXPECT_EQ(Shown(), Overlapping(pos)) << "at " << pos;
    for (auto& [i, row] : list->activeCells()) EXPECT_FLOAT_EQ(row->Size().y, h[static_cast<size_t>(i)]);
  }
}

TEST_F(List, DraggingTheViewBringsNewRowsIn) {
  Build(std::vector<float>(50, 200));
  Node* view = list->node();
  Vec2 c = testui::ScreenOf(world, view);
  testui::Drag(world, c, c + Vec2{0, -600}, 10);
  RunFor(world, 2);
  float pos = list->ScrollPosition();
  EXPECT_GT(pos, 400);
  EXPECT_EQ(Shown(), Overlapping(pos));
  EXPECT_LE(rows.made, 7) << "at most the rows one view can show at once";
}

TEST_F(List, ReloadAsksAgainAndKeepsTheRequestedPosition) {
  Build(std::vector<float>(100, 100));
  // All ten rows leave the view in this one move and ten others enter. The count of 10 checked
  // below holds only if leaving rows are recycled before new ones are asked for.
  ScrollTo(3000);
  rows.heights.assign(20, 100);
  rows.filled.clear();
  list->ReloadData(1);
  EXPECT_FLOAT_EQ(list->ScrollPosition(), 1000) << "factor 1 is the end of the new, shorter range";
  EXPECT_EQ(Shown(), Overlapping(1000));
  EXPECT_EQ(rows.made, 10) << "reload reuses the rows it had";
  EXPECT_EQ(std::set<int>(rows.filled.begin(), rows.filled.end()), Overlapping(1000))
      << "each shown row refilled";

  rows.heights.clear();
  list->ReloadData();
  EXPECT_TRUE(list->activeCells().empty());
  EXPECT_EQ(list->recycledCount(), 10u);
}

TEST_F(List, JumpCentresARowOverTimeAndReportsWhenDone) {
  Build(std::vector<float>(100, 100), 10);
  int done = 0;
  // Row 40 centred: its middle at the middle of the view, spacing not counted.
  list->JumpToDataIndex(40, 0.5f, 0.5f, false, Ease::Linear, 1.0f, [&] { ++done; });
  // RowTop(40) is 40 * 110 = 4400, so the target is 4400 + 50 - 500 = 3950 and the linear jump is
  // near 1975 at half time.
  float target = list->RowTop(40) + 50 - 500;
  EXPECT_TRUE(list->jumping());
  RunFor(world, 0.5f);
  EXPECT_NEAR(list->ScrollPosition(), target / 2, target * 0.05f);
  EXPECT_EQ(done, 0);
  RunFor(world, 0.6f);
  EXPECT_FLOAT_EQ(list->ScrollPosition(), target);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(list->jumping());
  EXPECT_EQ(Shown(), Overlapping(target));
  RunFor(world, 0.5f);
  EXPECT_EQ(done, 1);
}

TEST_F(List, JumpTargetsAreKeptInsideTheList) {
  Build(std::vector<float>(30, 100), 20);
  struct Case {
    int row;
    // listOffset picks a point in the view, 0 for its top and 1 for its bottom, and rowOffset
    // picks the point of the row that is brought there. useSpacing widens the row by half a gap on
    // each side, so row 10 runs from 1190 to 1310 instead of 1200 to 1300.
    float listOffset, rowOffset;
    bool useSpacing;
    float expected;
  } cases[] = {
      {0, 0.5f, 0.5f, false, 0},        // the first row cannot come below the top
      {29, 0, 0, false, 0},             // placeholder: set below
      {10, 0, 0, false, 10 * 120},      // row 10 at the top
      {10, 0, 0, true, 10 * 120 - 10},  // with spacing: half a gap above it shows
      {10, 0, 1, true, 10 * 120 - 10 + 120},
      {10, 1, 0, false, 10 * 120 - 1000},  // row 10's top at the bottom of the view
  };
  // The range ends at 30 * 100 + 29 * 20 - 1000 = 2580, while row 29 starts at 3480.
  cases[1].expected = list->ScrollSize();  // the last row at the top is past the end
  for (auto& c : cases) {
    list->JumpToDataIndex(c.row, c.listOffset, c.rowOffset, c.useSpacing);
    EXPECT_FLOAT_EQ(list->ScrollPosition(), c.expected) << "row " << c.row;
  }
}

TEST_F(List, OvershootingEaseEndsExactlyOnTheRow) {
  Build(std::vector<float>(100, 100));
  list->JumpToDataIndex(60, 0.5f, 0.5f, false, Ease::OutBack, 1.0f);
  // The target is 5550, well short of the range's end at 9000, so the clamped view has room to
  // overshoot. The 70 frames below outlast the one-second jump.
  float target = 60 * 100 + 50 - 500;
  float most = 0;
  for (int i = 0; i < 70; ++i) {
    world.Step(kFrame);
    most = std::max(most, list->ScrollPosition());
  }
  EXPECT_GT(most, target) << "ease-out-back goes a little past";
  EXPECT_FLOAT_EQ(list->ScrollPosition(), target);
}

TEST_F(List, FingerOnTheListStopsAJump) {
  Build(std::vector<float>(100, 100));
  bool done = false;
  list->JumpToDataIndex(80, 0, 0, false, Ease::Linear, 2.0f, [&] { done = true; });
  RunFor(world, 0.2f);
  Vec2 c = testui::ScreenOf(world, list->node());
  // The finger stays down after the drag, so only a jump that was still running could carry the
  // list on to 8000 in the next three seconds.
  testui::Drag(world, c, c + Vec2{0, -100}, 4, false);
  EXPECT_FALSE(list->jumping());
  RunFor(world, 3);
  EXPECT_FALSE(done);
  EXPECT_LT(list->ScrollPosition(), 80 * 100);
}

// A ranking: a separator row after the top ten, player rows elsewhere.
class TwoKinds : public RecyclingListDelegate {
 public:
  int headersMade = 0, playersMade = 0;
  bool mixedUp = false;
  static bool IsHeader(int i) { return i == 10; }
  int GetNumberOfCells(RecyclingList&) override { return 60; }
  float GetCellViewSize(RecyclingList&, int i) override { return IsHeader(i) ? 106 : 130; }
  Node* GetCellView(RecyclingList& list, int i, int) override {
    bool header = IsHeader(i);
    Node* row = list.GetCellView(header ? "header" : "player", [&, header] {
      ++(header ? headersMade : playersMade);
      return std::make_unique<Node>(header ? "CellViewHeader" : "UserRankingCellView");
    });
    // This delegate never renames a row, so the name still tells which factory built it. The flag
    // stays set once a single mismatch is seen.
    if ((row->name() == "CellViewHeader") != header) mixedUp = true;
    return row;
  }
};

TEST(ListKinds, RowsAreReusedOnlyForTheirOwnKind) {
  World world;
  TwoKinds rows;
  Node* view = testui::MakeScrollView(world, {600, 1000}, 10);
  view->AddComponent<ScrollRect>();
  auto* list = view->AddComponent<RecyclingList>();
  list->delegate = &rows;
  list->ReloadData();
  for (float pos = 0; pos <= list->ScrollSize(); pos += 97) {
    list->SetScrollPosition(pos);
    world.Step(kFrame);
  }
  for (float pos = list->ScrollSize(); pos >= 0; pos -= 131) {
    list->SetScrollPosition(pos);
    world.Step(kFrame);
  }
  EXPECT_FALSE(rows.mixedUp);
  EXPECT_EQ(rows.headersMade, 1);
  // A view of 1000 over rows 130 high can touch nine at once, since 1000 / 130 is about 7.7 and
  // both ends may be cut.
  EXPECT_LE(rows.playersMade, 10);
}

// Match rows: each is a button that reports the data it shows.
class TappableRows : public RecyclingListDelegate {
 public:
  std::vector<int> tapped;
  int GetNumberOfCells(RecyclingList&) override { return 40; }
  float GetCellViewSize(RecyclingList&, int) override { return 200; }
  Node* GetCellView(RecyclingList& list, int i, int) override {
    Node* row = list.GetCellView("match", [] {
      auto n = std::make_unique<Node>("match");
      n->AddComponent<Image>();
      n->AddComponent<Button>();
      return n;
    });
    // Set on every fill, outside the factory, because the button of a reused row would otherwise
    // go on reporting the index it had before.
    row->GetComponent<Button>()->SetListener([this, i] { tapped.push_back(i); });
    return row;
  }
};

TEST(ListRows, TapPicksTheRowUnderTheFingerAndDragScrollsWithoutATap) {
  World world;
  TappableRows rows;
  Node* view = testui::MakeScrollView(world, {600, 1000}, 10);
  view->AddComponent<ScrollRect>();
  auto* list = view->AddComponent<RecyclingList>();
  list->delegate = &rows;
  list->ReloadData();
  Node* viewport = view->FindChild("Viewport");
  // 100 units below the view's top: the middle of row 0.
  Vec2 top = testui::ScreenOf(world, viewport, {0, 400});
  testui::Tap(world, top);
  EXPECT_EQ(rows.tapped, (std::vector<int>{0}));

  // The same screen point now lies at 1100 in the content, the middle of row 5, which spans 1000
  // to 1200.
  list->SetScrollPosition(1000);
  world.Step(kFrame);
  testui::Tap(world, top);
  EXPECT_EQ(rows.tapped, (std::vector<int>{0, 5})) << "the reused row reports its new data";

  testui::Drag(world, top, top + Vec2{0, -300}, 6);
  EXPECT_EQ(rows.tapped.size(), 2u) << "a drag is no tap";
  EXPECT_GT(list->ScrollPosition(), 1200);

  // Row parts outside the view are cut off: a press just above the view misses them.
  world.Step(kFrame);
  testui::RunFor(world, 2);
  // Row 5 now reaches 100 units above the view's top edge. That edge is at local y 500, so the tap
  // at 520 lands where the hidden part of the row would be.
  list->SetScrollPosition(1100);
  world.Step(kFrame);
  testui::Tap(world, testui::ScreenOf(world, viewport, {0, 520}));
  EXPECT_EQ(rows.tapped.size(), 2u);
}

}  // namespace
}  // namespace engine
