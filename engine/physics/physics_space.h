#pragma once
// A Box2D world stepped at a fixed rate. Positions and sizes are in design units
// (y up, like the engine's world space); one conversion, kUnitsPerMetre, maps them
// to Box2D's metres. Trigger areas report each object that enters them once per
// entry, with its name and tag, after the step that found it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"

class b2World;
class b2Body;

namespace engine {

// Design units per Box2D metre. A 1920-unit screen is then 19.2 m tall, well inside
// the sizes Box2D handles best.
inline constexpr float kUnitsPerMetre = 100.f;
inline constexpr float ToMetres(float units) {
  return units / kUnitsPerMetre;
}
inline constexpr float ToUnits(float metres) {
  return metres * kUnitsPerMetre;
}
inline constexpr Vec2 ToMetres(Vec2 units) {
  return units / kUnitsPerMetre;
}
inline constexpr Vec2 ToUnits(Vec2 metres) {
  return metres * kUnitsPerMetre;
}

enum class BodyType : std::uint8_t { Static, Kinematic, Dynamic };
enum class ShapeKind : std::uint8_t { Box, Circle };

struct BodySettings {
  BodyType type = BodyType::Dynamic;
  ShapeKind shape = ShapeKind::Box;
  Vec2 position;        // centre, design units
  float angle = 0;      // degrees, counter-clockwise
  Vec2 size{100, 100};  // box width and height; a circle's diameter is size.x
  Vec2 offset;          // shape centre from the body's position
  float gravityScale = 1;
  float density = 1;
  float friction = 0.3f;
  float restitution = 0;
  float linearDamping = 0;
  bool fixedRotation = false;
  bool trigger = false;  // reports overlaps instead of colliding
  std::string name;
  std::string tag;
};

using BodyId = std::uint32_t;  // 0 is never a body

struct TriggerEvent {
  BodyId self = 0;  // the body whose contact area was entered or left
  BodyId other = 0;
  std::string otherName;
  std::string otherTag;
  bool entered = true;  // false: the other object left
};

class PhysicsSpace {
 public:
  // Gravity in design units per second squared (y up).
  explicit PhysicsSpace(Vec2 gravity = {0, -981.f}, float stepSeconds = 1.f / 60.f);
  ~PhysicsSpace();
  PhysicsSpace(const PhysicsSpace&) = delete;
  PhysicsSpace& operator=(const PhysicsSpace&) = delete;

  BodyId Create(const BodySettings& settings);
  // Safe at any time, also from inside a trigger callback.
  void Destroy(BodyId id);
  bool Exists(BodyId id) const;

  Vec2 Position(BodyId id) const;
  float Angle(BodyId id) const;
  Vec2 Velocity(BodyId id) const;
  void SetTransform(BodyId id, Vec2 position, float degrees);
  void SetVelocity(BodyId id, Vec2 unitsPerSecond);
  void SetGravityScale(BodyId id, float scale);
  float GravityScale(BodyId id) const;
  void SetEnabled(BodyId id, bool enabled);
  // Force in design units·kg/s², applied over the next fixed step.
  void AddForce(BodyId id, Vec2 force);
  // Change of momentum at once (design units·kg/s).
  void AddImpulse(BodyId id, Vec2 impulse);
  float Mass(BodyId id) const;
  const std::string& Name(BodyId id) const;
  const std::string& Tag(BodyId id) const;

  // Runs as many fixed steps as `dt` covers (at most a few, so a stall does not
  // snowball), then reports what entered and left trigger areas during them.
  void Advance(float dt);
  int stepsTaken() const { return steps_; }
  // Fraction of a fixed step not yet simulated.
  float leftover() const { return accumulator_; }

  std::function<void(const TriggerEvent&)> onTrigger;

 private:
  class Listener;
  struct BodyRecord {
    b2Body* body = nullptr;
    std::string name, tag;
    bool trigger = false;
  };
  void ContactChanged(BodyId a, BodyId b, bool aSensor, bool bSensor, bool begin);
  const BodyRecord* Find(BodyId id) const;

  std::unique_ptr<b2World> world_;
  std::unique_ptr<Listener> listener_;
  std::unordered_map<BodyId, BodyRecord> bodies_;
  // Overlapping fixture pairs per (area, other): an object made of several parts
  // enters once.
  std::unordered_map<std::uint64_t, int> overlaps_;
  std::vector<TriggerEvent> pending_;
  BodyId next_ = 1;
  float step_;
  float accumulator_ = 0;
  int steps_ = 0;
  bool stepping_ = false;
  std::vector<BodyId> destroyLater_;
};

}  // namespace engine
