/*
 * Tests PhysicsSpace on its own, with positions and sizes in design units and y upwards. Bodies
 * are described by BodySettings and known afterwards only by the id that Create returns. Advance
 * turns elapsed time into fixed steps, and trigger overlaps are reported through the onTrigger
 * callback, which the tests record and count. The cases cover entries and exits, gravity scale,
 * stepping after a stall, forces and impulses, and bodies destroyed during a callback.
 */
#include "engine/physics/physics_space.h"

#include <gtest/gtest.h>

#include <vector>

namespace engine {
namespace {

// Builds a static trigger box: it stays in place, reports overlaps and does not stop what falls
// through.
BodySettings Area(Vec2 centre, Vec2 size, std::string name, std::string tag = {}) {
  BodySettings s;
  s.type = BodyType::Static;
  s.position = centre;
  s.size = size;
  s.trigger = true;
  s.name = std::move(name);
  s.tag = std::move(tag);
  return s;
}

// Builds a 40 x 40 solid box. The type stays at its default, which is a body that falls.
BodySettings Drop(Vec2 centre, std::string name, std::string tag = {}) {
  BodySettings s;
  s.position = centre;
  s.size = {40, 40};
  s.name = std::move(name);
  s.tag = std::move(tag);
  return s;
}

struct Recorder {
  std::vector<TriggerEvent> events;
  void Attach(PhysicsSpace& space) {
    // The callback keeps a pointer to this recorder, so the recorder must not be moved or copied
    // elsewhere while the space is stepping.
    space.onTrigger = [this](const TriggerEvent& e) { events.push_back(e); };
  }
  int Count(BodyId self, bool entered) const {
    int n = 0;
    // The comparison is a bool and adds 1 or 0 to the count.
    for (const auto& e : events) n += (e.self == self && e.entered == entered);
    return n;
  }
};

void Simulate(PhysicsSpace& space, float seconds) {
  // The number of steps is rounded once up front, so 3 s is exactly 180 steps and no error builds
  // up from adding frame times.
  for (int i = 0; i < int(seconds * 60 + 0.5f); ++i) space.Advance(1.f / 60);
}

// The area covers y 900 to 1100, so the drop is inside while its centre is between 1120 and 880.
// Only two events come in all: the drop is not a trigger and has no event of its own as self.
TEST(PhysicsSpaceTest, ABodyFallingThroughAnAreaEntersAndLeavesOnce) {
  PhysicsSpace space;
  Recorder rec;
  rec.Attach(space);
  BodyId area = space.Create(Area({500, 1000}, {600, 200}, "bucket", "Bucket"));
  BodyId drop = space.Create(Drop({500, 1400}, "3", "Drop"));
  Simulate(space, 2);
  ASSERT_EQ(rec.events.size(), 2u);
  EXPECT_EQ(rec.events[0].self, area);
  EXPECT_EQ(rec.events[0].other, drop);
  EXPECT_EQ(rec.events[0].otherName, "3");
  EXPECT_EQ(rec.events[0].otherTag, "Drop");
  EXPECT_TRUE(rec.events[0].entered);
  EXPECT_FALSE(rec.events[1].entered);
  EXPECT_LT(space.Position(drop).y, 900) << "it kept falling through the area";
}

TEST(PhysicsSpaceTest, ABodyRestingInsideAnAreaIsReportedOncePerEntry) {
  PhysicsSpace space;
  Recorder rec;
  rec.Attach(space);
  BodySettings floor;
  floor.type = BodyType::Static;
  // The floor's top is at y 120, so the drop comes to rest with its centre near 140, inside the
  // area from 100 to 300. Bounces there must not count as new entries.
  floor.position = {500, 100};
  floor.size = {1000, 40};
  space.Create(floor);
  BodyId area = space.Create(Area({500, 200}, {300, 200}, "floor_area"));
  BodyId drop = space.Create(Drop({500, 600}, "0"));
  Simulate(space, 3);  // lands, bounces, comes to rest inside the area
  EXPECT_EQ(rec.Count(area, true), 1);
  EXPECT_EQ(rec.Count(area, false), 0);

  // At 800 the drop is far above the area. One step is enough to report the exit, and the fall
  // after it gives a second entry.
  space.SetTransform(drop, {500, 800}, 0);  // lifted out
  space.Advance(1.f / 60);
  EXPECT_EQ(rec.Count(area, false), 1);
  Simulate(space, 3);  // falls back in
  EXPECT_EQ(rec.Count(area, true), 2);
  EXPECT_EQ(rec.Count(area, false), 1);
}

TEST(PhysicsSpaceTest, TwoContactAreasTouchingReportToBothSides) {
  PhysicsSpace space;
  Recorder rec;
  rec.Attach(space);
  BodyId star = space.Create(Area({300, 500}, {80, 80}, "star", "SwitchGame_Star"));
  BodySettings ball = Drop({300, 700}, "ball", "Ball");
  // The ball is a trigger as well as a moving body, so the overlap gives two events, one with each
  // body as self.
  ball.trigger = true;
  BodyId ballId = space.Create(ball);
  Simulate(space, 1);
  ASSERT_EQ(rec.Count(star, true), 1);
  ASSERT_EQ(rec.Count(ballId, true), 1);
  for (const auto& e : rec.events) {
    // Exits are skipped because the ball may already have passed the star; each entry must carry
    // the other side's tag.
    if (!e.entered) continue;
    EXPECT_EQ(e.otherTag, e.self == star ? "Ball" : "SwitchGame_Star");
  }
}

TEST(PhysicsSpaceTest, GravityScaleChangesTheFall) {
  struct Case {
    float scale;
  };
  const Case cases[] = {{0}, {0.5f}, {1}, {2}};
  PhysicsSpace space({0, -981});
  std::vector<BodyId> ids;
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Spacing of 200 units keeps the 40-wide bodies from touching each other.
    BodySettings s = Drop({float(100 + 200 * i), 5000}, "d");
    s.gravityScale = cases[i].scale;
    ids.push_back(space.Create(s));
  }
  Simulate(space, 1);
  // The body with scale 1 is the reference. The others took the same steps, so their falls must
  // match it in proportion almost exactly.
  const float fallenAtOne = 5000 - space.Position(ids[2]).y;
  for (size_t i = 0; i < std::size(cases); ++i) {
    float fallen = 5000 - space.Position(ids[i]).y;
    EXPECT_NEAR(fallen, fallenAtOne * cases[i].scale, 0.01f) << "scale " << cases[i].scale;
    float expected = 0.5f * 981 * cases[i].scale;  // d = g·s·t²/2 after one second
    // At scale 1 the formula gives 490.5 units and 3% allows for stepwise summing. The fixed 0.5
    // matters at scale 0, where the percentage is zero.
    EXPECT_NEAR(fallen, expected, 0.03f * expected + 0.5f) << "scale " << cases[i].scale;
    EXPECT_FLOAT_EQ(space.GravityScale(ids[i]), cases[i].scale);
  }
  // A body at rest in the air starts falling once its scale is raised.
  space.SetGravityScale(ids[0], 1);
  Simulate(space, 0.5f);
  // Half a second from rest is about 123 units, so the body should be near 4877.
  EXPECT_LT(space.Position(ids[0]).y, 4900);
}

// Advance saves up time and takes only whole steps of 1/60 s: the first half step does nothing,
// the second completes one.
TEST(PhysicsSpaceTest, FixedStepsAndAStallDoesNotSnowball) {
  PhysicsSpace space({0, -981}, 1.f / 60);
  space.Advance(1.f / 120);
  EXPECT_EQ(space.stepsTaken(), 0);
  space.Advance(1.f / 120);
  EXPECT_EQ(space.stepsTaken(), 1);
  space.Advance(2.0f);  // a two-second hitch
  // Two seconds would be 120 steps, but only five are taken, from 1 to 6. The rest is dropped, as
  // leftover() below one step shows, so a stall does not cause a long catch-up.
  EXPECT_EQ(space.stepsTaken(), 6);
  EXPECT_LT(space.leftover(), 1.f / 60);
  // Negative and zero time are ignored and take no step.
  space.Advance(-1);
  space.Advance(0);
  EXPECT_EQ(space.stepsTaken(), 6);
}

TEST(PhysicsSpaceTest, ImpulsesAndForcesMoveBodiesInDesignUnits) {
  PhysicsSpace space({0, 0});
  BodyId a = space.Create(Drop({0, 0}, "a"));
  BodyId b = space.Create(Drop({500, 0}, "b"));
  float m = space.Mass(a);
  ASSERT_GT(m, 0);
  // Scaling by the mass makes the expected speed independent of it: 1500 · m / m = 1500. The
  // change shows at once, without a step.
  space.AddImpulse(a, Vec2{0, 1500} * m);
  EXPECT_NEAR(space.Velocity(a).y, 1500, 0.1f);
  // A force over one fixed step changes the speed by F·dt/m.
  space.AddForce(b, Vec2{600, 0} * m);
  space.Advance(1.f / 60);
  EXPECT_NEAR(space.Velocity(b).x, 10, 0.01f);
  space.Advance(1.f / 60);
  EXPECT_NEAR(space.Velocity(b).x, 10, 0.01f) << "a force lasts one step";
}

// Both drops start at the same height, so they reach the bucket's top at 1050 together. Destroying
// bodies during the first report must not lose or damage the second.
TEST(PhysicsSpaceTest, DestroyingBodiesFromACallbackIsSafe) {
  PhysicsSpace space;
  BodyId area = space.Create(Area({500, 1000}, {600, 100}, "bucket"));
  BodyId first = space.Create(Drop({450, 1100}, "first"));
  BodyId second = space.Create(Drop({550, 1100}, "second"));
  std::vector<std::string> seen;
  space.onTrigger = [&](const TriggerEvent& e) {
    seen.push_back(e.otherName + (e.entered ? "+" : "-"));
    // The bucket swallows whatever enters it, and the second entry removes the bucket.
    space.Destroy(e.other);
    if (seen.size() == 2) space.Destroy(area);
  };
  Simulate(space, 1);
  // No exits appear: a body destroyed while inside the area is not reported as leaving it.
  EXPECT_EQ(seen, (std::vector<std::string>{"first+", "second+"}));
  EXPECT_FALSE(space.Exists(first));
  EXPECT_FALSE(space.Exists(second));
  EXPECT_FALSE(space.Exists(area));
  space.Destroy(area);  // twice is harmless
  // Asking about a destroyed id gives an empty name.
  EXPECT_EQ(space.Name(area), "");
}

}  // namespace
}  // namespace engine
