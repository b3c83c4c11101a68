#pragma once
// The media part of the demo screen: a collect burst of coins flying into the
// counter every few seconds, and a ball that drops into a basket (a trigger area),
// counted on a Persian line, then is put back on top to fall again.
#include "engine/core/component.h"
#include "engine/sequence/sequence.h"

namespace engine {

class ParticleEffect;
class RtlText;
class Body2D;
class Trigger2D;

class MediaDemo : public Behaviour {
 public:
  int arrivals() const { return arrivals_; }
  int entries() const { return entries_; }

  void Bind(Binder& b) override;
  void Awake() override;
  void Start() override;

 private:
  Sequence Bursts();
  Sequence Drops();
  ParticleEffect* coins_ = nullptr;
  RtlText* coinText_ = nullptr;
  RtlText* basketText_ = nullptr;
  Body2D* ball_ = nullptr;
  Trigger2D* basket_ = nullptr;
  Vec2 ballStart_;
  int coinCount_ = 120;
  int arrivals_ = 0;
  int entries_ = 0;
};

}  // namespace engine
