#pragma once
// The engine's demo screen: a button that counts taps, a logo that a timed
// sequence spins every few seconds, and a glow that pulses with a ping-pong tween.
#include "engine/core/component.h"
#include "engine/sequence/sequence.h"

namespace engine {

class Button;
class Text;
class ComponentRegistry;

class EngineDemo : public Behaviour {
 public:
  int taps() const { return taps_; }
  int spins() const { return spins_; }

  void Bind(Binder& b) override;
  void Awake() override;
  void Start() override;

 private:
  Sequence Spin();
  Button* btnTap_ = nullptr;
  Text* txtCount_ = nullptr;
  Node* logo_ = nullptr;
  Node* glow_ = nullptr;
  int taps_ = 0;
  int spins_ = 0;
};

void RegisterDemoBehaviours(ComponentRegistry& registry);

}  // namespace engine
