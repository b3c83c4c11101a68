// Tutorials in both styles, the click types and the key marked as seen once.
#include "ShellTestSupport.h"
#include "client/shell/TutorialController.h"
#include "engine/ui/image.h"

namespace shell_test {
namespace {

using Zekora::Controllers::BackController;
using Zekora::Controllers::TutorialController;
using Type = TutorialController::Type;

// Holds one tutorial controller and one button, 300 by 120 at (0, -300), for all the tests here. A
// test picks the style in the store, calls ShowTutorial, moves the clock with Advance and reads
// the result from the overlay by child index: 0 carries the dimming image, 1 is the hand, 2 the
// text box with title and message, 3 the optional-click marker. A changed child order in the
// prefab breaks these checks.
class TutorialTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    engine::Node* n = world->CreateNode("tutorialController", canvas);
    tc = n->AddComponent<TutorialController>();
    target = world->CreateNode("btn_new_game", canvas);
    target->rect.sizeDelta = {300, 120};
    target->rect.anchoredPosition = {0, -300};
    // Counts runs of the button's own handler, apart from the closing callback that tests give to
    // ShowTutorial, so the order of the two can be checked.
    target->AddComponent<engine::Button>()->AddListener([this] { ++targetOwn; });
    world->Step(0);
  }
  void Style(const char* type) { store().remoteConfigs.tutorialType = type; }
  // Null stands for no overlay and also for more than one, so a non-null result proves that
  // exactly one is open.
  engine::Node* Overlay() {
    auto v = Shown("tutorial_spot_light");
    return v.size() == 1 ? v[0] : nullptr;
  }
  std::string OverlayTitle() { return Overlay() ? TextOf(Overlay()->Child(2)->Child(0)) : "<none>"; }

  TutorialController* tc = nullptr;
  engine::Node* target = nullptr;
  int targetOwn = 0;
};

TEST_F(TutorialTest, NewStyleShowsWelcomeAsAnOverlayAndOtherKeysAsTooltips) {
  Style("new");
  // The delay is 0.7 s: at 0.6 s nothing but the placeholder object may show, and at 0.8 s the
  // overlay must be up. The last argument, 0.8, comes back as the alpha of the dimming image.
  tc->ShowTutorial(canvas, nullptr, Type::NoClick, "welcome", nullptr, false, 0.7f, nullptr, 0.8f);
  Advance(0.6);
  EXPECT_EQ(Overlay(), nullptr);  // waits its delay
  EXPECT_EQ(Shown("emptyObject").size(), 1u);
  Advance(0.2);
  ASSERT_NE(Overlay(), nullptr);
  EXPECT_EQ(OverlayTitle(), "سلام رفیق");
  EXPECT_EQ(TextOf(Overlay()->Child(2)->Child(1)), "به نروین خوش اومدی\n بیا یکم با بازی آشنات کنم.");
  EXPECT_FLOAT_EQ(Overlay()->Child(0)->Child(0)->GetComponent<engine::Image>()->color.a, 0.8f);
  EXPECT_EQ(analytics.CountDesign("Tutorial:welcome"), 1u);

  tc->ShowTutorial(canvas, target, Type::ForceClick, "create_new_game", nullptr, true, 0, nullptr, 0.7f);
  Advance(0.1);
  auto tips = Shown("Tooltip");
  ASSERT_EQ(tips.size(), 1u);
  EXPECT_EQ(TextOf(tips[0]->Child(0)), "بازی رقابتی جدید بساز");
}

TEST_F(TutorialTest, OldStyleUsesItsOwnTextsAndSkipsKeysItHasNone) {
  Style("old");
  // This key has no old-style text. Its delay is 0, so 1.5 s without an overlay means it was
  // skipped, not late, and the call below shows that a skipped key does not block the next one.
  tc->ShowTutorial(canvas, target, Type::ForceClick, "reaction", nullptr, true, 0, nullptr, 0.7f);
  Advance(1.5);
  EXPECT_EQ(Overlay(), nullptr);
  EXPECT_TRUE(Shown("Tooltip").empty());

  tc->ShowTutorial(canvas, target, Type::ForceClick, "create_new_game", nullptr, true, 0, nullptr, 0.7f);
  Advance(0.2);
  ASSERT_NE(Overlay(), nullptr);
  EXPECT_EQ(OverlayTitle(), "رقابت جدید");
  EXPECT_EQ(TextOf(Overlay()->Child(2)->Child(1)), "با این دکمه میتونی رقابت جدید ایجاد کنی");
  EXPECT_TRUE(Overlay()->Child(1)->activeSelf());   // the hand
  EXPECT_FALSE(Overlay()->Child(3)->activeSelf());  // no optional-click marker
  // The target is lifted above the overlay, and the hand sits beside it.
  EXPECT_TRUE(target->overrideSorting);
  engine::Vec2 hand = Overlay()->Child(1)->LocalPosition();
  EXPECT_NEAR(hand.x, 30, 0.5f);
  // Half the target's height (60) and 15 more below its centre: -300 - 15 - 60 = -375, which puts
  // the text box at -525.
  EXPECT_NEAR(hand.y, -300 - 15 - 120 * 0.5f, 0.5f);
  // The text box hangs 150 under the hand.
  EXPECT_NEAR(Overlay()->Child(2)->LocalPosition().y, hand.y - 150, 0.5f);
}

