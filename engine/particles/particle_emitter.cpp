/*
 * Emits particles and moves them frame by frame. Burst spawns them at once or leaves a count that
 * Update works off by a clock. Update then moves each particle, freely at first and, with a target
 * set, along a curve later, and removes those that are done. Settings are read afresh in each
 * Update, but lifetime and homing time are drawn per particle at spawn.
 */
#include "engine/particles/particle_emitter.h"

#include <algorithm>
#include <cmath>

namespace engine {

ParticleEmitter::ParticleEmitter(ParticleSettings settings, std::uint32_t seed)
    : settings_(settings), random_(seed) {}

// Scales by a random factor: 600 with 0.3 gives 420 to 780.
float ParticleEmitter::Jitter(float value, float fraction) {
  if (fraction <= 0) return value;
  std::uniform_real_distribution<float> d(-fraction, fraction);
  return value * (1 + d(random_));
}

void ParticleEmitter::Burst(int count, Vec2 origin) {
  if (count <= 0) return;
  if (settings_.burstDuration <= 0 || count == 1) {
    for (int i = 0; i < count; ++i) Spawn(origin);
    return;
  }
  // The first leaves now, the rest evenly over the burst's duration.
  Spawn(origin);
  waiting_ += count - 1;
  // The first is already out, so 5 particles over 2 s come 0.5 s apart, the last at 2 s. A count
  // of 1 would divide by zero and is handled above.
  spawnInterval_ = settings_.burstDuration / float(count - 1);
  spawnClock_ = 0;
  spawnOrigin_ = origin;
}

void ParticleEmitter::Clear() {
  particles_.clear();
  waiting_ = 0;
}

void ParticleEmitter::Spawn(Vec2 origin) {
  Particle p;
  std::uniform_real_distribution<float> unit(0, 1);
  if (settings_.spawnRadius > 0) {
    float a = unit(random_) * 2 * kPi;
    // The root fills the disc evenly: a draw of 0.25 gives half the radius, which encloses a
    // quarter of the area.
    float r = settings_.spawnRadius * std::sqrt(unit(random_));
    origin += Vec2{std::cos(a) * r, std::sin(a) * r};
  }
  float base = std::atan2(settings_.direction.y, settings_.direction.x);
  float half = settings_.spreadDegrees * kPi / 360.f;
  float angle = base + (unit(random_) * 2 - 1) * half;
  float speed = Jitter(settings_.speed, settings_.speedJitter);
  p.position = origin;
  p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
  // The floors here and below keep the divisors in Update above zero.
  p.lifetime = std::max(0.01f, Jitter(settings_.lifetime, settings_.lifetimeJitter));
  p.homingTime = std::max(0.05f, Jitter(settings_.homingTime, settings_.homingJitter));
  p.size = settings_.startSize;
  p.colour = settings_.startColour.WithAlpha(settings_.startColour.a * settings_.startAlpha);
  particles_.push_back(p);
}

void ParticleEmitter::Update(float dt) {
  if (!(dt > 0)) return;
  if (waiting_ > 0) {
    spawnClock_ += dt;
    while (waiting_ > 0 && spawnClock_ >= spawnInterval_) {
      spawnClock_ -= spawnInterval_;
      --waiting_;
      Spawn(spawnOrigin_);
    }
  }
  const ParticleSettings& s = settings_;
  int arrived = 0;
  for (auto& p : particles_) {
    p.age += dt;
    bool startsHoming = s.hasTarget && !p.homing && p.age >= s.homingDelay;
    if (startsHoming) {
      p.homing = true;
      p.homingFrom = p.position;
      // The curve leaves in the direction the particle was flying, then bends to the target.
      p.homingControl = p.position + p.velocity * (p.homingTime * 0.35f);
    }
    float life;
    if (p.homing) {
      // Only the part of this frame after the delay counts towards the flight.
      p.homingAge = startsHoming ? p.age - s.homingDelay : p.homingAge + dt;
      float u = std::min(1.f, p.homingAge / p.homingTime);
      float e = u * u;  // speeds up into the target
      Vec2 a = Lerp(p.homingFrom, p.homingControl, e);
      Vec2 b = Lerp(p.homingControl, s.target, e);
      // A quadratic curve: at u = 0.5, e is 0.25 and the target weighs only 0.0625. The target is
      // read in each Update, so a moved one is still met.
      p.position = Lerp(a, b, e);
      life = (s.homingDelay + p.homingAge) / (s.homingDelay + p.homingTime);
    } else {
      p.velocity += s.gravity * dt;
      p.position += p.velocity * dt;
      // With a target, life is measured against delay plus homing time, as in the homing branch,
      // so size and colour do not jump when homing starts.
      life = s.hasTarget ? p.age / (s.homingDelay + p.homingTime) : p.age / p.lifetime;
    }
    life = std::clamp(life, 0.f, 1.f);
    p.size = Lerp(s.startSize, s.endSize, life);
    Color c = Lerp(s.startColour, s.endColour, life);
    p.colour = c.WithAlpha(c.a * Lerp(s.startAlpha, s.endAlpha, life));
  }
  // remove_if calls this once per particle, so the arrivals are counted right.
  auto gone = [&](const Particle& p) {
    if (p.homing) {
      if (p.homingAge >= p.homingTime) {
        ++arrived;
        return true;
      }
      return false;
    }
    return !s.hasTarget && p.age >= p.lifetime;
  };
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(), gone), particles_.end());
  // Reported after the list is consistent, so a callback may burst, clear or even
  // destroy the emitter (the callback is copied first).
  if (arrived > 0 && onArrive) {
    auto callback = onArrive;
    for (int i = 0; i < arrived; ++i) callback();
  }
}

}  // namespace engine
