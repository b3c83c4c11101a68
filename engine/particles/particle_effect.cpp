/*
 * Runs bursts of particles on a node: Play fills an emitter, Update advances it and Draw turns its
 * particles into draw commands. The public settings are copied into the emitter on each Play,
 * while Update passes on only the target's position, so other changes wait for the next Play.
 * Arrivals come back through a callback that keeps count of the particles still flying.
 */
#include "engine/particles/particle_effect.h"

#include <nlohmann/json.hpp>

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/render/draw_context.h"

namespace engine {

ParticleEffect::ParticleEffect() {
  wantsUpdate_ = true;
}

void ParticleEffect::Load(const nlohmann::json& j, LoadContext& ctx) {
  ParticleSettings& s = settings;
  burstCount = ctx.Int(j, "count", burstCount);
  if (burstCount < 0) ctx.FailAt("count", "must not be negative");
  s.lifetime = ctx.Float(j, "lifetime", s.lifetime);
  if (s.lifetime <= 0) ctx.FailAt("lifetime", "must be above 0");
  s.lifetimeJitter = ctx.Float(j, "lifetimeJitter", s.lifetimeJitter);
  s.direction = ctx.Vector(j, "direction", s.direction);
  s.spreadDegrees = ctx.Float(j, "spread", s.spreadDegrees);
  s.speed = ctx.Float(j, "speed", s.speed);
  s.speedJitter = ctx.Float(j, "speedJitter", s.speedJitter);
  s.gravity = ctx.Vector(j, "gravity", s.gravity);
  s.startSize = ctx.Float(j, "startSize", s.startSize);
  s.endSize = ctx.Float(j, "endSize", s.endSize);
  s.startColour = ctx.Colour(j, "startColor", s.startColour);
  s.endColour = ctx.Colour(j, "endColor", s.endColour);
  s.startAlpha = ctx.Float(j, "startAlpha", s.startAlpha);
  s.endAlpha = ctx.Float(j, "endAlpha", s.endAlpha);
  s.spawnRadius = ctx.Float(j, "spawnRadius", s.spawnRadius);
  s.burstDuration = ctx.Float(j, "burstDuration", s.burstDuration);
  s.homingDelay = ctx.Float(j, "homingDelay", s.homingDelay);
  s.homingTime = ctx.Float(j, "homingTime", s.homingTime);
  if (s.homingTime <= 0) ctx.FailAt("homingTime", "must be above 0");
  s.homingJitter = ctx.Float(j, "homingJitter", s.homingJitter);
  if (j.contains("picture")) picture = ctx.ResourcePath(j, "picture");
  playOnAwake = ctx.Bool(j, "playOnAwake", playOnAwake);
  targetPath = ctx.String(j, "target", targetPath);
  // A negative seed wraps round: -1 becomes 4294967295.
  seed = std::uint32_t(ctx.Int(j, "seed", int(seed)));
}

void ParticleEffect::Awake() {
  if (playOnAwake) Play();
}

bool ParticleEffect::UpdateTarget() {
  Node* t = target.Get();
  if (!t && !targetPath.empty() && node()) {
    // A sibling's name first (prefabs stay self-contained), then a path from the screen.
    if (Node* parent = node()->parent()) t = parent->Find(targetPath);
    if (!t && world()) t = world()->Find(targetPath);
    // The node found is remembered in target, so the search by name is repeated only while target
    // gives nothing.
    if (t) target = t;
  }
  if (!t || !node()) return false;
  // Particles live in this node's space; the target may move, so follow it.
  settings.target = node()->WorldToLocal(t->LocalToWorld(t->LocalRect().Center()));
  return true;
}

// A negative count means burstCount, and zero starts nothing. Overlapping bursts share one
// counter: two plays of 30 towards a target, with none arrived yet, make 60, and onArrive reports
// 0 only when both are used up.
void ParticleEffect::Play(int count) {
  if (!emitter_) emitter_ = std::make_unique<ParticleEmitter>(settings, seed);
  settings.hasTarget = UpdateTarget();
  emitter_->settings() = settings;
  int n = count < 0 ? burstCount : count;
  if (n <= 0) return;
  if (settings.hasTarget) flying_ += n;
  emitter_->onArrive = [this] {
    flying_ = std::max(0, flying_ - 1);
    if (onArrive) {
      // Called through a copy, so a callback that replaces or clears onArrive does not destroy the
      // function while it is running.
      auto call = onArrive;
      call(flying_);
    }
  };
  emitter_->Burst(n, {0, 0});
}

void ParticleEffect::Stop() {
  if (emitter_) emitter_->Clear();
  flying_ = 0;
}

void ParticleEffect::Update(float dt) {
  if (!emitter_ || emitter_->finished()) return;
  // If the target can't be found any more, UpdateTarget returns false and the emitter keeps flying
  // to the last known position.
  if (settings.hasTarget && UpdateTarget()) emitter_->settings().target = settings.target;
  emitter_->Update(dt);
}

void ParticleEffect::Draw(DrawContext& ctx) const {
  if (!emitter_) return;
  for (const Particle& p : emitter_->particles()) {
    // The position is the particle's centre: size 10 at (50, 20) gives a square with its corner at
    // (45, 15).
    float half = p.size / 2;
    DrawCommand& c = ctx.Add(picture.empty() ? DrawKind::SolidRect : DrawKind::Picture,
                             {p.position.x - half, p.position.y - half, p.size, p.size});
    c.picture = picture;
    c.color = p.colour.WithAlpha(p.colour.a * ctx.alpha);
  }
}

}  // namespace engine
