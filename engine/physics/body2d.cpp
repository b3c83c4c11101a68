/*
 * Ties nodes to simulated bodies. OnEnable creates a body from the node's place and size and maps
 * its id to the component. Each Step first passes on moves made to the nodes, then advances the
 * simulation, which calls back on trigger contacts, and last writes the results to the nodes. Map
 * and space sit in a State that components hold weakly, so their calls do nothing or use stored
 * values once it is gone.
 */
#include "engine/physics/body2d.h"

#include <nlohmann/json.hpp>

#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace engine {

PhysicsWorld::PhysicsWorld(World& world) : world_(world), state_(std::make_shared<State>()) {
  hook_ = world_.AddFrameHook(FramePhase::Physics, [this](World&, float dt) { Step(dt); });
  // Held weakly: the space inside State owns this callback, so a shared pointer here would keep
  // State alive through itself.
  std::weak_ptr<State> weak = state_;
  state_->space.onTrigger = [weak](const TriggerEvent& e) {
    auto state = weak.lock();
    if (!state) return;
    auto find = [&](BodyId id) -> Body2D* {
      auto it = state->bodies.find(id);
      return it == state->bodies.end() ? nullptr : it->second;
    };
    Body2D* area = find(e.self);
    // A plain Body2D with settings.trigger set has no onEnter, so then only the other side is
    // told.
    Body2D* other = find(e.other);
    // Both sides hear of it: the area of what came in, the body of the area it entered.
    if (auto* trigger = dynamic_cast<Trigger2D*>(area)) {
      TriggerContact c{other ? other->node() : nullptr, e.otherName, e.otherTag};
      auto& fn = e.entered ? trigger->onEnter : trigger->onExit;
      if (fn) {
        // Called through a copy, as the callback may replace itself or destroy the component that
        // holds it.
        auto call = fn;
        call(c);
      }
    }
    // The area may have gone in the callback; look the other side up again.
    other = find(e.other);
    area = find(e.self);
    if (other) {
      TriggerContact c{area ? area->node() : nullptr,
                       state->space.Exists(e.self) ? state->space.Name(e.self) : "",
                       state->space.Exists(e.self) ? state->space.Tag(e.self) : ""};
      auto& fn = e.entered ? other->onTriggerEnter : other->onTriggerExit;
      if (fn) {
        auto call = fn;
        call(c);
      }
    }
  };
}

PhysicsWorld::~PhysicsWorld() {
  world_.RemoveFrameHook(hook_);
  state_->space.onTrigger = nullptr;
}

void PhysicsWorld::Step(float dt) {
  auto keep = state_;
  std::vector<Body2D*> bodies;
  bodies.reserve(state_->bodies.size());
  for (auto& [id, b] : state_->bodies) bodies.push_back(b);
  for (Body2D* b : bodies) b->BeforeStep();
  state_->space.Advance(dt);
  bodies.clear();
  // Callbacks during Advance may have added or removed bodies, so the earlier pointers cannot be
  // used again.
  for (auto& [id, b] : state_->bodies) bodies.push_back(b);
  for (Body2D* b : bodies)
    if (state_->bodies.count(b->id())) b->AfterStep();
}

PhysicsSpace* Body2D::Space() const {
  auto s = state_.lock();
  return s && id_ ? &s->space : nullptr;
}

void Body2D::AddForce(Vec2 f) {
  if (auto* s = Space()) s->AddForce(id_, f);
}
void Body2D::AddImpulse(Vec2 i) {
  if (auto* s = Space()) s->AddImpulse(id_, i);
}
// Without a body the velocity is stored for the next OnEnable.
void Body2D::SetVelocity(Vec2 v) {
  if (auto* s = Space())
    s->SetVelocity(id_, v);
  else
    startVelocity = v;
}
Vec2 Body2D::velocity() const {
  auto* s = Space();
  return s ? s->Velocity(id_) : startVelocity;
}
void Body2D::SetGravityScale(float scale) {
  settings.gravityScale = scale;
  if (auto* s = Space()) s->SetGravityScale(id_, scale);
}
float Body2D::gravityScale() const {
  return settings.gravityScale;
}

// The remade body has a new id. Its velocity is handed over through startVelocity, which is then
// put back. Overlaps are kept by id, so an area the body is still in reports it as entering again.
void Body2D::SetSize(Vec2 size) {
  settings.size = size;
  if (!hasBody()) return;
  Vec2 v = velocity();
  OnDisable();
  Vec2 keep = startVelocity;
  startVelocity = v;
  OnEnable();
  startVelocity = keep;
}

namespace {

Vec2 Rotate(Vec2 v, float degrees) {
  float r = degrees * kPi / 180.f, c = std::cos(r), sn = std::sin(r);
  return {v.x * c - v.y * sn, v.x * sn + v.y * c};
}

BodyType ParseBodyType(const std::string& t, LoadContext& ctx) {
  if (t == "dynamic") return BodyType::Dynamic;
  if (t == "static") return BodyType::Static;
  if (t == "kinematic") return BodyType::Kinematic;
  ctx.FailAt("bodyType", "must be dynamic, static or kinematic, not \"" + t + "\"");
}

}  // namespace

