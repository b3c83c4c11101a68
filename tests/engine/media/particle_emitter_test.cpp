/*
 * Drives a ParticleEmitter by hand, without a world or a renderer. Burst releases particles at a
 * point, Update moves them on by one frame, and with a target set onArrive is called for each
 * particle that gets there. Settings are fixed before the emitter is built, and jitter is set to
 * zero where a test needs exact times. The cases cover the arrival count, the homing path, fading
 * and death without a target, spread-out release, and an emitter destroyed from its own callback.
 */
#include "engine/particles/particle_emitter.h"

#include <gtest/gtest.h>

#include <memory>

namespace engine {
namespace {

constexpr float kFrame = 1.f / 60;

TEST(ParticleEmitterTest, ParticlesReachTheTargetAndCountTheBudgetDown) {
  ParticleSettings s;
  s.hasTarget = true;
  s.target = {900, 1800};
  ParticleEmitter fx(s, 7);
  int budget = 30;
  bool hidden = false;
  int framesWithArrivals = 0, arrivalsThisFrame = 0;
  // The thirtieth arrival brings the budget to 0 and sets hidden, so a further call would fail the
  // expectation above it.
  fx.onArrive = [&] {
    ++arrivalsThisFrame;
    EXPECT_FALSE(hidden) << "no arrival after the budget ran out";
    if (--budget == 0) hidden = true;
  };
  fx.Burst(30, {540, 900});
  EXPECT_EQ(fx.alive(), 30);
  // The limit of 120 frames, two seconds, ends the loop if a particle never arrives; the checks
  // below then fail instead of the test hanging.
  for (int frame = 0; frame < 120 && !fx.finished(); ++frame) {
    arrivalsThisFrame = 0;
    fx.Update(kFrame);
    if (arrivalsThisFrame > 0) ++framesWithArrivals;
    // The last arrival and finished() must fall in the same Update. Otherwise the counter would be
    // hidden while the effect still runs.
    if (!fx.finished()) {
      EXPECT_FALSE(hidden);
    }
  }
  EXPECT_EQ(budget, 0);
  EXPECT_TRUE(hidden);
  EXPECT_TRUE(fx.finished());
  EXPECT_GT(framesWithArrivals, 5) << "arrivals are spread out, not all in one frame";
}

TEST(ParticleEmitterTest, EveryParticleIsAtTheTargetWhenItArrives) {
  ParticleSettings s;
  s.hasTarget = true;
  s.target = {100, 100};
  // Without jitter all five share one arrival time, which the frame count below relies on.
  s.homingJitter = 0;
  s.gravity = {0, 0};
  ParticleEmitter fx(s, 3);
  fx.Burst(5, {500, 500});
  // Two frames before arriving each one has done most of its way (it speeds up into
  // the target, so the last frames cover the most ground).
  const float start = (Vec2{500, 500} - s.target).Length();
  float untilArrival = s.homingDelay + s.homingTime - 2 * kFrame;
  for (float t = 0; t < untilArrival; t += kFrame) fx.Update(kFrame);
  ASSERT_EQ(fx.alive(), 5) << "none arrives early";
  // The start distance is about 566 units, so each particle must be within about 113 of the
  // target.
  for (const auto& p : fx.particles()) EXPECT_LT((p.position - s.target).Length(), start * 0.2f);
  int arrived = 0;
  fx.onArrive = [&] { ++arrived; };
  // Two frames are left by the sum above; the other two absorb rounding in the float loop.
  for (int i = 0; i < 4; ++i) fx.Update(kFrame);
  EXPECT_EQ(arrived, 5);
}

TEST(ParticleEmitterTest, FreeParticlesFallFadeAndDie) {
  ParticleSettings s;
  s.lifetime = 1;
  s.lifetimeJitter = 0;
  s.speed = 300;
  s.speedJitter = 0;
  s.direction = {0, 1};
  s.spreadDegrees = 0;
  s.gravity = {0, -600};
  s.startColour = Color{1, 0, 0, 1};
  s.endColour = Color{0, 0, 1, 1};
  s.startAlpha = 1;
  s.endAlpha = 0;
  s.startSize = 40;
  s.endSize = 20;
  ParticleEmitter fx(s);
  int arrived = 0;
  fx.onArrive = [&] { ++arrived; };
  fx.Burst(3, {0, 0});
  // Halfway values follow from the settings: speed 300 - 600 · 0.5 = 0, alpha, red and blue 0.5,
  // size 30.
  for (int i = 0; i < 30; ++i) fx.Update(kFrame);  // half its life
  ASSERT_EQ(fx.alive(), 3);
  const Particle& p = fx.particles()[0];
  EXPECT_NEAR(p.velocity.y, 300 - 600 * 0.5f, 0.5f);
  EXPECT_NEAR(p.velocity.x, 0, 1e-3f);
  EXPECT_NEAR(p.colour.a, 0.5f, 0.02f);
  EXPECT_NEAR(p.colour.r, 0.5f, 0.02f);
  EXPECT_NEAR(p.colour.b, 0.5f, 0.02f);
  EXPECT_NEAR(p.size, 30, 0.5f);
  // 61 frames in all, one past the lifetime of one second, so rounding cannot keep a particle
  // alive.
  for (int i = 0; i < 31; ++i) fx.Update(kFrame);
  EXPECT_EQ(fx.alive(), 0);
  EXPECT_EQ(arrived, 0) << "without a target nothing arrives";
}

// Eleven particles over one second leave 0.1 s apart, the first at once. After 0.5 s there are 1 +
// 5 = 6 out. The lifetime of 5 s keeps deaths out of the count.
TEST(ParticleEmitterTest, ASpreadBurstLeavesEvenlyOverItsDuration) {
  ParticleSettings s;
  s.burstDuration = 1;
  s.lifetime = 5;
  ParticleEmitter fx(s);
  fx.Burst(11, {0, 0});
  EXPECT_EQ(fx.alive(), 1);
  EXPECT_EQ(fx.waiting(), 10);
  for (int i = 0; i < 30; ++i) fx.Update(kFrame);
  EXPECT_EQ(fx.alive(), 6);
  for (int i = 0; i < 31; ++i) fx.Update(kFrame);
  EXPECT_EQ(fx.alive(), 11);
  EXPECT_EQ(fx.waiting(), 0);
  // Zero and negative counts add nothing and leave the running particles alone.
  fx.Burst(0, {0, 0});
  fx.Burst(-3, {0, 0});
  EXPECT_EQ(fx.alive(), 11);
}

TEST(ParticleEmitterTest, TheArrivalCallbackMayDestroyTheEmitter) {
  ParticleSettings s;
  s.hasTarget = true;
  s.homingJitter = 0;
  auto fx = std::make_unique<ParticleEmitter>(s);
  int calls = 0;
  // The first call destroys the emitter while its Update is still running, and later calls reset a
  // pointer that is already empty. Update must therefore finish reporting without touching its own
  // members.
  fx->onArrive = [&] {
    ++calls;
    fx.reset();
  };
  fx->Burst(4, {0, 0});
  // The pointer is tested before each Update because the previous one may have emptied it.
  for (int i = 0; i < 120 && fx; ++i) fx->Update(kFrame);
  EXPECT_EQ(fx, nullptr);
  EXPECT_EQ(calls, 4) << "the arrivals of that frame are all reported";
}

}  // namespace
}  // namespace engine