TEST_F(TutorialTest, TextBoxGoesAboveATargetNearTheBottom) {
  Style("old");
  // Hung below the hand as in the test before, the box would land at -820 - 75 - 150 = -1045. It
  // is expected above the target instead: upper edge -760, a gap of 50, then the box's own height.
  target->rect.anchoredPosition = {0, -820};
  tc->ShowTutorial(canvas, target, Type::OptionalClick, "coin", nullptr, true, 0, nullptr, 0.7f);
  Advance(0.3);
  ASSERT_NE(Overlay(), nullptr);
  engine::Node* box = Overlay()->Child(2);
  float boxHeight = box->Size().y;
  EXPECT_NEAR(box->LocalPosition().y, -820 + 120 * 0.5f + 50 + boxHeight, 0.5f);
  // The optional-click ring sits just under the hand.
  EXPECT_NEAR(Overlay()->Child(3)->LocalPosition().y, Overlay()->Child(1)->LocalPosition().y - 30, 0.5f);
}

TEST_F(TutorialTest, ForceClickIgnoresTheOverlayAndPassesTheTapOnToTheTarget) {
  Style("old");
  int closed = 0;
  tc->ShowTutorial(
      canvas, target, Type::ForceClick, "start_set", nullptr, true, 0, [&closed] { ++closed; }, 0.7f);
  Advance(0.2);
  ASSERT_NE(Overlay(), nullptr);
  EXPECT_TRUE(BackController::disableBack);

  // The result of this tap is left unchecked; what counts is that 0.7 s later, longer than the 0.6
  // s a real closing is given below, the overlay is still there.
  Click(Overlay());
  Advance(0.7);
  EXPECT_NE(Overlay(), nullptr);
  EXPECT_EQ(closed, 0);

  ASSERT_TRUE(Click(target));
  EXPECT_EQ(targetOwn, 0);  // the overlay's own closing runs first
  // Closing takes time. Once it is over, the callback and the target's own handler have each run
  // once, and the sorting and the back key are released.
  Advance(0.6);
  EXPECT_EQ(Overlay(), nullptr);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(targetOwn, 1);
  EXPECT_FALSE(target->overrideSorting);
  EXPECT_FALSE(BackController::disableBack);
  ASSERT_EQ(FormsTo("/user_management/add_extra_data/"), 1u);
  EXPECT_EQ(forms.back().Field("key"), "start_set");

  // The target's own handlers are back.
  ASSERT_TRUE(Click(target));
  // Runs at once this time, with no overlay closing in between, and the closing callback stays at
  // one run.
  EXPECT_EQ(targetOwn, 2);
  EXPECT_EQ(closed, 1);
}

TEST_F(TutorialTest, OverlayClickTypesAndDoubleTaps) {
  Style("old");
  struct Case {
    Type type;
    bool clickTarget;
    // How often the target's own handler may run, although each row taps twice.
    int targetRuns;
  } cases[] = {{Type::OptionalClick, false, 0}, {Type::OptionalClick, true, 1}, {Type::NoClick, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    // The fixture is shared by all rows, so what the last row recorded has to go before the next
    // one counts.
    forms.clear();
    targetOwn = 0;
    int closed = 0;
    tc->ShowTutorial(
        canvas, c.type == Type::NoClick ? nullptr : target, c.type, "go_to_ranking", nullptr, true, 0,
        [&closed] { ++closed; }, 0.7f);
    Advance(0.2);
    ASSERT_NE(Overlay(), nullptr);
    EXPECT_EQ(Overlay()->Child(3)->activeSelf(), c.type == Type::OptionalClick);
    engine::Node* tap = c.clickTarget ? target : Overlay();
    EXPECT_TRUE(Click(tap));
    // Lands while the first tap is still closing the overlay. It must not close twice, post the
    // key twice or run the target's handler again.
    Click(c.clickTarget ? target : Overlay());  // a second, quick tap
    Advance(0.6);
    EXPECT_EQ(Overlay(), nullptr);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(targetOwn, c.targetRuns);
    EXPECT_EQ(FormsTo("/user_management/add_extra_data/"), 1u);
  }
}

TEST_F(TutorialTest, ClickTypesThatNeedAButtonTargetRefuseOtherTargets) {
  Style("old");
  engine::Node* plain = world->CreateNode("plain", canvas);
  struct Case {
    Type type;
    engine::Node* item;
    const char* error;
  } cases[] = {{Type::ForceClick, nullptr, "The item can not be null with this type"},
               {Type::OptionalClick, plain, "item must be a button"}};
  for (const Case& c : cases) {
    // A new capture for each row, so the message of one row can't satisfy the check of the next.
    engine::LogCapture log;
    tc->ShowTutorial(canvas, c.item, c.type, "coin", nullptr, true, 0, nullptr, 0.7f);
    Advance(0.3);
    EXPECT_TRUE(log.Contains(c.error));
    EXPECT_EQ(Overlay(), nullptr);
    // A refused call must not leave the back key locked, since no overlay is there to unlock it.
    EXPECT_FALSE(BackController::disableBack);
  }
}

}  // namespace
}  // namespace shell_test
