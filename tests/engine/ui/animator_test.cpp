/*
 * Drives Animator and LegacyAnimation through clips parsed from JSON, then checks the values that
 * land on nodes, images and canvas groups. The fixture gives its tests a ball node with an icon
 * child and the shared clips, which a test copies into its component before calling Play. Time
 * moves only through world steps, so checks made straight after Play see the state at time zero.
 * The last tests go through the prefab builder instead, for a working animator and for the errors
 * of malformed tracks.
 */
#include "engine/ui/animator.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/prefab.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "ui_test_util.h"

namespace engine {
namespace {

using testui::kFrame;
using testui::RunFor;

// States as a prefab writes them: a pop that grows the node past full size and
// fades in its icon, a looping wink that slides the icon, and a hide.
const char* kStates = R"({
  "pop":  {"tracks": [{"property": "scale", "keys": [[0, 0], [0.5, 1.2], [1, 1]]},
                      {"target": "icon", "property": "alpha", "keys": [[0, 0], [1, 1]]}]},
  "wink": {"loop": true, "tracks": [{"target": "icon", "property": "posX", "keys": [[0, 0], [1, 100]]}]},
  "hide": {"length": 0.5, "tracks": [{"property": "alpha", "keys": [[0, 1], [0.25, 0]]},
                                     {"target": "icon", "property": "active", "keys": [[0, 1], [0.25, 0]]}]}
})";

class AnimatorTest : public ::testing::Test {
 protected:
  // The child must be named "icon", since the tracks in kStates find it by that target. A track
  // without a target acts on the animator's own node.
  void SetUp() override {
    node = world.CreateNode("ball");
    group = node->AddComponent<CanvasGroup>();
    icon = node->CreateChild("icon");
    iconImage = icon->AddComponent<Image>();
    LoadContext ctx;
    ctx.file = "test";
    LoadClips(nlohmann::json::parse(kStates), ctx, clips);
  }
  World world;
  Node* node = nullptr;
  Node* icon = nullptr;
  // Alpha lands in two places: a track on the ball is read back from this group, one on the icon
  // from the image's colour.
  CanvasGroup* group = nullptr;
  Image* iconImage = nullptr;
  std::map<std::string, AnimClip> clips;
};

TEST_F(AnimatorTest, StatePlaysItsTracksAndReportsTheEndOnce) {
  auto* a = node->AddComponent<Animator>();
  a->states = clips;
  std::vector<std::string> finished;
  a->onStateFinished.Add([&](const std::string& s) { finished.push_back(s); });
  a->Play("pop");
  EXPECT_FLOAT_EQ(node->rect.scale.x, 0) << "the first key applies at once";
  RunFor(world, 0.25f);
  // Halfway to the key at 0.5 the scale is 1.2 * 0.5 = 0.6, while the icon's single one-second
  // segment has reached 0.25.
  EXPECT_NEAR(node->rect.scale.x, 0.6f, 0.03f);
  EXPECT_NEAR(iconImage->color.a, 0.25f, 0.03f);
  RunFor(world, 0.25f);
  EXPECT_NEAR(node->rect.scale.y, 1.2f, 0.03f);
  // This runs well past the clip's end at 1, so the last keys must hold exactly and the finish
  // callback must not fire again.
  RunFor(world, 1);
  EXPECT_FLOAT_EQ(node->rect.scale.x, 1);
  EXPECT_FLOAT_EQ(iconImage->color.a, 1);
  EXPECT_EQ(finished, (std::vector<std::string>{"pop"}));
  EXPECT_EQ(a->currentState(), "pop");
}

TEST_F(AnimatorTest, LoopingStateWrapsAndPlayingAnotherStartsItFromZero) {
  auto* a = node->AddComponent<Animator>();
  a->states = clips;
  a->Play("wink");
  // The clip lasts 1 second, so 1.5 wraps to 0.5 and the slide from 0 to 100 stands at 50.
  RunFor(world, 1.5f);
  EXPECT_NEAR(icon->rect.anchoredPosition.x, 50, 2);
  a->Play("hide");
  EXPECT_FLOAT_EQ(a->stateTime(), 0);
  // 0.3 lies past the last keys at 0.25 but before the clip's length of 0.5, so the final values
  // are already held.
  RunFor(world, 0.3f);
  EXPECT_FLOAT_EQ(group->alpha, 0) << "alpha goes to the node's canvas group";
  EXPECT_FALSE(icon->activeSelf());
  float x = icon->rect.anchoredPosition.x;
  RunFor(world, 1);
  EXPECT_FLOAT_EQ(icon->rect.anchoredPosition.x, x) << "the old state no longer runs";
}

