/*
 * Exercises scrolling by position, by finger and by inertia, and then the pull-to-refresh built on
 * it. Most tests share a fixture with 2000 units of travel: they place the content or set a
 * velocity, queue pointer events, step the world, and read back the content's anchored position.
 * Queued input is followed by a step before its effect is checked. The expected distances come
 * from the drag threshold, the elastic or clamped movement type and the decay rate of a glide.
 */
#include "engine/ui/scroll_rect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/canvas_group.h"
#include "ui_test_util.h"

namespace engine {
namespace {

using testui::Drag;
using testui::kFrame;
using testui::RunFor;
using testui::ScreenOf;

// A 600 x 1000 view over 3000 units of content: 2000 units can scroll.
class ScrollView : public ::testing::Test {
 protected:
  void SetUp() override {
    view = testui::MakeScrollView(world, {600, 1000}, 3000);
    scroll = view->AddComponent<ScrollRect>();
    content = view->Find("Viewport/Content");
  }
  // The content hangs from the top of the viewport and y points up, so a larger value means
  // scrolled further down: 0 is the top and 2000 the end.
  float Pos() const { return content->rect.anchoredPosition.y; }
  Vec2 Centre() { return ScreenOf(world, view); }

  World world;
  Node* view = nullptr;
  Node* content = nullptr;
  ScrollRect* scroll = nullptr;
};

TEST_F(ScrollView, FindsItsPartsAndClipsTheContent) {
  EXPECT_EQ(scroll->content, content);
  EXPECT_EQ(scroll->viewport, view->FindChild("Viewport"));
  // MakeScrollView adds no mask, so the one found here was put there by the ScrollRect.
  EXPECT_NE(scroll->viewport->GetComponent<RectMask>(), nullptr);
  EXPECT_EQ(scroll->viewportSize(), (Vec2{600, 1000}));
  EXPECT_EQ(scroll->contentSize(), (Vec2{600, 3000}));
}

TEST_F(ScrollView, NormalisedPositionReadsAndPlacesTheContent) {
  struct Case {
    float pos;
    float normalised;
  } cases[] = {{0, 1}, {2000, 0}, {1000, 0.5f}, {500, 0.75f}};
  // Vertical normalised positions run from 1 at the top to 0 at the end, that is 1 - pos / 2000;
  // 500 gives 0.75.
  for (auto c : cases) {
    content->rect.anchoredPosition.y = c.pos;
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), c.normalised, 1e-5) << "at " << c.pos;
  }
  for (auto c : cases) {
    scroll->SetVerticalNormalizedPosition(c.normalised);
    EXPECT_NEAR(Pos(), c.pos, 1e-3) << "normalised " << c.normalised;
  }
  // 1.1 times the range of 2000 is 2200, which is 200 units past the end.
  scroll->SetVerticalNormalizedPosition(-0.1f);
  EXPECT_NEAR(Pos(), 2200, 1e-3) << "an elastic view may be put past its end";
  RunFor(world, 1);
  EXPECT_NEAR(Pos(), 2000, 0.01f) << "and springs back";
  scroll->movementType = MovementType::Clamped;
  scroll->SetVerticalNormalizedPosition(-1);
  EXPECT_NEAR(Pos(), 2000, 1e-3) << "a clamped one stops at the end";

  std::vector<float> seen;
  scroll->onValueChanged.Add([&](Vec2 n) { seen.push_back(n.y); });
  scroll->SetVerticalNormalizedPosition(0.5f);
  scroll->SetVerticalNormalizedPosition(0.5f);
  ASSERT_EQ(seen.size(), 1u) << "notified once per change";
  EXPECT_NEAR(seen[0], 0.5f, 1e-5);
}

