// Tooltips: where the bubble goes, how it closes, and what a tutorial tooltip reports.
#include "ShellTestSupport.h"
#include "engine/ui/layout_group.h"

namespace shell_test {
namespace {

using Zekora::Controllers::MessageController;

// Builds targets at chosen places and measures the tooltip in canvas coordinates, whatever parent
// the tooltip ends up under.
class TooltipTest : public ShellTest {
 protected:
  // The position is relative to the parent, so it equals a canvas position only when the canvas is
  // the parent. The button is needed because a tutorial tooltip closes through a click on its
  // target.
  engine::Node* Target(engine::Vec2 canvasPos, engine::Vec2 size = {200, 100},
                       engine::Node* parent = nullptr) {
    engine::Node* t = world->CreateNode("target", parent != nullptr ? parent : canvas);
    t->rect.sizeDelta = size;
    t->rect.anchoredPosition = canvasPos;
    t->AddComponent<engine::Button>();
    return t;
  }
  // Goes through world space, so nodes under different parents can be compared.
  engine::Vec2 OnCanvas(engine::Node* n) { return canvas->WorldToLocal(n->WorldPosition()); }
  // An owner for the tooltip's timed steps.
  engine::Component* Owner() {
    engine::Node* o = world->CreateNode("owner", canvas);
    return o->AddComponent<engine::Button>();
  }
};

// Each row gives a target position, the requested side, and where the bubble must end up. "near
// the top" asks for the upper side and must still land below.
TEST_F(TooltipTest, BubbleStaysInsideTheScreenAndFlipsBelowNearTheTop) {
  struct Case {
    const char* what;
    engine::Vec2 target;
    bool topPosition;
    bool below;
    int edge;  // -1 left, 0 none, 1 right
  } cases[] = {
      {"middle", {0, 0}, true, false, 0},
      {"near the right edge", {500, 0}, true, false, 1},
      {"near the left edge", {-510, -200}, true, false, -1},
      {"near the top", {0, 880}, true, true, 0},
      {"asked to go below", {0, 0}, false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::Node* target = Target(c.target);
    engine::Node* tip = MessageController::ShowToolTip(Owner(), "یک راهنمای کوتاه", target, canvas, true,
                                                       nullptr, false, "", c.topPosition);
    ASSERT_NE(tip, nullptr);
    // One second lets the opening movement finish before positions are measured.
    Advance(1.0);
    // The checks rely on the child order: the bubble first, then a holder whose first child is the
    // arrow.
    engine::Node* bubble = tip->Child(0);
    engine::Node* arrow = tip->Child(1)->Child(0);
    engine::Vec2 b = OnCanvas(bubble);
    engine::Vec2 bs = bubble->Size();
    // Half the canvas width, so x runs from -540 to 540. With the margin of 50, a bubble pushed to
    // the side ends at 490 or -490.
    float half = 540;
    if (c.edge == 1) {
      EXPECT_NEAR(b.x + bs.x / 2, half - 50, 0.5f);
    } else if (c.edge == -1) {
      EXPECT_NEAR(b.x - bs.x / 2, -half + 50, 0.5f);
    } else {
      EXPECT_NEAR(b.x, c.target.x, 0.5f);
    }
    EXPECT_LE(b.x + bs.x / 2, half);
    EXPECT_GE(b.x - bs.x / 2, -half);
    // The pointer stays over the target whatever the bubble does.
    EXPECT_NEAR(OnCanvas(tip->Child(1)).x, c.target.x, 0.5f);
    if (c.below) {
      // The target is 100 high, so 50 below its centre is its lower edge, and the bubble's top
      // touches it. For a target at y 880 that top is at 830. The arrow is turned by 180 degrees
      // to point up.
      EXPECT_NEAR(b.y, c.target.y - bs.y / 2 - 50, 0.5f);
      EXPECT_FLOAT_EQ(arrow->rect.rotation, 180);
    } else {
      // Here the bubble's bottom is 90 above the target's centre, which leaves a gap of 40 over
      // its upper edge.
      EXPECT_NEAR(b.y, c.target.y + bs.y / 2 + 50 + 40, 0.5f);
      EXPECT_FLOAT_EQ(arrow->rect.rotation, 0);
    }
    EXPECT_EQ(TextOf(bubble), "یک راهنمای کوتاه");
    // Both nodes are removed and a few frames run, so the next row does not meet leftovers of this
    // one.
    tip->Destroy();
    target->Destroy();
    Advance(0.05);
  }
}

TEST_F(TooltipTest, ClosableTooltipGoesOnATapAnywhere) {
  engine::Node* target = Target({0, 0});
  engine::Node* tip =
      MessageController::ShowToolTip(Owner(), "x", target, canvas, true, nullptr, false, "", true);
  Advance(0.5);
  EXPECT_EQ(Shown("Tooltip").size(), 1u);
  // The tooltip's root carries the button that catches the tap, so the click goes to the root and
  // not to the bubble.
  ASSERT_TRUE(Click(tip));
  Advance(0.05);
  EXPECT_TRUE(Shown("Tooltip").empty());
}

TEST_F(TooltipTest, TutorialTooltipClosesThroughItsTargetOnceAndMarksTheKey) {
  engine::Node* row = world->CreateNode("row", canvas);
  row->rect.sizeDelta = {1000, 200};
  // A layout group would arrange the tooltip like any other child, so the test expects it under
  // the row's parent instead.
  row->AddComponent<engine::HorizontalLayoutGroup>();
  engine::Node* target = Target({0, 0}, {200, 100}, row);
  int targetOwn = 0, closed = 0;
  // Counts the target's own clicks separately, to show that closing the tooltip neither replaces
  // nor removes this listener.
  target->GetComponent<engine::Button>()->AddListener([&targetOwn] { ++targetOwn; });

  engine::Node* tip = MessageController::ShowToolTip(
      Owner(), "بازی پیشنهاد شده", target, canvas, false, [&closed] { ++closed; }, true, "choose_mini_game",
      false);
  ASSERT_NE(tip, nullptr);
  // Not closable: no click catcher, and it moves next to the target (above the layout row) to follow it.
  EXPECT_FALSE(tip->GetComponent<engine::Button>()->enabled());
  EXPECT_EQ(tip->parent(), canvas);
  Advance(0.5);

  // One click must run both the target's own listener and the one the tooltip added.
  EXPECT_TRUE(Click(target));
  Advance(0.05);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(targetOwn, 1);
  EXPECT_TRUE(Shown("Tooltip").empty());
  // The key choose_mini_game is reported in two forms: as chooseMiniGame in the design event, and
  // unchanged in the form sent to the server.
  EXPECT_EQ(analytics.CountDesign("Tutorial2:chooseMiniGame"), 1u);
  ASSERT_EQ(FormsTo("/user_management/add_extra_data/"), 1u);
  EXPECT_EQ(forms.back().Field("key"), "choose_mini_game");
  EXPECT_EQ(forms.back().Field("value"), "true");
  EXPECT_EQ(forms.back().method, "POST");

  EXPECT_TRUE(Click(target));  // the tooltip's handler is gone; the target's own stays
  Advance(0.05);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(targetOwn, 2);
  EXPECT_EQ(FormsTo("/user_management/add_extra_data/"), 1u);
}

// The target sits directly in a plain panel without a layout group, so the tooltip becomes the
// panel's child and is carried along when the panel moves.
TEST_F(TooltipTest, NotClosableTooltipFollowsAMovingTarget) {
  engine::Node* panel = world->CreateNode("panel", canvas);
  panel->rect.sizeDelta = {600, 600};
  engine::Node* target = Target({0, 0}, {200, 100}, panel);
  engine::Node* tip =
      MessageController::ShowToolTip(Owner(), "x", target, canvas, false, nullptr, false, "", true);
  Advance(1.0);
  EXPECT_EQ(tip->parent(), panel);
  engine::Vec2 before = OnCanvas(tip->Child(0));
  panel->rect.anchoredPosition = {0, -300};
  Advance(0.05);
  engine::Vec2 after = OnCanvas(tip->Child(0));
  // Only the difference is checked: the panel drops by 300 and the bubble must drop by the same
  // amount, wherever it stood before.
  EXPECT_NEAR(after.y - before.y, -300, 0.5f);
}

}  // namespace
}  // namespace shell_test
