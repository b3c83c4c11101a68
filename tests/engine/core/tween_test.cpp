/*
 * Checks the easing curves and the tweens a World drives. The curves and the parsing of their
 * names are tested as plain functions. The tween tests share a fixture that steps the world in
 * tenths of a second and compares values part way and at the end. Two small components expose
 * alpha, fill and colour as channels, which is how a tween reads and writes them, and one of them
 * also fades its subtree.
 */
#include "engine/tween/tween.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/component.h"
#include "engine/core/world.h"
#include "engine/tween/easing.h"

namespace engine {
namespace {

// The expected values follow from the usual formulas: OutCubic at 0.5 is 1 - 0.5^3 = 0.875, and
// InOutCubic at 0.25 is 4 * 0.25^3 = 0.0625. The slack of 1e-4 is for float rounding.
TEST(Easing, ValuesAtKnownPoints) {
  struct Case {
    Ease ease;
    float t, want;
  } cases[] = {
      {Ease::Linear, 0.3f, 0.3f},          {Ease::InQuad, 0.5f, 0.25f},
      {Ease::OutSine, 0.5f, 0.70710678f},  {Ease::OutCubic, 0.5f, 0.875f},
      {Ease::InOutCubic, 0.25f, 0.0625f},  {Ease::InOutCubic, 0.75f, 0.9375f},
      {Ease::InQuart, 0.5f, 0.0625f},      {Ease::OutQuart, 0.5f, 0.9375f},
      {Ease::InOutQuart, 0.25f, 0.03125f}, {Ease::InOutQuart, 0.75f, 0.96875f},
      {Ease::OutQuint, 0.5f, 0.96875f},    {Ease::OutCircular, 0.5f, 0.8660254f},
      {Ease::InBack, 0.5f, -0.0876975f},  // dips below 0 before rising
      {Ease::OutBack, 0.5f, 1.0876975f},  // overshoots
      {Ease::OutBounce, 0.5f, 0.765625f},  {Ease::OutBounce, 0.9f, 0.988125f},
      {Ease::OutElastic, 0.1f, 1.25f},     {Ease::OutElastic, 0.5f, 1.015625f},
  };
  for (auto& c : cases)
    EXPECT_NEAR(Evaluate(c.ease, c.t), c.want, 1e-4f) << static_cast<int>(c.ease) << " at " << c.t;
  // The ends are compared exactly, also for curves that leave the 0 to 1 range on the way, so that
  // an eased value starts and lands on its given ends.
  for (Ease e : {Ease::InBack, Ease::OutBack, Ease::OutBounce, Ease::OutElastic, Ease::InOutCubic,
                 Ease::InOutQuart, Ease::OutCircular}) {
    EXPECT_EQ(Evaluate(e, 0), 0.f);
    EXPECT_EQ(Evaluate(e, 1), 1.f);
  }
}

// The "ease" prefix, dashes and the case of the first letter make no difference, and "Circ" is
// accepted for Circular. An unknown name must return false.
TEST(Easing, ParsesTheNamesUsedInData) {
  struct Case {
    const char* name;
    bool ok;
    Ease want;
  } cases[] = {{"easeOutBack", true, Ease::OutBack},  {"ease-out-bounce", true, Ease::OutBounce},
               {"outCirc", true, Ease::OutCircular},  {"InOutCubic", true, Ease::InOutCubic},
               {"linear", true, Ease::Linear},        {"ease-in-out-quart", true, Ease::InOutQuart},
               {"easeOutWobble", false, Ease::Linear}};
  for (auto& c : cases) {
    Ease e = Ease::Linear;
    EXPECT_EQ(ParseEase(c.name, e), c.ok) << c.name;
    // After a refused name only the return value matters; what e then holds is not checked.
    if (c.ok) {
      EXPECT_EQ(e, c.want) << c.name;
    }
  }
}

// A component with an alpha and a fill, as pictures have.
struct Tinted : Component {
  float alpha = 1, fill = 0;
  Color color = Color::White();
  // Alpha and Fill use only v[0]. Any other channel is treated as the colour and fills all four
  // floats in the order r, g, b, a.
  bool ReadChannel(AnimChannel ch, float v[4]) const override {
    if (ch == AnimChannel::Alpha) {
      v[0] = alpha;
    } else if (ch == AnimChannel::Fill) {
      v[0] = fill;
    } else {
      v[0] = color.r;
      v[1] = color.g;
      v[2] = color.b;
      v[3] = color.a;
    }
    return true;
  }
  // Must keep the same channel choice and component order as ReadChannel, or a tween would start
  // from one value and write to another.
  bool WriteChannel(AnimChannel ch, const float v[4]) override {
    if (ch == AnimChannel::Alpha) {
      alpha = v[0];
    } else if (ch == AnimChannel::Fill) {
      fill = v[0];
    } else {
      color = {v[0], v[1], v[2], v[3]};
    }
    return true;
  }
};
// A group that fades its subtree.
struct Group : Tinted {
  // Reporting a subtree effect is what makes Fade pick this component alone and leave the other
  // alphas on the node untouched.
  bool GetSubtreeEffect(SubtreeEffect& e) const override {
    e.alpha = alpha;
    return true;
  }
};

struct TweenFixture : ::testing::Test {
  World world;
  // Created by its initializer, so it has to be declared after world.
  Node* n = world.CreateNode("n");
  void Run(float seconds, float step = 0.1f) {
    // The margin of 1e-4 keeps rounding in the running sum from adding a step: 0.5 s at 0.1 gives
    // five steps, not six.
    for (float t = 0; t < seconds - 1e-4f; t += step) world.Step(step);
  }
};

TEST_F(TweenFixture, MovesWithDelayAndCompletesOnce) {
  n->rect.anchoredPosition = {100, 0};
  int completed = 0;
  std::vector<float> progress;
  world.tweens()
      .Move(n, {200, 50}, 1.f)
      .SetDelay(0.5f)
      .OnUpdate([&](float k) { progress.push_back(k); })
      .OnComplete([&] { ++completed; });
  Run(0.5f);
  EXPECT_NEAR(n->rect.anchoredPosition.x, 100, 0.01f) << "nothing moves during the delay";
  // One second has passed, of which 0.5 s was delay, so the move is half done: x = 100 + 0.5 * 100
  // = 150 and y = 25.
  Run(0.5f);
  EXPECT_NEAR(n->rect.anchoredPosition.x, 150, 0.01f);
  EXPECT_NEAR(n->rect.anchoredPosition.y, 25, 0.01f);
  // Runs 0.5 s past the end, so the exact target and the single completion also show that nothing
  // happens after the finish.
  Run(1.f);
  EXPECT_EQ(n->rect.anchoredPosition, (Vec2{200, 50}));
  EXPECT_EQ(completed, 1);
  EXPECT_FLOAT_EQ(progress.back(), 1.f);
  EXPECT_FALSE(world.tweens().IsTweening(n));
}

TEST_F(TweenFixture, PingPongLoopsAndRestartLoops) {
  float v = -1;
  int done = 0;
  // Three passes of 1 s each: 0 to 10, back to 0, then up to 10 again. Completion comes once,
  // after the third pass and not after each one.
  world.tweens().Value(nullptr, 0, 10, 1.f, [&](float x) { v = x; }).SetPingPong(3).OnComplete([&] {
    ++done;
  });
  Run(0.5f);
  EXPECT_NEAR(v, 5, 0.01f);
  Run(0.5f);
  EXPECT_NEAR(v, 10, 0.01f);
  // At 1.3 s the backward pass has covered 0.3 of its way: 10 - 3 = 7.
  Run(0.3f);
  EXPECT_NEAR(v, 7, 0.01f) << "the second pass runs backwards";
  // The first 0.7 s finishes the backward pass at 2 s; the other 0.5 s is half of the third pass,
  // which gives 5.
  Run(0.7f + 0.5f);
  EXPECT_NEAR(v, 5, 0.01f);
  EXPECT_EQ(done, 0);
  Run(0.5f);
  EXPECT_NEAR(v, 10, 0.01f);
  EXPECT_EQ(done, 1);

  n->rect.rotation = 0;
  world.tweens().Rotate(n, 90, 1.f).SetLoops(2);
  // The second loop is half done at 1.5 s, so the angle is 45 again; it did not carry on from 90
  // to 135.
  Run(1.5f);
  EXPECT_NEAR(n->rect.rotation, 45, 0.01f) << "a restart loop begins again from the start";
  Run(0.5f);
  EXPECT_NEAR(n->rect.rotation, 90, 0.01f);
  Run(1.f);
  EXPECT_NEAR(n->rect.rotation, 90, 0.01f);
}

TEST_F(TweenFixture, CancelPerTargetAndOwnerDestroyedEndSilently) {
  Node* other = world.CreateNode("other");
  int completions = 0;
  world.tweens().Scale(n, {2, 2}, 1.f).OnComplete([&] { ++completions; });
  world.tweens().Size(n, {300, 300}, 1.f).OnComplete([&] { ++completions; });
  world.tweens().Scale(other, {3, 3}, 1.f).OnComplete([&] { ++completions; });
  Run(0.5f);
  // One call ends both tweens on n, the scale and the size, and leaves the one on the other node
  // running.
  world.tweens().Cancel(n);
  // Read after the cancel, so the later comparison shows that no tween touches the scale any more.
  Vec2 frozen = n->rect.scale;
  Run(1.f);
  EXPECT_EQ(n->rect.scale, frozen);
  EXPECT_EQ(other->rect.scale, (Vec2{3, 3}));
  EXPECT_EQ(completions, 1) << "only the tween that was not cancelled completes";

  float last = -1;
  int valueDone = 0;
  Node* owner = world.CreateNode("owner");
  // A value tween changes nothing on its node; the owner only ties the tween's life to that node.
  world.tweens().Value(owner, 0, 1, 1.f, [&](float x) { last = x; }).OnComplete([&] { ++valueDone; });
  Run(0.5f);
  float seen = last;
  owner->Destroy();
  Run(1.f);
  EXPECT_EQ(last, seen);
  EXPECT_EQ(valueDone, 0);
}

TEST_F(TweenFixture, FadeDrivesTheGroupElseEveryAlphaOnTheNode) {
  // Two components of the same kind on one node, to show that without a group the fade reaches
  // both alphas and not just the first.
  auto* a = n->AddComponent<Tinted>();
  auto* b = n->AddComponent<Tinted>();
  // Three tweens run on the same node at once; starting one must not replace another.
  world.tweens().Fade(n, 0, 1.f);
  world.tweens().Fill(n, 1, 1.f);
  world.tweens().Colour(n, Color{1, 0, 0, 1}, 1.f);
  Run(1.f);
  EXPECT_FLOAT_EQ(a->alpha, 0);
  EXPECT_FLOAT_EQ(b->alpha, 0);
  EXPECT_FLOAT_EQ(a->fill, 1);
  EXPECT_EQ(a->color, (Color{1, 0, 0, 1}));

  Node* panel = world.CreateNode("panel");
  // The picture is added before the group, so the group must be found even though it is not the
  // first component with an alpha.
  auto* pic = panel->AddComponent<Tinted>();
  auto* group = panel->AddComponent<Group>();
  world.tweens().Fade(panel, 0.25f, 1.f).SetEase(Ease::OutQuad);
  Run(1.f);
  EXPECT_FLOAT_EQ(group->alpha, 0.25f);
  EXPECT_FLOAT_EQ(pic->alpha, 1) << "with a group only the group fades";
}

}  // namespace
}  // namespace engine