TEST(HorizontalScroll, PagesAreReachedByNormalisedPositionAndDragsMoveOnlySideways) {
  World world;
  Node* view = world.CreateNode("pages");
  view->SetSize({1000, 800});
  Node* content = view->CreateChild("Content");
  content->rect.anchorMin = {0, 0};
  content->rect.anchorMax = {0, 1};
  content->rect.pivot = {0, 0.5f};
  content->rect.sizeDelta = {5000, 0};
  auto* scroll = view->AddComponent<ScrollRect>();
  scroll->horizontal = true;
  scroll->vertical = false;
  scroll->inertia = false;
  EXPECT_EQ(scroll->viewport, view) << "without a viewport child the view is its own viewport";
  EXPECT_FLOAT_EQ(scroll->normalizedPosition().x, 0);
  scroll->SetNormalizedPosition({0.5f, 0});
  // The range is 5000 - 1000 = 4000. Half of it is 2000, negative because the content moves left
  // to show later pages.
  EXPECT_NEAR(content->rect.anchoredPosition.x, -2000, 1e-3);
  Vec2 c = ScreenOf(world, view);
  Drag(world, c, c + Vec2{-300, 200}, 5);
  // Inertia is off, so the drag alone must do this. The bound leaves 100 of the 300 units for the
  // drag threshold.
  EXPECT_LT(content->rect.anchoredPosition.x, -2000 - 200);
  EXPECT_FLOAT_EQ(content->rect.anchoredPosition.y, 0) << "no vertical movement";
}

TEST_F(ScrollView, ShortContentRestsAtTheTop) {
  content->rect.sizeDelta.y = 400;
  content->rect.anchoredPosition.y = 50;
  world.Step(kFrame);
  RunFor(world, 2);
  EXPECT_NEAR(Pos(), 0, 0.01f) << "springs back to the top, not to the bottom";
}

TEST_F(ScrollView, DragMovesTheContentWithTheFinger) {
  Vec2 c = Centre();
  Drag(world, c, c + Vec2{0, -400}, 10);  // finger up the screen: content scrolls down
  // The drag starts once the finger passes the drag threshold, so the content
  // follows the part of the move after that point.
  float threshold = world.input().dragThreshold;
  // Each step moves 40 units, and the step that crosses the threshold may be lost as a whole; 41
  // is that step plus one unit of slack.
  EXPECT_GT(Pos(), 400 - threshold - 41);
  EXPECT_LE(Pos(), 400);
  EXPECT_FALSE(scroll->dragging());
}

TEST_F(ScrollView, ClampedContentNeverLeavesItsRange) {
  scroll->movementType = MovementType::Clamped;
  Vec2 c = Centre();
  Drag(world, c, c + Vec2{0, 300}, 5);  // pull down at the top
  EXPECT_FLOAT_EQ(Pos(), 0);
  scroll->SetVerticalNormalizedPosition(0);
  // The finger is held so that the limit is checked during the push as well as after the lift,
  // when nothing may spring or glide.
  Drag(world, c, c + Vec2{0, -400}, 5, false);  // push past the end and hold
  EXPECT_FLOAT_EQ(Pos(), 2000);
  world.input().queue().PointerUp(c + Vec2{0, -400});
  RunFor(world, 1);
  EXPECT_FLOAT_EQ(Pos(), 2000);
}

TEST_F(ScrollView, ElasticContentStretchesLessThanThePullAndSpringsBack) {
  Vec2 c = Centre();
  Drag(world, c, c + Vec2{0, 600}, 6, false);  // pull down past the top and hold
  float over = scroll->overscrollStart();
  EXPECT_GT(over, 50);
  EXPECT_LT(over, 600 - world.input().dragThreshold) << "the rubber band gives less than the pull";
  world.input().queue().PointerUp(c + Vec2{0, 600});
  world.Step(kFrame);
  RunFor(world, 1.5f);
  EXPECT_NEAR(Pos(), 0, 0.01f);
  // An exact zero, not a near one: the spring has to come to a full stop instead of creeping
  // towards the edge.
  EXPECT_EQ(scroll->velocity(), (Vec2{0, 0}));
  EXPECT_FLOAT_EQ(scroll->overscrollStart(), 0);
}

TEST_F(ScrollView, InertiaGlidesSlowsAndStops) {
  content->rect.anchoredPosition.y = 500;
  scroll->SetVelocity({0, 600});
  std::vector<float> speeds;
  for (int i = 0; i < 30; ++i) {
    world.Step(kFrame);
    speeds.push_back(scroll->velocity().y);
  }
  // After 30 frames, half a second, the speed is down to about 0.37 of its start and some 190
  // units are covered.
  EXPECT_GT(Pos(), 500 + 150);
  for (size_t i = 1; i < speeds.size(); ++i) EXPECT_LT(speeds[i], speeds[i - 1]) << "slows every frame";
  RunFor(world, 6);
  // Decay alone never reaches zero and would still leave about 0.001 units/s by now, so this holds
  // only if very low speeds are cut to a stop.
  EXPECT_EQ(scroll->velocity(), (Vec2{0, 0}));
  float rest = Pos();
  RunFor(world, 1);
  EXPECT_FLOAT_EQ(Pos(), rest) << "stopped for good";
  // 600 units/s decaying to 0.135 per second covers 600 / ln(1/0.135) ~ 300 units.
  EXPECT_NEAR(rest, 500 + 600 / std::log(1 / 0.135f), 10);
}

