/*
 * Checks the node tree and the rectangle layout. The tree tests look nodes up by path, move them
 * between parents and follow the inherited active flag. The layout tests derive size and position
 * from anchors, pivot and offsets, then convert points between local, world and canvas space.
 * World space has its origin at the bottom-left of a 1080 x 1920 screen with y upwards; canvas
 * space is the same, shifted to the centre.
 */
#include "engine/core/node.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {
namespace {

// Rotation and scale leave small rounding errors, so points are compared per axis with a
// tolerance.
void ExpectNear(Vec2 a, Vec2 b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
}

// menu
//   buttons
//     btn_ok
//     btn_cancel
//   title
struct TreeFixture : ::testing::Test {
  // Members are initialised in declaration order, so the world must stay first and each parent
  // above its children.
  World world;
  Node* menu = world.CreateNode("menu");
  Node* buttons = menu->CreateChild("buttons");
  Node* ok = buttons->CreateChild("btn_ok");
  Node* cancel = buttons->CreateChild("btn_cancel");
  Node* title = menu->CreateChild("title");
};

TEST_F(TreeFixture, FindsByNameIndexAndPath) {
  struct Case {
    const char* path;
    Node* want;
  } cases[] = {{"buttons/btn_ok", ok}, {"buttons/btn_cancel", cancel},
               {"title", title},       {"buttons/nothing", nullptr},
               {"btn_ok", nullptr},    {"buttons/btn_ok/deeper", nullptr}};
  // A path starts at the direct children: "btn_ok" alone is not found from the menu, because it is
  // a grandchild. FindDescendant below does search deeper.
  for (auto& c : cases) EXPECT_EQ(menu->Find(c.path), c.want) << c.path;
  EXPECT_EQ(world.Find("menu/buttons/btn_ok"), ok);
  EXPECT_EQ(world.Find(""), nullptr);
  EXPECT_EQ(menu->Child(1), title);
  // The menu has two children, so index 2 is just past the end and gives null.
  EXPECT_EQ(menu->Child(2), nullptr);
  EXPECT_EQ(menu->FindDescendant("btn_cancel"), cancel);
  EXPECT_EQ(ok->Path(), "menu/buttons/btn_ok");
}

TEST_F(TreeFixture, SiblingIndexAndReparenting) {
  EXPECT_EQ(cancel->SiblingIndex(), 1);
  cancel->SetAsFirstSibling();
  EXPECT_EQ(buttons->Child(0), cancel);
  EXPECT_EQ(ok->SiblingIndex(), 1);
  // "btn_ok" is already last of two, so clamping 99 leaves it at index 1.
  ok->SetSiblingIndex(99);  // past the end: last
  EXPECT_EQ(ok->SiblingIndex(), 1);

  ok->SetParent(title);
  EXPECT_EQ(ok->parent(), title);
  EXPECT_EQ(buttons->childCount(), 1u);
  EXPECT_EQ(world.Find("menu/title/btn_ok"), ok);

  // Moving a node under its own descendant is refused and changes nothing.
  LogCapture log;
  // "btn_ok" now hangs below menu/title, so accepting this would close a loop in the tree.
  menu->SetParent(ok);
  EXPECT_EQ(menu->parent(), &world.sceneRoot());
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

TEST_F(TreeFixture, ReparentingCanKeepTheScreenPosition) {
  // The old parent is scaled and the new one rotated, so copying local numbers could not pass.
  // Here "btn_ok" starts at world (540 + 100 + 2 * 10, 960 + 50) = (660, 1010).
  buttons->rect.anchoredPosition = {100, 50};
  buttons->rect.scale = {2, 2};
  title->rect.anchoredPosition = {-300, 400};
  title->rect.rotation = 90;
  ok->rect.anchoredPosition = {10, 0};
  Vec2 before = ok->WorldPosition();
  ok->SetParent(title, -1, true);
  ExpectNear(ok->WorldPosition(), before);
  Node* other = cancel;
  Vec2 was = other->WorldPosition();
  other->SetParent(title);  // without keeping: same local numbers, new place
  EXPECT_GT((other->WorldPosition() - was).Length(), 1.f);
}

TEST_F(TreeFixture, ActiveFlagIsInherited) {
  buttons->SetActive(false);
  EXPECT_FALSE(ok->activeInHierarchy());
  EXPECT_TRUE(ok->activeSelf());
  EXPECT_TRUE(title->activeInHierarchy());
  // Switched off itself while its parent is off; turning the parent on again must not override the
  // node's own flag.
  ok->SetActive(false);
  buttons->SetActive(true);
  EXPECT_FALSE(ok->activeInHierarchy());
  EXPECT_TRUE(cancel->activeInHierarchy());
}

TEST(RectTransform, SizeAndPositionFromAnchorsAndPivot) {
  World world;  // 1080 x 1920
  struct Case {
    const char* name;
    Vec2 anchorMin, anchorMax, pivot, pos, size;
    Vec2 wantSize, wantWorldPivot;
  } cases[] = {
      {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {200, 100}, {540, 960}},
      {"stretched", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {1080, 1920}, {540, 960}},
      {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-80, -40}, {1000, 1880}, {540, 960}},
      {"top-left corner", {0, 1}, {0, 1}, {0, 1}, {20, -30}, {300, 96}, {300, 96}, {20, 1890}},
      {"bottom strip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 10}, {0, 150}, {1080, 150}, {540, 10}},
  };
  // The size is the anchor span plus sizeDelta: with margins, 1080 - 80 = 1000 by 1920 - 40 =
  // 1880. The pivot is the anchor point plus the offset: the top-left case gives (0 + 20, 1920 -
  // 30) = (20, 1890).
  for (auto& c : cases) {
    Node* n = world.CreateNode(c.name);
    n->rect.anchorMin = c.anchorMin;
    n->rect.anchorMax = c.anchorMax;
    n->rect.pivot = c.pivot;
    n->rect.anchoredPosition = c.pos;
    n->rect.sizeDelta = c.size;
    // ExpectNear reports its own lines, so the trace is what names the failing case.
    SCOPED_TRACE(c.name);
    ExpectNear(n->Size(), c.wantSize);
    ExpectNear(n->WorldPosition(), c.wantWorldPivot);
    Rect r = n->LocalRect();
    // The lower-left corner lies pivot times size away from the pivot: for the centred case (540 -
    // 100, 960 - 50) = (440, 910).
    ExpectNear(n->LocalToWorld(r.Min()), c.wantWorldPivot - Mul(c.pivot, c.wantSize));
  }
}

TEST(RectTransform, LocalWorldAndCanvasConversionsRoundTrip) {
  World world;
  Node* panel = world.CreateNode("panel");
  panel->rect.sizeDelta = {400, 300};
  panel->rect.anchoredPosition = {100, -200};
  panel->rect.rotation = 30;
  panel->rect.scale = {1.5f, 0.5f};
  Node* item = panel->CreateChild("item");
  item->rect.anchorMin = item->rect.anchorMax = {1, 1};
  item->rect.pivot = {0, 0};
  item->rect.sizeDelta = {50, 50};
  item->rect.anchoredPosition = {-10, -20};

  // The item's pivot sits at the panel's top-right corner minus (10, 20), in panel space.
  ExpectNear(item->LocalPosition(), {200 - 10, 150 - 20});
  // The points include one far outside the item's 50 x 50 rect, as conversions must not clamp.
  for (Vec2 p : {Vec2{0, 0}, Vec2{25, 40}, Vec2{-300, 7}}) {
    ExpectNear(item->WorldToLocal(item->LocalToWorld(p)), p);
    ExpectNear(item->CanvasToLocal(item->LocalToCanvas(p)), p);
    // Canvas space is the world with its origin at the screen centre.
    ExpectNear(item->LocalToCanvas(p), item->LocalToWorld(p) - Vec2{540, 960});
  }
  // An unrotated, unscaled child of the screen: world = canvas + centre.
  Node* plain = world.CreateNode("plain");
  plain->rect.anchoredPosition = {30, 40};
  ExpectNear(plain->LocalToCanvas({0, 0}), {30, 40});
  plain->SetWorldPosition({100, 100});
  ExpectNear(plain->WorldPosition(), {100, 100});
  plain->SetSize({64, 32});
  ExpectNear(plain->Size(), {64, 32});
}

}  // namespace
}  // namespace engine
