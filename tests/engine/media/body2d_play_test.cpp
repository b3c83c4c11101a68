/*
 * Checks how physics bodies and trigger areas behave when play code resizes or moves them. Nodes
 * are placed by world position and the world is stepped at 60 frames a second, with bodies falling
 * towards smaller y. The tests resize an area and a falling body, and move a body from inside a
 * contact callback.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/world.h"
#include "engine/physics/body2d.h"

namespace engine {
namespace {

constexpr float kFrame = 1.f / 60;

class BodyPlayTest : public ::testing::Test {
 protected:
  Node* Place(const std::string& name, Vec2 worldCentre, Vec2 size) {
    Node* n = world_.CreateNode(name);
    n->SetSize(size);
    n->SetWorldPosition(worldCentre);
    return n;
  }
  void Run(float seconds) {
    // Adds 0.5 before the cast so that float error cannot drop a frame: 1.2 s is 72 frames.
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5f); ++i) world_.Step(kFrame);
  }
  World world_;
};

TEST(BodySize, AResizedAreaCatchesWhatItsOldSizeMissed) {
  // The drop falls 150 units right of the area's centre: outside a 100-wide area,
  // inside a 400-wide one.
  for (float width : {100.f, 400.f}) {
    World world;
    Node* bucket = world.CreateNode("bucket");
    bucket->SetSize({100, 40});
    bucket->SetWorldPosition({540, 600});
    auto* area = bucket->AddComponent<Trigger2D>();
    // Only the area is resized; the node stays 100 wide. At 400 wide the area reaches x = 740 and
    // catches the drop, which spans 670 to 710; at 100 wide it ends at 590.
    area->SetSize({width, 40});
    int entered = 0;
    area->onEnter = [&](const TriggerContact&) { ++entered; };
    Node* drop = world.CreateNode("drop");
    drop->SetSize({40, 40});
    drop->SetWorldPosition({690, 1000});
    drop->AddComponent<Body2D>();
    for (int i = 0; i < 90; ++i) world.Step(kFrame);
    EXPECT_EQ(entered, width > 300 ? 1 : 0) << width;
  }
}

TEST_F(BodyPlayTest, AFallingBodyKeepsItsSpeedAndPlaceWhenResized) {
  Node* drop = Place("drop", {540, 1500}, {40, 40});
  auto* body = drop->AddComponent<Body2D>();
  body->settings.fixedRotation = true;
  Run(0.5f);
  Vec2 before = body->velocity();
  Vec2 at = drop->WorldPosition();
  ASSERT_LT(before.y, -100) << "it was falling";
  body->SetSize({80, 80});
  EXPECT_TRUE(body->hasBody());
  // A resize must carry the fall speed over; a body that started again from rest would fail here.
  EXPECT_NEAR(body->velocity().y, before.y, 1e-3);
  EXPECT_NEAR(drop->WorldPosition().y, at.y, 1e-3);
  Run(0.1f);
  EXPECT_LT(drop->WorldPosition().y, at.y - 20) << "still falling";
  EXPECT_NEAR(drop->WorldPosition().x, 540, 1e-3);
}

TEST_F(BodyPlayTest, ABodyMovedFromAContactReportStaysWhereItWasPut) {
  // An area that sends whatever enters it back up, like a track that recycles its rows.
  Node* area = Place("area", {540, 200}, {600, 60});
  auto* trigger = area->AddComponent<Trigger2D>();
  int entries = 0;
  trigger->onEnter = [&](const TriggerContact& c) {
    ++entries;
    // Moves the body while its contact is being reported; x is kept so that it falls onto the area
    // again.
    c.other->SetWorldPosition({c.other->WorldPosition().x, 1200});
  };
  Node* drop = Place("drop", {540, 600}, {40, 40});
  auto* body = drop->AddComponent<Body2D>();
  body->settings.fixedRotation = true;
  Run(1.2f);
  ASSERT_GE(entries, 1);
  Vec2 after = drop->WorldPosition();
  // The drop started at 600, so a height above 700 can only come from the move to 1200.
  EXPECT_GT(after.y, 700) << "sent up, not snapped back to where it fell";
  Run(2.0f);
  EXPECT_GE(entries, 2) << "it falls from its new place and enters again";
}

}  // namespace
}  // namespace engine
