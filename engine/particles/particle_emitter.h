#pragma once
// Particles for collect effects and bursts: a burst of N, each with a lifetime,
// a start velocity spread around a direction, gravity, colour, alpha and size over
// its life, and optionally a target it flies to; each arrival is reported so the
// effect's owner can count its budget down.

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct ParticleSettings {
  float lifetime = 1.0f;        // seconds (free particles die then)
  float lifetimeJitter = 0.2f;  // +- fraction of the lifetime
  Vec2 direction{0, 1};         // mean start direction (y up)
  float spreadDegrees = 180;    // start directions within +- half of this
  float speed = 600;            // units per second
  float speedJitter = 0.3f;     // +- fraction of the speed
  Vec2 gravity{0, -900};        // units per second squared
  float startSize = 48, endSize = 24;
  Color startColour = Color::White();
  Color endColour = Color::White();
  float startAlpha = 1, endAlpha = 0;
  float spawnRadius = 0;    // particles start within this distance of the origin
  float burstDuration = 0;  // 0: all at once; else spread evenly over these seconds
  // Flying to a target: after `homingDelay` seconds a particle leaves its free flight
  // and reaches the target `homingTime` seconds later.
  bool hasTarget = false;
  Vec2 target;
  float homingDelay = 0.3f;
  float homingTime = 0.7f;
  float homingJitter = 0.3f;  // +- fraction of the homing time, so arrivals spread out
};

struct Particle {
  Vec2 position;
  Vec2 velocity;
  float age = 0;
  float lifetime = 1;
  float size = 0;
  Color colour;  // alpha included
  // Homing.
  bool homing = false;
  float homingAge = 0, homingTime = 0;
  Vec2 homingFrom, homingControl;
};

class ParticleEmitter {
 public:
  explicit ParticleEmitter(ParticleSettings settings = {}, std::uint32_t seed = 1);

  ParticleSettings& settings() { return settings_; }
  const ParticleSettings& settings() const { return settings_; }

  // Emits `count` particles at `origin` (spread over burstDuration when set).
  void Burst(int count, Vec2 origin);
  void Update(float dt);
  void Clear();

  const std::vector<Particle>& particles() const { return particles_; }
  int alive() const { return int(particles_.size()); }
  int waiting() const { return waiting_; }  // still to be emitted by a spread burst
  bool finished() const { return particles_.empty() && waiting_ == 0; }

  // Called once for each particle that reaches the target, after it is removed.
  std::function<void()> onArrive;

 private:
  void Spawn(Vec2 origin);
  float Jitter(float value, float fraction);

  ParticleSettings settings_;
  std::mt19937 random_;
  std::vector<Particle> particles_;
  int waiting_ = 0;
  float spawnClock_ = 0;
  float spawnInterval_ = 0;
  Vec2 spawnOrigin_;
};

}  // namespace engine
