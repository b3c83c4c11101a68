#pragma once
// Tweens: a property of a node (or a plain value) driven from its current value
// to a target over time along an easing curve.
//
//   world.tweens().Move(panel, {0, -200}, 0.4f).SetEase(Ease::OutBack).OnComplete([] { ... });
//   world.tweens().Value(owner, 0, 100, 1.0f, [&](float v) { counter = v; });
//   world.tweens().Cancel(panel);
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/math.h"
#include "engine/tween/easing.h"

namespace engine {

class Node;
class World;
class TweenManager;
class Component;

enum class TweenProperty { Move, MoveLocal, Scale, Rotate, Fade, Size, Colour, Fill, Value };
enum class LoopType { Restart, PingPong };

using TweenId = uint64_t;

class TweenHandle {
 public:
  TweenHandle() = default;
  TweenHandle(TweenManager* m, TweenId id) : manager_(m), id_(id) {}
  TweenHandle& SetEase(Ease ease);
  TweenHandle& SetDelay(float seconds);
  // Plays `count` times in all (-1: for ever); ping-pong plays every second one backwards.
  TweenHandle& SetLoops(int count, LoopType type = LoopType::Restart);
  TweenHandle& SetPingPong(int count = -1) { return SetLoops(count, LoopType::PingPong); }
  // Starts from this value instead of the current one (x for one-value tweens).
  TweenHandle& From(float x, float y = 0, float z = 0, float w = 0);
  // Called every step with the eased progress (0..1; back and elastic overshoot).
  TweenHandle& OnUpdate(std::function<void(float)> fn);
  TweenHandle& OnComplete(std::function<void()> fn);
  void Cancel();
  bool IsActive() const;
  TweenId id() const { return id_; }

 private:
  TweenManager* manager_ = nullptr;
  TweenId id_ = 0;
};

class TweenManager {
 public:
  explicit TweenManager(World& world) : world_(world) {}
  TweenHandle Move(Node* target, Vec2 to, float duration);       // anchored position
  TweenHandle MoveLocal(Node* target, Vec2 to, float duration);  // pivot in parent space
  TweenHandle Scale(Node* target, Vec2 to, float duration);
  TweenHandle Rotate(Node* target, float toDegrees, float duration);
  // Canvas group alpha when the node has one, else the alpha of its Image/Text.
  TweenHandle Fade(Node* target, float toAlpha, float duration);
  TweenHandle Size(Node* target, Vec2 to, float duration);     // size delta
  TweenHandle Colour(Node* target, Color to, float duration);  // Image/Text tint
  TweenHandle Fill(Node* target, float to, float duration);    // Image fill amount
  // A plain value; `owner` (may be null) ends it when destroyed.
  TweenHandle Value(Node* owner, float from, float to, float duration, std::function<void(float)> onValue);

  void Cancel(Node* target);
  void Cancel(TweenId id);
  void CancelAll();
  void CancelOwnedBy(const std::unordered_set<uint64_t>& nodeIds);
  bool IsTweening(const Node* target) const;
  size_t activeCount() const;

  void Tick(float dt);

 private:
  friend class TweenHandle;
  struct Tween {
    TweenId id = 0;
    uint64_t nodeId = 0;
    Node* node = nullptr;
    TweenProperty property = TweenProperty::Value;
    float from[4] = {0, 0, 0, 0}, to[4] = {0, 0, 0, 0};
    bool hasFrom = false, started = false, dead = false;
    float duration = 0, delay = 0, elapsed = 0;
    Ease ease = Ease::Linear;
    int loops = 1;
    int played = 0;
    LoopType loopType = LoopType::Restart;
    std::function<void(float)> onUpdate, onValue;
    std::function<void()> onComplete;
  };
  TweenHandle Add(Node* target, TweenProperty p, const float* to, float duration);
  Tween* Get(TweenId id);
  void ReadCurrent(Tween& t);
  void Apply(Tween& t, float k);
  void Sweep();

  World& world_;
  std::vector<std::unique_ptr<Tween>> tweens_;
  std::unordered_map<TweenId, Tween*> byId_;
  TweenId nextId_ = 1;
  int ticking_ = 0;
  std::vector<Component*> scratch_;
};

}  // namespace engine