void Body2D::Load(const nlohmann::json& j, LoadContext& ctx) {
  if (j.contains("bodyType")) settings.type = ParseBodyType(ctx.String(j, "bodyType"), ctx);
  std::string shape = ctx.String(j, "shape", settings.shape == ShapeKind::Circle ? "circle" : "box");
  if (shape != "box" && shape != "circle") ctx.FailAt("shape", "must be box or circle");
  settings.shape = shape == "circle" ? ShapeKind::Circle : ShapeKind::Box;
  // Falls back to 0 and not to the 100 by 100 of BodySettings, so a missing size means the node's
  // size in OnEnable.
  settings.size = ctx.Vector(j, "size", {0, 0});
  settings.offset = ctx.Vector(j, "offset", settings.offset);
  settings.gravityScale = ctx.Float(j, "gravityScale", settings.gravityScale);
  settings.density = ctx.Float(j, "density", settings.density);
  settings.friction = ctx.Float(j, "friction", settings.friction);
  settings.restitution = ctx.Float(j, "restitution", settings.restitution);
  settings.linearDamping = ctx.Float(j, "linearDamping", settings.linearDamping);
  settings.fixedRotation = ctx.Bool(j, "fixedRotation", settings.fixedRotation);
  settings.trigger = ctx.Bool(j, "trigger", settings.trigger);
  startVelocity = ctx.Vector(j, "velocity", startVelocity);
  if (settings.density <= 0) ctx.FailAt("density", "must be above 0");
}

void Body2D::OnEnable() {
  if (id_ || !world() || !node()) return;
  PhysicsWorld& physics = world()->Service<PhysicsWorld>();
  auto state = physics.state().lock();
  BodySettings s = settings;
  Node* n = node();
  Rect r = n->LocalRect();
  Vec2 centre = n->LocalToWorld(r.Center());
  // One side at 0 or below is enough to take both from the node. A rect 50 wide under a world
  // scale of 2 gives 100.
  if (s.size.x <= 0 || s.size.y <= 0) {
    Vec2 scaleX = n->WorldMatrix().ApplyVector({1, 0}), scaleY = n->WorldMatrix().ApplyVector({0, 1});
    s.size = {r.w * scaleX.Length(), r.h * scaleY.Length()};
  }
  s.position = centre;
  s.angle = n->rect.rotation;
  s.name = n->name();
  s.tag = n->tag();
  id_ = state->space.Create(s);
  state->bodies[id_] = this;
  state_ = state;
  // Kept in the body's own frame, so the pivot turns with the body.
  pivotFromCentre_ = Rotate(n->WorldPosition() - centre, -s.angle);
  lastWorld_ = n->WorldPosition();
  if (startVelocity.x != 0 || startVelocity.y != 0) state->space.SetVelocity(id_, startVelocity);
}

void Body2D::OnDisable() {
  auto state = state_.lock();
  if (state && id_) {
    // Leaves the map first, so no later report finds this component even if the space puts off the
    // destruction.
    state->bodies.erase(id_);
    state->space.Destroy(id_);
  }
  id_ = 0;
  state_.reset();
}

void Body2D::OnDestroy() {
  OnDisable();
}

void Body2D::BeforeStep() {
  auto* s = Space();
  if (!s || !node()) return;
  // The body's centre is the node's pivot minus the stored offset turned by the node's rotation,
  // the reverse of the sum in AfterStep.
  Vec2 now = node()->WorldPosition();
  // Something else moved the node (a tween, game code): the body follows.
  if ((now - lastWorld_).Length() > 1e-3f)
    s->SetTransform(id_, now - Rotate(pivotFromCentre_, node()->rect.rotation), node()->rect.rotation);
  lastWorld_ = now;
}

void Body2D::AfterStep() {
  auto* s = Space();
  if (!s || !node()) return;
  Vec2 now = node()->WorldPosition();
  if ((now - lastWorld_).Length() > 1e-3f) {
    // Moved during the step, from a contact report: that place wins over the simulated one.
    s->SetTransform(id_, now - Rotate(pivotFromCentre_, node()->rect.rotation), node()->rect.rotation);
    lastWorld_ = now;
    return;
  }
  if (settings.type != BodyType::Static) {
    float angle = s->Angle(id_);
    // Only a dynamic body free to rotate turns its node; a kinematic one just moves it.
    if (!settings.fixedRotation && settings.type == BodyType::Dynamic) node()->rect.rotation = angle;
    node()->SetWorldPosition(s->Position(id_) + Rotate(pivotFromCentre_, angle));
  }
  // Read back from the node, so BeforeStep compares with what it really holds.
  lastWorld_ = node()->WorldPosition();
}

Trigger2D::Trigger2D() {
  // Box2D makes contacts only if one of the two bodies is dynamic, so a static area does not
  // notice static or kinematic ones.
  settings.type = BodyType::Static;
  settings.trigger = true;
}

void Trigger2D::Load(const nlohmann::json& j, LoadContext& ctx) {
  Body2D::Load(j, ctx);
  // Set again because the JSON may have said false.
  settings.trigger = true;
}

}  // namespace engine
