/*
 * Wraps a Box2D world behind numeric ids, in design units and degrees. Advance runs fixed steps,
 * in which the Listener passes sensor contacts to ContactChanged, which counts overlaps and queues
 * events. Only after the steps does Advance carry out deferred destruction and send the events to
 * onTrigger, because Box2D does not allow bodies to be destroyed within a step. Calls that take an
 * id look it up first; an unknown one gives a zero or empty value or does nothing.
 */
#include "engine/physics/physics_space.h"

#include <box2d/box2d.h>

#include <algorithm>

namespace engine {

namespace {

constexpr int kMaxStepsPerAdvance = 5;
constexpr float kDegrees = 180.f / kPi;

// 250 units become 2.5 m. The same scale serves velocities and forces, since seconds and kilograms
// are not converted.
b2Vec2 ToB2(Vec2 units) {
  return {ToMetres(units.x), ToMetres(units.y)};
}
Vec2 FromB2(const b2Vec2& m) {
  return {ToUnits(m.x), ToUnits(m.y)};
}

BodyId IdOf(b2Fixture* f) {
  return BodyId(f->GetBody()->GetUserData().pointer);
}

// The order counts: (1, 2) gives 0x100000002 and (2, 1) gives 0x200000001, so two overlapping
// areas each keep their own count.
std::uint64_t PairKey(BodyId self, BodyId other) {
  return (std::uint64_t(self) << 32) | other;
}

}  // namespace

class PhysicsSpace::Listener : public b2ContactListener {
 public:
  explicit Listener(PhysicsSpace& space) : space_(space) {}
  void BeginContact(b2Contact* c) override { Changed(c, true); }
  void EndContact(b2Contact* c) override { Changed(c, false); }

