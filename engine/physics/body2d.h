#pragma once
// 2D physics on nodes. A `Body2D` gives its node a Box2D body (falling, pushed by
// forces, colliding); a `Trigger2D` is an area that reports what enters and leaves
// it, with the other object's node, name and tag. Bodies live in the world's
// `PhysicsWorld`, stepped in the frame's physics phase at a fixed rate.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/core/component.h"
#include "engine/core/node.h"
#include "engine/physics/physics_space.h"

namespace engine {

class World;
class Body2D;

struct TriggerContact {
  Node* other = nullptr;  // null when the other body has no node any more
  std::string otherName;
  std::string otherTag;
};

class PhysicsWorld {
 public:
  explicit PhysicsWorld(World& world);
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  PhysicsSpace& space() { return state_->space; }
  // Shared with the bodies, so a body outliving the world's physics is harmless.
  struct State {
    PhysicsSpace space;
    std::unordered_map<BodyId, Body2D*> bodies;
  };
  std::weak_ptr<State> state() const { return state_; }
  void Step(float dt);

 private:
  World& world_;
  std::shared_ptr<State> state_;
  int hook_ = 0;
};

class Body2D : public Component {
 public:
  BodySettings settings;  // size 0: the node's size
  Vec2 startVelocity;

  // Contacts with trigger areas this body entered or left.
  std::function<void(const TriggerContact&)> onTriggerEnter, onTriggerExit;

  BodyId id() const { return id_; }
  bool hasBody() const { return id_ != 0 && !state_.expired(); }
  void AddForce(Vec2 force);
  void AddImpulse(Vec2 impulse);
  void SetVelocity(Vec2 velocity);
  Vec2 velocity() const;
  void SetGravityScale(float scale);
  float gravityScale() const;
  // A new contact area (size 0: the node's size, as at the start); an existing body is
  // made again in place, keeping its velocity.
  void SetSize(Vec2 size);

  void Load(const nlohmann::json& j, LoadContext& ctx) override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // Called by PhysicsWorld around each step.
  void BeforeStep();
  void AfterStep();

 protected:
  PhysicsSpace* Space() const;
  std::weak_ptr<PhysicsWorld::State> state_;
  BodyId id_ = 0;
  Vec2 pivotFromCentre_;  // world offset from the body's centre to the node's pivot
  Vec2 lastWorld_;
};

// An area that reports contacts; static unless told otherwise.
class Trigger2D : public Body2D {
 public:
  Trigger2D();
  std::function<void(const TriggerContact&)> onEnter, onExit;
  void Load(const nlohmann::json& j, LoadContext& ctx) override;
};

}  // namespace engine
