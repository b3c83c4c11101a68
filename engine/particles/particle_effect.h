#pragma once
// A particle effect on a node: bursts of particles drawn as pictures (or plain
// squares), optionally flying to a target node; each arrival is reported with the
// number still on the way, so a collect effect can count its budget down.
#include <functional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/node.h"
#include "engine/particles/particle_emitter.h"

namespace engine {

class ParticleEffect : public Component {
 public:
  ParticleEffect();

  ParticleSettings settings;
  int burstCount = 30;
  std::string picture;  // resource path; empty: squares
  bool playOnAwake = false;
  std::string targetPath;  // node the particles fly to: a sibling's name or a path from the screen
  NodeRef target;          // set by code instead of targetPath
  std::uint32_t seed = 1;

  // Each particle that reaches the target; `left` is how many of the burst are
  // still flying (0 for the last one).
  std::function<void(int left)> onArrive;

  void Play(int count = -1);
  void Stop();
  bool isPlaying() const { return emitter_ && !emitter_->finished(); }
  int alive() const { return emitter_ ? emitter_->alive() : 0; }
  const ParticleEmitter* emitter() const { return emitter_.get(); }

  void Load(const nlohmann::json& j, LoadContext& ctx) override;
  void Awake() override;
  void Update(float dt) override;
  void Draw(DrawContext& ctx) const override;

 private:
  bool UpdateTarget();
  std::unique_ptr<ParticleEmitter> emitter_;
  int flying_ = 0;
};

}  // namespace engine