 private:
  void Changed(b2Contact* c, bool begin) {
    b2Fixture* a = c->GetFixtureA();
    b2Fixture* b = c->GetFixtureB();
    if (!a->IsSensor() && !b->IsSensor()) return;
    space_.ContactChanged(IdOf(a), IdOf(b), a->IsSensor(), b->IsSensor(), begin);
  }
  PhysicsSpace& space_;
};

PhysicsSpace::PhysicsSpace(Vec2 gravity, float stepSeconds)
    : world_(std::make_unique<b2World>(ToB2(gravity))),
      listener_(std::make_unique<Listener>(*this)),
      step_(stepSeconds > 0 ? stepSeconds : 1.f / 60.f) {
  world_->SetContactListener(listener_.get());
}

PhysicsSpace::~PhysicsSpace() {
  // Box2D reports the end of every contact while the world is torn down; nobody
  // is listening any more.
  world_->SetContactListener(nullptr);
}

BodyId PhysicsSpace::Create(const BodySettings& settings) {
  b2BodyDef def;
  def.type = settings.type == BodyType::Static      ? b2_staticBody
             : settings.type == BodyType::Kinematic ? b2_kinematicBody
                                                    : b2_dynamicBody;
  def.position = ToB2(settings.position);
  def.angle = settings.angle / kDegrees;
  def.gravityScale = settings.gravityScale;
  def.fixedRotation = settings.fixedRotation;
  def.linearDamping = settings.linearDamping;
  BodyId id = next_++;
  // Lets IdOf get from a fixture in a contact back to the id.
  def.userData.pointer = id;
  b2Body* body = world_->CreateBody(&def);

  b2PolygonShape box;
  b2CircleShape circle;
  b2FixtureDef fixture;
  if (settings.shape == ShapeKind::Circle) {
    // 0.005 m is half a unit, so a size of 0 still gives a circle one unit across.
    circle.m_radius = std::max(ToMetres(settings.size.x) / 2, 0.005f);
    circle.m_p = ToB2(settings.offset);
    fixture.shape = &circle;
  } else {
    box.SetAsBox(std::max(ToMetres(settings.size.x) / 2, 0.005f),
                 std::max(ToMetres(settings.size.y) / 2, 0.005f), ToB2(settings.offset), 0);
    fixture.shape = &box;
  }
  fixture.density = settings.density;
  fixture.friction = settings.friction;
  fixture.restitution = settings.restitution;
  fixture.isSensor = settings.trigger;
  body->CreateFixture(&fixture);
  bodies_.emplace(id, BodyRecord{body, settings.name, settings.tag, settings.trigger});
  return id;
}

const PhysicsSpace::BodyRecord* PhysicsSpace::Find(BodyId id) const {
  auto it = bodies_.find(id);
  return it == bodies_.end() ? nullptr : &it->second;
}

bool PhysicsSpace::Exists(BodyId id) const {
  return Find(id) != nullptr;
}

void PhysicsSpace::Destroy(BodyId id) {
  auto it = bodies_.find(id);
  if (it == bodies_.end()) return;
  // Advance calls this again once the steps are over. An id queued twice is not found the second
  // time and is skipped.
  if (stepping_) {
    destroyLater_.push_back(id);
    return;
  }
  b2Body* body = it->second.body;
  bodies_.erase(it);  // its contacts ending now are not reported: it is gone, not gone out
  world_->DestroyBody(body);
  // Both halves of the key are compared, as the body may be the area or the thing inside it.
  for (auto o = overlaps_.begin(); o != overlaps_.end();) {
    if (BodyId(o->first >> 32) == id || BodyId(o->first & 0xffffffffu) == id)
      o = overlaps_.erase(o);
    else
      ++o;
  }
}

void PhysicsSpace::ContactChanged(BodyId a, BodyId b, bool aSensor, bool bSensor, bool begin) {
  const BodyRecord* ra = Find(a);
  const BodyRecord* rb = Find(b);
  // Destroy removes the record before DestroyBody ends the contacts, so those ends stop here.
  if (!ra || !rb || a == b) return;
  auto report = [&](BodyId self, BodyId other, const BodyRecord& otherRec) {
    int& count = overlaps_[PairKey(self, other)];
    if (begin) {
      // Only a count going from 0 to 1 is an entry, and only 1 to 0 an exit; 1 to 2 reports
      // nothing.
      if (count++ == 0) pending_.push_back(TriggerEvent{self, other, otherRec.name, otherRec.tag, true});
    } else if (count > 0) {
      if (--count == 0) {
        overlaps_.erase(PairKey(self, other));
        pending_.push_back(TriggerEvent{self, other, otherRec.name, otherRec.tag, false});
      }
    }
  };
  if (aSensor) report(a, b, *rb);
  if (bSensor) report(b, a, *ra);
}

void PhysicsSpace::Advance(float dt) {
  // Written this way round so that NaN is turned away too.
  if (!(dt > 0)) return;
  accumulator_ += dt;
  int steps = 0;
  stepping_ = true;
  // With steps of 1/60 s, a dt of 0.2 is worth about 12: 5 run and the rest is dropped below. A dt
  // of 0.02 runs one and carries about 0.0033 s over.
  while (accumulator_ >= step_ && steps < kMaxStepsPerAdvance) {
    world_->Step(step_, 8, 3);
    accumulator_ -= step_;
    ++steps;
    ++steps_;
  }
  stepping_ = false;
  if (accumulator_ >= step_) accumulator_ = 0;  // fell behind: drop the backlog
  // Has to come after stepping_ is false, or Destroy would append to the very list being read.
  for (BodyId id : destroyLater_) Destroy(id);
  destroyLater_.clear();

  std::vector<TriggerEvent> events;
  // Swapped out first, as a callback may queue new events while this list is read; those wait for
  // the next Advance.
  events.swap(pending_);
  for (const auto& e : events) {
    // A callback may destroy either body; later reports about it are stale.
    if (!Exists(e.self) || !Exists(e.other)) continue;
    if (onTrigger) onTrigger(e);
  }
}

Vec2 PhysicsSpace::Position(BodyId id) const {
  const BodyRecord* r = Find(id);
  return r ? FromB2(r->body->GetPosition()) : Vec2{};
}

float PhysicsSpace::Angle(BodyId id) const {
  const BodyRecord* r = Find(id);
  return r ? r->body->GetAngle() * kDegrees : 0.f;
}

Vec2 PhysicsSpace::Velocity(BodyId id) const {
  const BodyRecord* r = Find(id);
  return r ? FromB2(r->body->GetLinearVelocity()) : Vec2{};
}

void PhysicsSpace::SetTransform(BodyId id, Vec2 position, float degrees) {
  if (const BodyRecord* r = Find(id)) {
    r->body->SetTransform(ToB2(position), degrees / kDegrees);
    r->body->SetAwake(true);  // a sleeping body would keep its old contacts
  }
}

void PhysicsSpace::SetVelocity(BodyId id, Vec2 v) {
  if (const BodyRecord* r = Find(id)) r->body->SetLinearVelocity(ToB2(v));
}

void PhysicsSpace::SetGravityScale(BodyId id, float scale) {
  if (const BodyRecord* r = Find(id)) {
    r->body->SetGravityScale(scale);
    // A sleeping body is not moved by gravity, so it must wake to feel the new scale.
    r->body->SetAwake(true);
  }
}

float PhysicsSpace::GravityScale(BodyId id) const {
  const BodyRecord* r = Find(id);
  return r ? r->body->GetGravityScale() : 0.f;
}

void PhysicsSpace::SetEnabled(BodyId id, bool enabled) {
  // Disabling ends the body's contacts in Box2D, which queues exit events for the next Advance.
  if (const BodyRecord* r = Find(id)) r->body->SetEnabled(enabled);
}

void PhysicsSpace::AddForce(BodyId id, Vec2 force) {
  // The last argument wakes a sleeping body, which would otherwise ignore the force.
  if (const BodyRecord* r = Find(id)) r->body->ApplyForceToCenter(ToB2(force), true);
}

void PhysicsSpace::AddImpulse(BodyId id, Vec2 impulse) {
  if (const BodyRecord* r = Find(id)) r->body->ApplyLinearImpulseToCenter(ToB2(impulse), true);
}

float PhysicsSpace::Mass(BodyId id) const {
  const BodyRecord* r = Find(id);
  return r ? r->body->GetMass() : 0.f;
}

const std::string& PhysicsSpace::Name(BodyId id) const {
  // Static, so that an unknown id can return a reference that stays valid. A known body's
  // reference lasts until Destroy removes its record.
  static const std::string none;
  const BodyRecord* r = Find(id);
  return r ? r->name : none;
}

const std::string& PhysicsSpace::Tag(BodyId id) const {
  static const std::string none;
  const BodyRecord* r = Find(id);
  return r ? r->tag : none;
}

}  // namespace engine
