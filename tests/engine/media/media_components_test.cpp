// The media components inside a running world (headless): bodies and trigger areas,
// particle effects with a target, shaped text components, picture effects, and the
// demo band built from its prefab.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/node.h"
#include "engine/core/prefab.h"
#include "engine/core/world.h"
#include "engine/effects/ui_effects.h"
#include "engine/particles/particle_effect.h"
#include "engine/physics/body2d.h"
#include "engine/render/draw_context.h"
#include "engine/render/sdl/media_demo.h"
#include "engine/render/sdl/media_install.h"
#include "engine/text/rtl_text.h"
#include "engine/text/shaped_layouter.h"
#include "engine/ui/image.h"

namespace engine {
namespace {

constexpr float kFrame = 1.f / 60;

// Each test gets its own headless World, while the media parts are installed once for the whole
// suite. Tests place nodes, add components, run time forward and look at the nodes, callbacks or
// draw list.
class MediaWorldTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { media::Install(); }
  Node* Place(const std::string& name, Vec2 worldCentre, Vec2 size) {
    Node* n = world_.CreateNode(name);
    n->SetSize(size);
    n->SetWorldPosition(worldCentre);
    return n;
  }
  // Time is summed in floats, so rounding can add one frame to the exact count. The checks that
  // follow a Run therefore use tolerances or moments well away from a change.
  void Run(float seconds) {
    for (float t = 0; t < seconds; t += kFrame) world_.Step(kFrame);
  }
  World world_;
};

// The bucket spans y 540 to 660 and the drop is 60 high, so they overlap while the drop's centre
// is between 690 and 510. From 1200 at 981 units/s² that is from about 1.0 s to 1.2 s, inside the
// second Run.
TEST_F(MediaWorldTest, TriggerAreaReportsEachEntryOnceWithNameAndTag) {
  Node* bucket = Place("bucket_2", {540, 600}, {400, 120});
  auto* area = bucket->AddComponent<Trigger2D>();
  std::vector<TriggerContact> entered, left;
  area->onEnter = [&](const TriggerContact& c) { entered.push_back(c); };
  area->onExit = [&](const TriggerContact& c) { left.push_back(c); };
  Node* drop = Place("3", {540, 1200}, {60, 60});
  drop->SetTag("drop");
  auto* body = drop->AddComponent<Body2D>();
  std::vector<std::string> dropSaw;
  body->onTriggerEnter = [&](const TriggerContact& c) { dropSaw.push_back(c.otherName); };
  // The body exists as soon as the component is added, before any step of the world.
  ASSERT_TRUE(body->hasBody());

  Run(0.5f);
  EXPECT_TRUE(entered.empty()) << "still above the bucket";
  EXPECT_LT(drop->WorldPosition().y, 1200 - 50) << "the node follows its falling body";
  Run(1.5f);
  ASSERT_EQ(entered.size(), 1u) << "one entry, however many steps it overlapped";
  EXPECT_EQ(entered[0].otherName, "3");
  EXPECT_EQ(entered[0].otherTag, "drop");
  EXPECT_EQ(entered[0].other, drop);
  EXPECT_EQ(left.size(), 1u) << "a trigger does not stop it: it falls through and leaves";
  // The contact is reported to the falling body too, although only the bucket is a trigger.
  EXPECT_EQ(dropSaw, std::vector<std::string>{"bucket_2"});

  // Put back above, it enters again: a second report.
  drop->SetWorldPosition({540, 900});
  // Speed from the first fall is cleared so the drop starts from rest. From 900 it needs 210 units
  // to touch the bucket, about 0.65 s, well within the next Run.
  body->SetVelocity({0, 0});
  Run(1.5f);
  EXPECT_EQ(entered.size(), 2u);
}

// Three equal bodies fall side by side with scales 1, 0.5 and 0, far enough apart not to touch.
// The unscaled body gives the reference distance for the half-scaled one.
TEST_F(MediaWorldTest, GravityScaleChangesTheFallAndForcesPush) {
  struct Case {
    float scale;
    float x;
  } cases[] = {{1, 200}, {0.5f, 500}, {0, 800}};
  std::vector<Node*> nodes;
  for (const auto& c : cases) {
    Node* n = Place("ball", {c.x, 1500}, {50, 50});
    auto* b = n->AddComponent<Body2D>();
    b->SetGravityScale(c.scale);
    nodes.push_back(n);
  }
  Run(0.5f);
  float full = 1500 - nodes[0]->WorldPosition().y;
  float half = 1500 - nodes[1]->WorldPosition().y;
  // g·t²/2 gives 981 · 0.25 / 2, about 123 units. The margin of 15 covers a fall that is summed
  // step by step and the extra frame Run may add.
  EXPECT_NEAR(full, 0.5f * 981 * 0.25f, 15);
  // Both bodies ran the same frames, so timing errors cancel in the ratio and the tolerance can be
  // tight.
  EXPECT_NEAR(half / full, 0.5f, 0.03f);
  EXPECT_NEAR(nodes[2]->WorldPosition().y, 1500, 0.01f) << "no gravity, no fall";
  // An upward push, as the challenge item gets, sends a still body up.
  auto* still = nodes[2]->GetComponent<Body2D>();
  // Over a step of 1/60 s this force amounts to an impulse of 2000. With a gravity scale of 0
  // nothing pulls the body back, so it keeps rising after the push.
  still->AddForce({0, 2000 * 60});
  Run(0.2f);
  EXPECT_GT(nodes[2]->WorldPosition().y, 1500 + 10);
  EXPECT_GT(still->velocity().y, 0);
}

// The post's top is at y 500 and spans x 650 to 690. The crate spans x 500 to 700 with its centre
// at 600, so the post catches only its right part and the left side drops.
TEST_F(MediaWorldTest, ATumblingBodyKeepsItsNodeOnIt) {
  // A crate whose pivot is its corner falls onto a post under one side and tips over.
  Node* post = Place("post", {670, 300}, {40, 400});
  auto fixed = std::make_unique<Body2D>();
  // The type is set before the component joins the node, because the body is created at that
  // moment.
  fixed->settings.type = BodyType::Static;
  post->AddComponent(std::move(fixed));
  Node* crate = world_.CreateNode("crate");
  // With the pivot in a corner the node's position is not the body's centre, so following the body
  // needs the rotation as well as the offset.
  crate->rect.pivot = {0, 0};
  crate->SetSize({200, 100});
  crate->SetWorldPosition({500, 800});
  auto* body = crate->AddComponent<Body2D>();
  Run(1.5f);
  EXPECT_GT(std::abs(crate->rect.rotation), 10) << "it tipped";
  // The rectangle's centre is taken through the node's rotation and compared with the body's
  // position. A node that copied the position straight to its pivot would be off by half the
  // crate.
  Vec2 centre = crate->LocalToWorld(crate->LocalRect().Center());
  Vec2 bodyAt = world_.Service<PhysicsWorld>().space().Position(body->id());
  EXPECT_NEAR(centre.x, bodyAt.x, 1);
  EXPECT_NEAR(centre.y, bodyAt.y, 1);
}

// Covers both ways a body leaves the physics: its node is destroyed, or its node is switched off.
TEST_F(MediaWorldTest, ABodyGoneWithItsNodeStopsReporting) {
  Node* bucket = Place("bucket", {540, 600}, {400, 120});
  auto* area = bucket->AddComponent<Trigger2D>();
  int entries = 0;
  area->onEnter = [&](const TriggerContact&) { ++entries; };
  Node* drop = Place("drop", {540, 900}, {60, 60});
  auto* body = drop->AddComponent<Body2D>();
  // The id is copied while the component is alive, since the component goes with its node and the
  // space must still be asked about the body afterwards.
  BodyId id = body->id();
  Run(0.1f);
  // After 0.1 s the drop has fallen only about 5 units and is still far above the bucket. Any
  // entry counted later would come from a body that outlived its node.
  world_.Destroy(drop);
  Run(1.5f);
  EXPECT_EQ(entries, 0);
  EXPECT_FALSE(world_.Service<PhysicsWorld>().space().Exists(id));
  // Switching a body's node off takes the body away too; on again, it comes back.
  Node* other = Place("other", {100, 900}, {60, 60});
  auto* b2 = other->AddComponent<Body2D>();
  other->SetActive(false);
  EXPECT_FALSE(b2->hasBody());
  other->SetActive(true);
  EXPECT_TRUE(b2->hasBody());
}

// The effect finds its target by node name and passes each arrival callback the number of
// particles still to come, so a counter can be driven directly from it.
TEST_F(MediaWorldTest, ParticlesFlyToTheTargetAndCountDown) {
  Node* counter = Place("txt_coins", {900, 1800}, {200, 80});
  Node* fxNode = Place("fx", {300, 400}, {10, 10});
  auto* fx = fxNode->AddComponent<ParticleEffect>();
  fx->targetPath = "txt_coins";
  fx->settings.homingJitter = 0.4f;
  std::vector<int> left;
  fx->onArrive = [&](int l) { left.push_back(l); };
  fx->Play(12);
  EXPECT_TRUE(fx->isPlaying());
  // One step is enough for all twelve to be out and drawn, and too short for one to arrive.
  world_.Step(kFrame);
  DrawList list;
  world_.BuildDrawList(list);
  long drawn = std::count_if(list.commands.begin(), list.commands.end(),
                             [&](const DrawCommand& c) { return c.node == fxNode; });
  EXPECT_EQ(drawn, 12) << "one picture per particle";
  // The counter moves while they fly: they still reach it.
  counter->SetWorldPosition({800, 1700});
  Run(2);
  // The exact list shows that each arrival is reported once, without a skipped or repeated number,
  // and that the last one gives 0.
  std::vector<int> want{11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
  EXPECT_EQ(left, want);
  EXPECT_FALSE(fx->isPlaying());
}

// Checks the shaped component against its draw command: where the text box sits in the node, and
// in which order the glyphs come. A plain Text component follows for contrast.
TEST_F(MediaWorldTest, ShapedTextComponentPlacesItsBoxByAlignment) {
  ASSERT_NE(dynamic_cast<ShapedTextLayouter*>(&GetTextLayouter()), nullptr)
      << "Install puts the shaper in place";
  Node* n = Place("txt", {540, 960}, {800, 300});
  auto* t = n->AddComponent<RtlText>();
  // Horizontal alignment is left unset on purpose, because the default is part of what is checked.
  t->wrap = false;
  t->style.vAlign = VAlign::Bottom;
  t->style.fontSize = 48;
  t->SetText("سلام 123");
  DrawList list;
  world_.Step(kFrame);
  world_.BuildDrawList(list);
  auto it = std::find_if(list.commands.begin(), list.commands.end(),
                         [&](const DrawCommand& c) { return c.node == n; });
  ASSERT_NE(it, list.commands.end());
  ASSERT_EQ(it->kind, DrawKind::Text);
  const TextLayout& layout = *it->text;
  Rect r = n->LocalRect();
  // Y grows upwards here, so bottom alignment means equal y values, while right alignment compares
  // the far edges x + w.
  EXPECT_NEAR(it->local.x + it->local.w, r.x + r.w, 0.01f) << "right-aligned by default";
  EXPECT_NEAR(it->local.y, r.y, 0.01f) << "at the bottom";
  EXPECT_NEAR(it->local.h, layout.size.y, 0.01f);
  ASSERT_NE(ShapedDataOf(layout), nullptr);
  // Shaped: the digits come first from the left, the Persian word after them.
  EXPECT_EQ(layout.plainText.substr(layout.glyphs.front().cluster, 1), "1");
  // The stored-text component draws what it holds, in its own order.
  Node* m = Place("stored", {540, 500}, {800, 100});
  auto* plain = m->AddComponent<Text>();
  plain->SetText("ﺩﺪﺠﻣ");
  const TextLayout& stored = plain->GetLayout();
  // Four stored characters give four glyphs and the first comes from byte 0, so this component
  // neither joins nor reorders them.
  ASSERT_EQ(stored.glyphs.size(), 4u);
  EXPECT_EQ(stored.glyphs[0].cluster, 0u);
}

// Effect components work by setting flags and values on the Image of the same node. Each one must
// set its flag when added and clear it when disabled, or the picture would keep the effect.
TEST_F(MediaWorldTest, PictureEffectsSwitchOnAndOff) {
  Node* card = Place("card", {540, 960}, {300, 400});
  auto* img = card->AddComponent<Image>();
  auto* shine = card->AddComponent<ShineEffect>();
  // One second of sweep and one of rest make a cycle of two. The checks fall at 0.5 s (halfway
  // through a sweep), 1.2 s (resting) and 2.2 s (the second sweep).
  shine->duration = 1;
  shine->interval = 1;
  EXPECT_TRUE(img->shine);
  Run(0.5f);
  EXPECT_NEAR(img->shinePhase, 0.5f, 0.05f);
  Run(0.7f);
  EXPECT_FALSE(img->shine) << "resting between sweeps";
  Run(1.0f);
  EXPECT_TRUE(img->shine) << "the next sweep";
  shine->SetEnabled(false);
  // Checked without a step in between: disabling takes effect at once, even in the middle of a
  // sweep.
  EXPECT_FALSE(img->shine);

  auto* grey = card->AddComponent<GreyOut>();
  EXPECT_TRUE(img->greyOut);
  grey->SetEnabled(false);
  EXPECT_FALSE(img->greyOut);

  auto* gradient = card->AddComponent<UIGradient>();
  gradient->SetColors(Color::FromBytes(255, 0, 0), Color::FromBytes(0, 0, 255));
  world_.Step(kFrame);
  EXPECT_TRUE(img->gradient);
  EXPECT_EQ(img->gradientColors[1], Color::FromBytes(0, 0, 255));
  DrawList list;
  world_.BuildDrawList(list);
  auto it = std::find_if(list.commands.begin(), list.commands.end(),
                         [&](const DrawCommand& c) { return c.node == card; });
  ASSERT_NE(it, list.commands.end());
  // The gradient changes the kind of command the image draws, so the renderer takes another path
  // for it.
  EXPECT_EQ(it->kind, DrawKind::GradientRect);
  gradient->SetEnabled(false);
  EXPECT_FALSE(img->gradient);
}

TEST_F(MediaWorldTest, PrefabFieldsAreReadAndBadOnesNamed) {
  // Wraps one component's JSON in a minimal node and builds it. The path is only a label for
  // messages here, and the bad cases require it to appear in their error.
  auto build = [&](const char* component, std::string& error) {
    nlohmann::json j = {{"name", "n"},
                        {"components", nlohmann::json::array({nlohmann::json::parse(component)})}};
    return world_.prefabs().BuildFromJson(j, "Test/prefab.json", error);
  };
  std::string error;
  auto ok = build(R"({"type": "Body2D", "bodyType": "kinematic", "shape": "circle", "gravityScale": 0.25,
                      "velocity": [10, 20]})",
                  error);
  ASSERT_NE(ok, nullptr) << error;
  auto* body = ok->GetComponent<Body2D>();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->settings.type, BodyType::Kinematic);
  EXPECT_EQ(body->settings.shape, ShapeKind::Circle);
  EXPECT_FLOAT_EQ(body->gravityScale(), 0.25f);
  auto fx = build(R"({"type": "ParticleEffect", "count": 12, "target": "txt_coins", "gravity": [0, -10],
                      "startColor": "#ff0000"})",
                  error);
  ASSERT_NE(fx, nullptr) << error;
  auto* effect = fx->GetComponent<ParticleEffect>();
  EXPECT_EQ(effect->burstCount, 12);
  EXPECT_EQ(effect->targetPath, "txt_coins");
  EXPECT_EQ(effect->settings.startColour, Color::FromBytes(255, 0, 0));
  auto text = build(R"({"type": "RtlText", "text": "سلام", "align": "middleLeft"})", error);
  ASSERT_NE(text, nullptr) << error;
  // The JSON does not mention shaping, so this checks the component's default. The single align
  // word covers both axes, and its horizontal half is checked next.
  EXPECT_TRUE(text->GetComponent<RtlText>()->style.shape);
  EXPECT_EQ(text->GetComponent<RtlText>()->style.hAlign, HAlign::Left);

  // Each row breaks one field, by wrong type, unknown word, value out of range, too few entries or
  // a path that climbs upwards. The message must name that field so the prefab's author can find
  // it.
  struct Bad {
    const char* component;
    const char* named;
  } bad[] = {
      {R"({"type": "Body2D", "bodyType": "flying"})", "bodyType"},
      {R"({"type": "Body2D", "shape": "star"})", "shape"},
      {R"({"type": "Body2D", "density": 0})", "density"},
      {R"({"type": "Trigger2D", "size": "big"})", "size"},
      {R"({"type": "ParticleEffect", "count": -1})", "count"},
      {R"({"type": "ParticleEffect", "lifetime": 0})", "lifetime"},
      {R"({"type": "ParticleEffect", "picture": "../../etc/passwd"})", "picture"},
      {R"({"type": "UIGradient", "direction": "diagonal"})", "direction"},
      {R"({"type": "UIGradient", "direction": "corners", "corners": ["#fff"]})", "corners"},
      {R"({"type": "ShineEffect", "duration": 0})", "duration"},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.component);
    // Cleared for each row, so a row cannot pass on the message left by the one before.
    error.clear();
    EXPECT_EQ(build(b.component, error), nullptr);
    EXPECT_NE(error.find(b.named), std::string::npos) << error;
    EXPECT_NE(error.find("Test/prefab.json"), std::string::npos) << error;
  }
}

