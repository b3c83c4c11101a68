#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "ui_test_util.h"

namespace engine {
namespace {

using testui::ScreenOf;
using testui::Tap;

// A button at the back and an overlay drawn over it (a dialog's dimmed backdrop
// with its own button), both covering the same spot.
class Overlay : public ::testing::Test {
 protected:
  void SetUp() override {
    back = world.CreateNode("back");
    back->SetSize({400, 400});
    back->AddComponent<Image>();
    backButton = back->AddComponent<Button>();
    backButton->AddListener([this] { ++backClicks; });

    overlay = world.CreateNode("overlay");
    overlay->SetSize({400, 400});
    group = overlay->AddComponent<CanvasGroup>();
    overlay->AddComponent<Image>();
    Node* ok = overlay->CreateChild("btn_ok");
    ok->SetSize({200, 100});
    ok->AddComponent<Image>();
    okButton = ok->AddComponent<Button>();
    okButton->AddListener([this] { ++okClicks; });
  }
  Vec2 Centre() { return ScreenOf(world, back); }
  Vec2 Edge() { return ScreenOf(world, back, {150, 150}); }  // overlay, not its button

  World world;
  Node* back = nullptr;
  Node* overlay = nullptr;
  CanvasGroup* group = nullptr;
  Button* backButton = nullptr;
  Button* okButton = nullptr;
  int backClicks = 0, okClicks = 0;
};

TEST_F(Overlay, BlockingGroupCatchesTapsThatPassThroughWhenItDoesNotBlock) {
  struct Case {
    bool blocks;
    bool interactable;
    int backAfterEdgeTap;
    int okAfterCentreTap;
  } cases[] = {
      {true, true, 0, 1},   // an ordinary dialog: its button works, the back one is covered
      {true, false, 0, 0},  // a dialog waiting for a reply: nothing below it reacts
      {false, true, 1, 0},  // see-through: every tap passes on, its own button's too
      {false, false, 1, 0},
  };
  for (const Case& c : cases) {
    backClicks = okClicks = 0;
    group->blocksRaycasts = c.blocks;
    group->interactable = c.interactable;
    Tap(world, Edge());
    EXPECT_EQ(backClicks, c.backAfterEdgeTap) << "blocks " << c.blocks << " interactable " << c.interactable;
    backClicks = 0;
    Tap(world, Centre());
    EXPECT_EQ(okClicks, c.okAfterCentreTap) << "blocks " << c.blocks << " interactable " << c.interactable;
    // When the ok button is not reachable the back button gets the centre tap
    // only if the overlay lets it through.
    EXPECT_EQ(backClicks, !c.blocks && okClicks == 0 ? 1 : 0);
  }
}

TEST_F(Overlay, HitTestFindsTheTopMostTargetAndHonoursTheGroup) {
  Vec2 edgeWorld = overlay->LocalToWorld({150, 150});
  EXPECT_EQ(world.input().HitTest(edgeWorld), overlay);
  EXPECT_EQ(world.input().HitTest(overlay->LocalToWorld({0, 0})), okButton->node());
  group->blocksRaycasts = false;
  EXPECT_EQ(world.input().HitTest(edgeWorld), back);
  overlay->SetActive(false);
  group->blocksRaycasts = true;
  EXPECT_EQ(world.input().HitTest(edgeWorld), back) << "an inactive overlay catches nothing";
}

TEST_F(Overlay, GroupAboveMakesButtonsNonInteractable) {
  group->interactable = false;
  EXPECT_FALSE(okButton->IsInteractable());
  EXPECT_FALSE(okButton->Click());
  Node* inner = okButton->node();
  auto* own = inner->AddComponent<CanvasGroup>();
  own->ignoreParentGroups = true;
  EXPECT_TRUE(okButton->IsInteractable()) << "a group that ignores its parents decides alone";
  EXPECT_TRUE(GroupsAllowInteraction(back));
}

TEST_F(Overlay, DrawingOrderOverrideLiftsTheBackButtonAboveTheOverlay) {
  back->overrideSorting = true;
  back->sortingOrder = 5;
  Tap(world, Centre());
  EXPECT_EQ(backClicks, 1);
  EXPECT_EQ(okClicks, 0);
  back->sortingOrder = -1;
  Tap(world, Centre());
  EXPECT_EQ(okClicks, 1);
}

TEST_F(Overlay, SortingOverrideComponentSetsTheNodesLayer) {
  auto* s = back->AddComponent<SortingOverride>();
  s->sortingOrder = 3;
  s->Apply();
  EXPECT_TRUE(back->overrideSorting);
  EXPECT_EQ(back->sortingOrder, 3);
  Tap(world, Centre());
  EXPECT_EQ(backClicks, 1);
}

TEST_F(Overlay, FadedGroupMultipliesTheAlphaOfWhatItDraws) {
  group->alpha = 0.5f;
  overlay->GetComponent<Image>()->color = Color{1, 0, 0, 0.8f};
  world.Step(testui::kFrame);
  DrawList list;
  world.BuildDrawList(list);
  const DrawCommand* found = nullptr;
  for (auto& c : list.commands)
    if (c.node == overlay) found = &c;
  ASSERT_NE(found, nullptr);
  EXPECT_NEAR(found->color.a, 0.4f, 1e-5);
  EXPECT_EQ(found->kind, DrawKind::SolidRect);
}

}  // namespace
}  // namespace engine