TEST_F(AnimatorTest, KeysCanEaseTowardsTheNextKey) {
  LoadContext ctx;
  ctx.file = "test";
  std::map<std::string, AnimClip> eased;
  // The third element of a key names the ease for the segment that starts at that key.
  LoadClips(nlohmann::json::parse(
                R"({"in": {"tracks": [{"property": "posY", "keys": [[0, 0, "easeOutBack"], [1, 100]]}]}})"),
            ctx, eased);
  auto* a = node->AddComponent<Animator>();
  a->states = eased;
  a->Play("in");
  float most = 0;
  for (int i = 0; i < 60; ++i) {
    // Stepping frame by frame catches the peak, which is gone by the time the clip settles.
    world.Step(kFrame);
    most = std::max(most, node->rect.anchoredPosition.y);
  }
  EXPECT_GT(most, 100) << "ease-out-back overshoots before settling";
  RunFor(world, 0.2f);
  EXPECT_FLOAT_EQ(node->rect.anchoredPosition.y, 100);
}

TEST_F(AnimatorTest, UnknownStateIsLoggedAndChangesNothing) {
  auto* a = node->AddComponent<Animator>();
  a->states = clips;
  a->Play("wink");
  // The capture starts after the valid Play, and the failed one must leave "wink" as the current
  // state.
  LogCapture log;
  a->Play("Add_Dilay");
  EXPECT_TRUE(log.Contains("Add_Dilay"));
  EXPECT_EQ(a->currentState(), "wink");
}

TEST_F(AnimatorTest, LegacyAnimationPlaysItsClipOnceAndStops) {
  auto* anim = node->AddComponent<LegacyAnimation>();
  anim->clips = clips;
  anim->defaultClip = "pop";
  EXPECT_FALSE(anim->Play("missing"));
  // With no argument Play takes defaultClip; an unknown name returned false above.
  ASSERT_TRUE(anim->Play());
  EXPECT_TRUE(anim->IsPlaying("pop"));
  RunFor(world, 1.2f);
  EXPECT_FALSE(anim->isPlaying());
  EXPECT_FLOAT_EQ(node->rect.scale.x, 1);
}

TEST(AnimatorPrefab, StatesComeFromTheComponentEntryAndTheDefaultPlaysAtStart) {
  World world;
  auto j = nlohmann::json::parse(R"({"name": "clock", "components": [
      {"type": "Animator", "defaultState": "tick",
       "states": {"tick": {"loop": true, "tracks": [{"property": "rotation", "keys": [[0, 0], [2, 360]]}]}}}]})");
  std::string error;
  auto built = world.prefabs().BuildFromJson(j, "clock.json", error);
  ASSERT_NE(built, nullptr) << error;
  Node* n = world.sceneRoot().AddChild(std::move(built));
  world.Step(kFrame);
  // A turn of 360 degrees in 2 seconds gives 90 after half a second; the tolerance leaves room for
  // the separate step before it.
  RunFor(world, 0.5f);
  EXPECT_NEAR(n->rect.rotation, 90, 4);
  EXPECT_EQ(n->GetComponent<Animator>()->currentState(), "tick");
}

TEST(AnimatorPrefab, BadTracksNameTheFileAndPlace) {
  World world;
  struct Case {
    const char* states;
    // A fragment of the error text: either the reason or the path to the faulty keys inside the
    // states.
    const char* expected;
  } cases[] = {
      {R"({"a": {"tracks": [{"property": "wobble", "keys": [[0, 1]]}]}})", "unknown property \"wobble\""},
      {R"({"a": {"tracks": [{"property": "posX", "keys": []}]}})", "a/tracks/0/keys"},
      {R"({"a": {"tracks": [{"property": "posX", "keys": [[0]]}]}})", "a/tracks/0/keys"},
      {R"({"a": 3})", "expected a clip object"},
      {R"({"a": {"tracks": [{"property": "posX", "keys": [[0, 1, "wobbly"]]}]}})", "unknown ease \"wobbly\""},
  };
  for (auto& c : cases) {
    // The case supplies only the states object; the suffix closes the component, the list and the
    // prefab.
    auto j = nlohmann::json::parse(std::string(R"({"components": [{"type": "Animator", "states": )") +
                                   c.states + "}]}");
    std::string error;
    EXPECT_EQ(world.prefabs().BuildFromJson(j, "anim.json", error), nullptr) << c.states;
    EXPECT_NE(error.find("anim.json"), std::string::npos) << error;
    EXPECT_NE(error.find("/components/0/states"), std::string::npos) << error;
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace engine