// Builds the whole demo band from its prefab and compares the component's own counts with the
// texts it shows.
TEST_F(MediaWorldTest, DemoBandCountsCoinsAndBasketEntries) {
  Node* band = world_.Instantiate("Demo/media");
  ASSERT_NE(band, nullptr);
  auto* demo = band->GetComponent<MediaDemo>();
  ASSERT_NE(demo, nullptr);
  // Long enough for the first burst to arrive and the ball to drop. The arrivals must be exactly
  // 30, so time for a later burst to land would break the check.
  Run(3.5f);
  EXPECT_EQ(demo->arrivals(), 30) << "the whole first burst reached the counter";
  ASSERT_GE(demo->entries(), 1) << "the ball fell into the basket";
  static const char* digits[] = {"۰", "۱", "۲", "۳", "۴", "۵", "۶", "۷", "۸", "۹"};
  auto* basketText = band->Find("txt_basket")->GetComponent<RtlText>();
  // Only the last digit is looked up, so the test does not depend on how often the ball fell in:
  // 12 entries would look for "۲".
  EXPECT_NE(basketText->text().find(digits[demo->entries() % 10]), std::string::npos) << basketText->text();
  auto* coins = band->Find("txt_coins")->GetComponent<RtlText>();
  // This counter is checked in Latin digits, unlike the basket's text, and shows 150 for the 30
  // arrivals.
  EXPECT_NE(coins->text().find("150"), std::string::npos) << coins->text();
}

}  // namespace
}  // namespace engine