TEST_F(ScrollView, FingerOnAGlidingViewHoldsItStill) {
  content->rect.anchoredPosition.y = 500;
  scroll->SetVelocity({0, 2000});
  world.Step(kFrame);
  world.input().queue().PointerDown(Centre());
  world.Step(kFrame);
  EXPECT_EQ(scroll->velocity(), (Vec2{0, 0}));
  float held = Pos();
  RunFor(world, 0.5f);
  EXPECT_FLOAT_EQ(Pos(), held);
  world.input().queue().PointerUp(Centre());
  world.Step(kFrame);

  // A finger elsewhere on the screen does not stop it.
  scroll->SetVelocity({0, 2000});
  world.input().queue().PointerDown({5, 5});
  world.Step(kFrame);
  EXPECT_GT(scroll->velocity().y, 0);
  world.input().queue().PointerUp({5, 5});
}

TEST_F(ScrollView, InertiaIntoTheEndSpringsBackInsideTheRange) {
  // Only 100 units remain before the end, while this speed would carry the content about 1500, so
  // it must run past and be pulled back.
  content->rect.anchoredPosition.y = 1900;
  scroll->SetVelocity({0, 3000});
  RunFor(world, 3);
  EXPECT_NEAR(Pos(), 2000, 0.01f);
  EXPECT_EQ(scroll->velocity(), (Vec2{0, 0}));
}

TEST_F(ScrollView, FlickLeavesVelocityWithoutInertiaItStops) {
  Vec2 c = Centre();
  content->rect.anchoredPosition.y = 500;
  Drag(world, c, c + Vec2{0, -300}, 5);
  EXPECT_GT(scroll->velocity().y, 100) << "a quick drag keeps going";
  float atRelease = Pos();
  world.Step(kFrame);
  EXPECT_GT(Pos(), atRelease);

  // The second drag begins while the first still glides. Without inertia the content must stay
  // where the lift left it.
  scroll->inertia = false;
  Drag(world, c, c + Vec2{0, -300}, 5);
  float stop = Pos();
  world.Step(kFrame);
  EXPECT_FLOAT_EQ(Pos(), stop);
}

TEST(PullToRefresh, FiresOncePastTheThresholdUntilTheLoadEnds) {
  World world;
  Node* view = testui::MakeScrollView(world, {600, 1000}, 3000);
  Node* indicator = view->CreateChild("Refresh Indicator");
  view->AddComponent<ScrollRect>();
  auto* pull = view->AddComponent<PullToRefresh>();
  pull->threshold = 100;
  int fired = 0;
  pull->onRefresh.Add([&] { ++fired; });
  EXPECT_FALSE(indicator->activeSelf());
  Vec2 c = ScreenOf(world, view);

  // Even without the rubber band, 80 units of pull stay below the threshold of 100.
  Drag(world, c, c + Vec2{0, 80}, 4);  // a short pull: under the threshold
  EXPECT_EQ(fired, 0);
  RunFor(world, 1);

  Drag(world, c, c + Vec2{0, 700}, 8, false);
  // The pull goes well past the threshold, yet progress stops at 1.
  EXPECT_FLOAT_EQ(pull->pullProgress(), 1);
  EXPECT_EQ(fired, 0) << "nothing before the finger lifts";
  world.input().queue().PointerUp(c + Vec2{0, 700});
  world.Step(kFrame);
  EXPECT_EQ(fired, 1);
  EXPECT_TRUE(pull->refreshing());
  EXPECT_TRUE(indicator->activeSelf());
  // Gives the content time to spring back, so that the next pull starts from the top again.
  RunFor(world, 1);

  Drag(world, c, c + Vec2{0, 700}, 8);
  EXPECT_EQ(fired, 1) << "no second refresh while one is running";
  RunFor(world, 1);

  // Ending the refresh hides the indicator and lets the next full pull fire again.
  pull->EndRefresh();
  EXPECT_FALSE(indicator->activeSelf());
  Drag(world, c, c + Vec2{0, 700}, 8);
  EXPECT_EQ(fired, 2);
}

}  // namespace
}  // namespace engine
