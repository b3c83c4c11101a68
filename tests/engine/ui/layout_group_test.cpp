/*
 * Lays out children with the vertical, horizontal and grid groups and compares their corners with
 * positions worked out by hand. A test builds a small node tree in its own World, sets the group's
 * fields, calls ForceRebuild and reads the result at once, without stepping a frame. Corners go
 * through TopLeftInGroup, so expected values count right and down from the group's top-left
 * whatever its pivot. Table-driven suites cover alignment, padding and spacing; the single tests
 * cover skipped children, fitted heights and nested groups.
 */
#include "engine/ui/layout_group.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/world.h"
#include "engine/ui/text.h"
#include "ui_test_util.h"

namespace engine {
namespace {

// A child's top-left corner measured from the group's top-left corner, y down.
Vec2 TopLeftInGroup(const Node* group, const Node* child) {
  // Local y grows upwards, so a rect's top edge is y + h and the child's top is subtracted from
  // the group's. With the group's top at 150 and the child's at 130, the result is 20 down.
  Rect g = group->LocalRect();
  Rect c = child->LocalRect();
  // The child's rect is relative to its own origin, so its position in the group has to be added
  // before the two can be compared.
  Vec2 p = child->LocalPosition();
  return {p.x + c.x - g.x, (g.y + g.h) - (p.y + c.y + c.h)};
}

struct StackCase {
  const char* name;
  bool vertical;
  Vec2 groupSize;
  // The order is left, right, top, bottom: {10, 0, 20, 0} puts the first child of an upper-left
  // stack at (10, 20).
  Padding padding;
  float spacing;
  Alignment alignment;
  // Listed in the order of the sizes array in the test body, one entry for each of its three
  // children.
  std::vector<Vec2> expected;  // top-left of each child
};

class StackLayout : public ::testing::TestWithParam<StackCase> {};

TEST_P(StackLayout, PlacesChildrenByPaddingSpacingAndAlignment) {
  const StackCase& c = GetParam();
  World world;
  Node* group = world.CreateNode("group");
  group->SetSize(c.groupSize);
  // A pivot off the centre shows positions are measured from the rect, not the pivot.
  group->rect.pivot = {0.25f, 0.75f};
  // Widths and heights all differ, so a mix-up of axes or of children shows in the expected
  // positions.
  const Vec2 sizes[] = {{100, 50}, {200, 80}, {150, 40}};
  std::vector<Node*> kids;
  for (Vec2 s : sizes) {
    Node* k = group->CreateChild("k");
    k->SetSize(s);
    kids.push_back(k);
  }
  // The two branches yield unrelated pointer types, so one is cast to the common base to give the
  // conditional a single type.
  StackLayoutGroup* layout = c.vertical
                                 ? static_cast<StackLayoutGroup*>(group->AddComponent<VerticalLayoutGroup>())
                                 : group->AddComponent<HorizontalLayoutGroup>();
  layout->padding = c.padding;
  layout->spacing = c.spacing;
  layout->childAlignment = c.alignment;
  layout->ForceRebuild();
  for (size_t i = 0; i < kids.size(); ++i) {
    Vec2 at = TopLeftInGroup(group, kids[i]);
    EXPECT_NEAR(at.x, c.expected[i].x, 1e-3) << c.name << " child " << i;
    EXPECT_NEAR(at.y, c.expected[i].y, 1e-3) << c.name << " child " << i;
    EXPECT_EQ(kids[i]->Size(), sizes[i]) << "sizes are the children's own";
  }
}

// Along the stack, the alignment places the whole run of children; across it, it places each child
// by its own size. In the middle-centre case the run is 50 + 80 + 40 + 2 * 10 = 190 high, so it
// starts at (600 - 190) / 2 = 205, while the first child's x is (400 - 100) / 2 = 150. In the
// lower-right case the run is 170 high and starts at 600 - 40 - 170 = 390. Test names use the
// index because they can't contain the spaces found in the case names.
INSTANTIATE_TEST_SUITE_P(Cases, StackLayout,
                         ::testing::Values(StackCase{"vertical upper-left with padding",
                                                     true,
                                                     {400, 600},
                                                     {10, 0, 20, 0},
                                                     5,
                                                     Alignment::UpperLeft,
                                                     {{10, 20}, {10, 75}, {10, 160}}},
                                           StackCase{"vertical middle-centre",
                                                     true,
                                                     {400, 600},
                                                     {},
                                                     10,
                                                     Alignment::MiddleCenter,
                                                     {{150, 205}, {100, 265}, {125, 355}}},
                                           StackCase{"vertical lower-right",
                                                     true,
                                                     {400, 600},
                                                     {0, 30, 0, 40},
                                                     0,
                                                     Alignment::LowerRight,
                                                     {{270, 390}, {170, 440}, {220, 520}}},
                                           StackCase{"horizontal middle-right",
                                                     false,
                                                     {800, 600},
                                                     {0, 20, 0, 0},
                                                     10,
                                                     Alignment::MiddleRight,
                                                     {{310, 275}, {420, 260}, {630, 280}}},
                                           StackCase{"horizontal upper-left with padding",
                                                     false,
                                                     {800, 600},
                                                     {15, 0, 5, 0},
                                                     7,
                                                     Alignment::UpperLeft,
                                                     {{15, 5}, {122, 5}, {329, 5}}}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// Parameterised tests are registered under Cases/StackLayout, so plain tests can use the suite
// name StackLayout beside them.
TEST(StackLayout, SkipsInactiveAndIgnoredChildrenAndStretchesWhenAsked) {
  World world;
  Node* group = world.CreateNode("group");
  group->SetSize({300, 500});
  Node* a = group->CreateChild("a");
  Node* hidden = group->CreateChild("hidden");
  Node* free = group->CreateChild("free");
  Node* b = group->CreateChild("b");
  for (Node* n : {a, hidden, free, b}) n->SetSize({50, 40});
  hidden->SetActive(false);
  // The element keeps the child active but takes it out of the layout, unlike the hidden one,
  // which is skipped for being inactive.
  free->AddComponent<LayoutElement>()->ignoreLayout = true;
  free->rect.anchoredPosition = {7, 9};
  auto* v = group->AddComponent<VerticalLayoutGroup>();
  v->spacing = 10;
  // Stretches children to the width inside the padding: 300 - 5 - 5 = 290. Heights stay at 40, so
  // b starts at 40 + 10 = 50.
  v->controlChildWidth = true;
  v->padding = {5, 5, 0, 0};
  v->ForceRebuild();
  EXPECT_EQ(TopLeftInGroup(group, a), (Vec2{5, 0}));
  EXPECT_EQ(TopLeftInGroup(group, b), (Vec2{5, 50})) << "the hidden and the ignored child take no room";
  EXPECT_FLOAT_EQ(a->Size().x, 290);
  EXPECT_EQ(free->rect.anchoredPosition, (Vec2{7, 9})) << "an ignored child is left where it was";

  // Reversing swaps the places of a and b without changing the order of the children in the tree.
  v->reverseArrangement = true;
  v->ForceRebuild();
  EXPECT_EQ(TopLeftInGroup(group, b), (Vec2{5, 0}));
  EXPECT_EQ(TopLeftInGroup(group, a), (Vec2{5, 50}));
}

TEST(StackLayout, FitsItsHeightAndTakesTextHeightWhenControllingIt) {
  World world;
  Node* group = world.CreateNode("group");
  // The starting heights of 10 for the group and 5 for the label are deliberately wrong, so the
  // checks pass only if the rebuild replaces both.
  group->SetSize({300, 10});
  Node* label = group->CreateChild("label");
  label->SetSize({300, 5});
  auto* text = label->AddComponent<Text>();
  text->style.fontSize = 40;
  text->SetText("two\nlines");
  Node* box = group->CreateChild("box");
  box->SetSize({100, 60});
  auto* v = group->AddComponent<VerticalLayoutGroup>();
  // Only the label has text to take a height from; the box keeps its own 60 even with this set.
  v->controlChildHeight = true;
  v->fitHeight = true;
  v->padding = {0, 0, 10, 20};
  v->spacing = 4;
  v->ForceRebuild();
  // The height depends on the font, so the expected sizes are built from the measured value
  // instead of a fixed number.
  float textHeight = text->PreferredSize().y;
  ASSERT_GT(textHeight, 40) << "two lines are taller than one";
  EXPECT_FLOAT_EQ(label->Size().y, textHeight);
  // Top padding, label, one gap, box and bottom padding, in that order.
  EXPECT_FLOAT_EQ(group->Size().y, 10 + textHeight + 4 + 60 + 20);
  EXPECT_FLOAT_EQ(TopLeftInGroup(group, box).y, 10 + textHeight + 4);
}

TEST(StackLayout, ForcedRebuildSizesNestedGroupsBeforePlacingTheirSiblings) {
  World world;
  Node* outer = world.CreateNode("outer");
  outer->SetSize({400, 800});
  Node* inner = outer->CreateChild("inner");
  // A height of 1 would put the sibling at y = 1 if the outer group placed its children before the
  // inner one had been fitted.
  inner->SetSize({400, 1});
  for (int i = 0; i < 3; ++i) inner->CreateChild("row")->SetSize({400, 30});
  Node* after = outer->CreateChild("after");
  after->SetSize({400, 50});
  auto* innerLayout = inner->AddComponent<VerticalLayoutGroup>();
  innerLayout->fitHeight = true;
  innerLayout->spacing = 5;
  auto* outerLayout = outer->AddComponent<VerticalLayoutGroup>();
  // Only the outer group is told to rebuild; the inner one must be reached through it.
  outerLayout->ForceRebuild();
  // Three rows of 30 and two gaps of 5 make 100, and the third row starts at 2 * (30 + 5) = 70.
  EXPECT_FLOAT_EQ(inner->Size().y, 100);
  EXPECT_EQ(TopLeftInGroup(outer, after), (Vec2{0, 100}));
  EXPECT_EQ(TopLeftInGroup(inner, inner->Child(2)), (Vec2{0, 70}));

  // The frame's layout step keeps it right when a row is added later.
  inner->CreateChild("row")->SetSize({400, 30});
  // No rebuild is forced here. The fourth row brings the inner height to 4 * 30 + 3 * 5 = 135, and
  // the check waits two frames, so it does not demand that both groups settle in the first.
  world.Step(1 / 60.f);
  world.Step(1 / 60.f);
  EXPECT_FLOAT_EQ(inner->Size().y, 135);
  EXPECT_EQ(TopLeftInGroup(outer, after), (Vec2{0, 135}));
}

struct GridCase {
  const char* name;
  GridLayoutGroup::Constraint constraint;
  // Columns or rows, depending on the constraint. The flexible case passes 1 and still expects
  // three columns.
  int count;
  Alignment alignment;
  std::vector<Vec2> expected;  // first five children
};

class GridLayout : public ::testing::TestWithParam<GridCase> {};

TEST_P(GridLayout, PlacesCellsRowByRow) {
  const GridCase& c = GetParam();
  World world;
  Node* group = world.CreateNode("grid");
  group->SetSize({400, 600});
  std::vector<Node*> kids;
  // The cells get no size of their own; the 100 by 100 checked below comes from cellSize.
  for (int i = 0; i < 5; ++i) kids.push_back(group->CreateChild("cell"));
  auto* g = group->AddComponent<GridLayoutGroup>();
  g->cellSize = {100, 100};
  // Horizontal gap first, then vertical: neighbouring cells start 110 apart across and 120 apart
  // down.
  g->spacing = {10, 20};
  g->padding = {5, 0, 7, 0};
  g->constraint = c.constraint;
  g->constraintCount = c.count;
  g->childAlignment = c.alignment;
  g->ForceRebuild();
  for (size_t i = 0; i < kids.size(); ++i) {
    EXPECT_EQ(TopLeftInGroup(group, kids[i]), c.expected[i]) << c.name << " cell " << i;
    EXPECT_EQ(kids[i]->Size(), (Vec2{100, 100}));
  }
}

using C = GridLayoutGroup::Constraint;
// Cells fill a row before starting the next, even with a fixed row count: five cells in two rows
// need three columns. The flexible case also gets three, since 3 * 100 + 2 * 10 = 320 fits in the
// 395 left by the padding and a fourth column would need 430. Centring moves the grid as one
// block: two columns are 210 wide, so they start at 5 + (395 - 210) / 2 = 97.5, and the lone fifth
// cell stays in the first column.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridLayout,
    ::testing::Values(GridCase{"two fixed columns",
                               C::FixedColumnCount,
                               2,
                               Alignment::UpperLeft,
                               {{5, 7}, {115, 7}, {5, 127}, {115, 127}, {5, 247}}},
                      GridCase{"two fixed columns centred",
                               C::FixedColumnCount,
                               2,
                               Alignment::UpperCenter,
                               {{97.5f, 7}, {207.5f, 7}, {97.5f, 127}, {207.5f, 127}, {97.5f, 247}}},
                      GridCase{"as many columns as fit",
                               C::Flexible,
                               1,
                               Alignment::UpperLeft,
                               {{5, 7}, {115, 7}, {225, 7}, {5, 127}, {115, 127}}},
                      GridCase{"two fixed rows",
                               C::FixedRowCount,
                               2,
                               Alignment::UpperLeft,
                               {{5, 7}, {115, 7}, {225, 7}, {5, 127}, {115, 127}}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(GridLayout, FitsItsHeightToTheRows) {
  World world;
  Node* group = world.CreateNode("grid");
  group->SetSize({400, 10});
  // Seven cells in three columns leave one in the last row, which still counts as a full row:
  // three rows and two gaps between them.
  for (int i = 0; i < 7; ++i) group->CreateChild("cell");
  auto* g = group->AddComponent<GridLayoutGroup>();
  g->cellSize = {100, 100};
  g->spacing = {10, 20};
  g->padding = {0, 0, 7, 3};
  g->constraint = C::FixedColumnCount;
  g->constraintCount = 3;
  g->fitHeight = true;
  g->ForceRebuild();
  EXPECT_FLOAT_EQ(group->Size().y, 7 + 3 * 100 + 2 * 20 + 3);
}

}  // namespace
}  // namespace engine
