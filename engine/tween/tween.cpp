/*
 * Runs time-based changes of node properties and plain values. Add stores a tween under a fresh id
 * and hands back a handle that finds it again by that id, so a handle may outlive its tween. Tick
 * moves each live tween through delay, start value, easing, Apply, callbacks and looping.
 * Cancelling or finishing just sets the dead flag; Sweep later removes dead tweens from both the
 * list and the id map, and must not run while a Tick is walking the list.
 */
#include "engine/tween/tween.h"

#include <algorithm>

#include "engine/core/component.h"
#include "engine/core/node.h"
#include "engine/core/world.h"

namespace engine {
namespace {

// The number of floats Add copies from the caller's array. It must match what the callers pass:
// Rotate hands over the address of a single float, so a count of 2 there would read past it.
int Channels(TweenProperty p) {
  switch (p) {
    case TweenProperty::Move:
    case TweenProperty::MoveLocal:
    case TweenProperty::Scale:
    case TweenProperty::Size:
      return 2;
    case TweenProperty::Colour:
      return 4;
    case TweenProperty::Rotate:
    case TweenProperty::Fade:
    case TweenProperty::Fill:
    case TweenProperty::Value:
      return 1;
  }
  return 1;
}

// The components a fade drives: the node's canvas group when it has one,
// else everything on the node with an alpha.
void FadeTargets(Node* n, std::vector<Component*>& out) {
  // Callers reuse one scratch vector, so results of the previous tween must go first.
  out.clear();
  float probe[4];
  for (auto& c : n->components()) {
    SubtreeEffect e;
    // A component counts as the group only if it both reports a subtree effect and has a readable
    // alpha; the first such one is used alone.
    if (c->GetSubtreeEffect(e) && c->ReadChannel(AnimChannel::Alpha, probe)) {
      out.push_back(c.get());
      return;
    }
  }
  for (auto& c : n->components())
    if (c->ReadChannel(AnimChannel::Alpha, probe)) out.push_back(c.get());
}

}  // namespace

TweenHandle& TweenHandle::SetEase(Ease ease) {
  // The id is looked up on each call, so a setter on a default, finished or cancelled handle does
  // nothing and chaining still works.
  if (auto* t = manager_ ? manager_->Get(id_) : nullptr) t->ease = ease;
  return *this;
}
TweenHandle& TweenHandle::SetDelay(float seconds) {
  if (auto* t = manager_ ? manager_->Get(id_) : nullptr) t->delay = std::max(0.f, seconds);
  return *this;
}
TweenHandle& TweenHandle::SetLoops(int count, LoopType type) {
  if (auto* t = manager_ ? manager_->Get(id_) : nullptr) {
    // Zero would mean no pass at all, so it becomes one; negative counts are kept and mean endless
    // in Tick.
    t->loops = count == 0 ? 1 : count;
    t->loopType = type;
  }
  return *this;
}
TweenHandle& TweenHandle::From(float x, float y, float z, float w) {
  if (auto* t = manager_ ? manager_->Get(id_) : nullptr) {
    t->from[0] = x;
    t->from[1] = y;
    t->from[2] = z;
    t->from[3] = w;
    // Stops Tick from overwriting these values with the current ones on the first step.
    t->hasFrom = true;
  }
  return *this;
}
TweenHandle& TweenHandle::OnUpdate(std::function<void(float)> fn) {
  if (auto* t = manager_ ? manager_->Get(id_) : nullptr) t->onUpdate = std::move(fn);
  return *this;
}
TweenHandle& TweenHandle::OnComplete(std::function<void()> fn) {
  if (auto* t = manager_ ? manager_->Get(id_) : nullptr) t->onComplete = std::move(fn);
  return *this;
}
void TweenHandle::Cancel() {
  if (manager_) manager_->Cancel(id_);
}
bool TweenHandle::IsActive() const {
  return manager_ && manager_->Get(id_) != nullptr;
}

// Makes the tween and registers it in both containers. A null target gives node id 0, which Tick
// takes as "no owner to check". A refused target yields an empty handle with id 0, an id no tween
// has because numbering starts at 1.
TweenHandle TweenManager::Add(Node* target, TweenProperty p, const float* to, float duration) {
  auto t = std::make_unique<Tween>();
  t->id = nextId_++;
  t->node = target;
  t->nodeId = target ? target->id() : 0;
  t->property = p;
  for (int i = 0; i < Channels(p); ++i) t->to[i] = to[i];
  t->duration = std::max(0.f, duration);
  // A target that is already gone gets no tween at all.
  if (target && (target->destroyed() || target->world() != &world_)) return {};
  TweenHandle h(this, t->id);
  // The map can hold raw pointers because each tween has its own heap allocation: growing tweens_
  // moves the unique_ptrs, not the tweens.
  byId_[t->id] = t.get();
  tweens_.push_back(std::move(t));
  return h;
}

TweenHandle TweenManager::Move(Node* n, Vec2 to, float d) {
  float v[2] = {to.x, to.y};
  return n ? Add(n, TweenProperty::Move, v, d) : TweenHandle{};
}
TweenHandle TweenManager::MoveLocal(Node* n, Vec2 to, float d) {
  float v[2] = {to.x, to.y};
  return n ? Add(n, TweenProperty::MoveLocal, v, d) : TweenHandle{};
}
TweenHandle TweenManager::Scale(Node* n, Vec2 to, float d) {
  float v[2] = {to.x, to.y};
  return n ? Add(n, TweenProperty::Scale, v, d) : TweenHandle{};
}
TweenHandle TweenManager::Rotate(Node* n, float to, float d) {
  return n ? Add(n, TweenProperty::Rotate, &to, d) : TweenHandle{};
}
TweenHandle TweenManager::Fade(Node* n, float to, float d) {
  return n ? Add(n, TweenProperty::Fade, &to, d) : TweenHandle{};
}
TweenHandle TweenManager::Size(Node* n, Vec2 to, float d) {
  float v[2] = {to.x, to.y};
  return n ? Add(n, TweenProperty::Size, v, d) : TweenHandle{};
}
TweenHandle TweenManager::Colour(Node* n, Color to, float d) {
  float v[4] = {to.r, to.g, to.b, to.a};
  return n ? Add(n, TweenProperty::Colour, v, d) : TweenHandle{};
}
TweenHandle TweenManager::Fill(Node* n, float to, float d) {
  return n ? Add(n, TweenProperty::Fill, &to, d) : TweenHandle{};
}
TweenHandle TweenManager::Value(Node* owner, float from, float to, float d,
                                std::function<void(float)> onValue) {
  TweenHandle h = Add(owner, TweenProperty::Value, &to, d);
  // Get returns null when Add refused the owner, and the callback is then dropped.
  if (Tween* t = Get(h.id())) {
    t->from[0] = from;
    t->hasFrom = true;
    t->onValue = std::move(onValue);
  }
  return h;
}

// A dead tween counts as absent even before Sweep has removed it, so handles see a cancellation at
// once.
TweenManager::Tween* TweenManager::Get(TweenId id) {
  auto it = byId_.find(id);
  return it == byId_.end() || it->second->dead ? nullptr : it->second;
}

void TweenManager::Cancel(Node* target) {
  if (!target) return;
  // Marks without erasing, since a tween callback may call this while Tick is iterating. The
  // entries go at the end of the next outermost Tick.
  for (auto& t : tweens_)
    if (t->nodeId == target->id()) t->dead = true;
}

void TweenManager::Cancel(TweenId id) {
  if (Tween* t = Get(id)) t->dead = true;
}

void TweenManager::CancelAll() {
  for (auto& t : tweens_) t->dead = true;
  // Outside a Tick nobody is iterating, so the list can be emptied right away; inside one, the end
  // of Tick does it.
  if (!ticking_) Sweep();
}

void TweenManager::CancelOwnedBy(const std::unordered_set<uint64_t>& ids) {
  // Id 0 is skipped, so value tweens without an owner survive whatever the set contains.
  for (auto& t : tweens_)
    if (t->nodeId && ids.count(t->nodeId)) t->dead = true;
}

bool TweenManager::IsTweening(const Node* target) const {
  if (!target) return false;
  for (auto& t : tweens_)
    if (!t->dead && t->nodeId == target->id()) return true;
  return false;
}

size_t TweenManager::activeCount() const {
  size_t n = 0;
  for (auto& t : tweens_) n += !t->dead;
  return n;
}

// Fills the start value from the node as it is now. Channels the property doesn't use stay 0, and
// so does a fade's start when the node has nothing to fade.
void TweenManager::ReadCurrent(Tween& t) {
  Node* n = t.node;
  float v[4] = {0, 0, 0, 0};
  switch (t.property) {
    case TweenProperty::Move:
      v[0] = n->rect.anchoredPosition.x;
      v[1] = n->rect.anchoredPosition.y;
      break;
    case TweenProperty::MoveLocal: {
      Vec2 p = n->LocalPosition();
      v[0] = p.x;
      v[1] = p.y;
      break;
    }
    case TweenProperty::Scale:
      v[0] = n->rect.scale.x;
      v[1] = n->rect.scale.y;
      break;
    case TweenProperty::Rotate:
      v[0] = n->rect.rotation;
      break;
    case TweenProperty::Size:
      v[0] = n->rect.sizeDelta.x;
      v[1] = n->rect.sizeDelta.y;
      break;
    case TweenProperty::Fade:
      FadeTargets(n, scratch_);
      // The first target's alpha stands for all: with alphas 1 and 0.5, both fade from 1.
      if (!scratch_.empty()) scratch_[0]->ReadChannel(AnimChannel::Alpha, v);
      break;
    case TweenProperty::Colour:
      for (auto& c : n->components())
        if (c->ReadChannel(AnimChannel::Colour, v)) break;
      break;
    case TweenProperty::Fill:
      for (auto& c : n->components())
        if (c->ReadChannel(AnimChannel::Fill, v)) break;
      break;
    case TweenProperty::Value:
      break;
  }
  for (int i = 0; i < 4; ++i) t.from[i] = v[i];
}

void TweenManager::Apply(Tween& t, float k) {
  float v[4];
  for (int i = 0; i < 4; ++i) v[i] = Lerp(t.from[i], t.to[i], k);
  Node* n = t.node;
  switch (t.property) {
    case TweenProperty::Move:
      n->rect.anchoredPosition = {v[0], v[1]};
      break;
    case TweenProperty::MoveLocal:
      n->SetLocalPosition({v[0], v[1]});
      break;
    case TweenProperty::Scale:
      n->rect.scale = {v[0], v[1]};
      break;
    case TweenProperty::Rotate:
      n->rect.rotation = v[0];
      break;
    case TweenProperty::Size:
      n->rect.sizeDelta = {v[0], v[1]};
      break;
    case TweenProperty::Fade:
      // Targets are collected again on each step, so components added or removed since the last
      // one are respected and no component pointer is kept for later steps.
      FadeTargets(n, scratch_);
      for (Component* c : scratch_) c->WriteChannel(AnimChannel::Alpha, v);
      break;
    case TweenProperty::Colour:
      for (auto& c : n->components()) c->WriteChannel(AnimChannel::Colour, v);
      break;
    case TweenProperty::Fill:
      for (auto& c : n->components()) c->WriteChannel(AnimChannel::Fill, v);
      break;
    case TweenProperty::Value:
      if (t.onValue) t.onValue(v[0]);
      break;
  }
}

// Advances all tweens by dt seconds. Callbacks may add or cancel tweens, or even call Tick again;
// ticking_ counts the nesting so that just the outermost call sweeps.
void TweenManager::Tick(float dt) {
  ++ticking_;
  size_t count = tweens_.size();  // tweens added by callbacks start next frame
  for (size_t i = 0; i < count; ++i) {
    // The reference stays valid when a callback adds tweens, because it refers to the heap object
    // and not to the vector slot.
    Tween& t = *tweens_[i];
    if (t.dead) continue;
    if (t.nodeId) {
      // The node is looked up by id on every step, so the pointer stored earlier is never used
      // after its node has gone.
      Node* n = world_.FindById(t.nodeId);
      if (!n || n->destroyed()) {
        t.dead = true;  // its owner is gone: no further step or callback
        continue;
      }
      t.node = n;
    }
    float step = dt;
    if (t.delay > 0) {
      t.delay -= step;
      if (t.delay > 0) continue;
      // Time left over from the delay counts towards the first step: delay 0.1 with dt 0.25 leaves
      // -0.15, so the tween advances by 0.15.
      step = -t.delay;
      t.delay = 0;
    }
    if (!t.started) {
      t.started = true;
      // Read after the delay, so the tween starts from wherever the node is by then, not from
      // where it was when the tween was added.
      if (!t.hasFrom && t.node) ReadCurrent(t);
    }
    t.elapsed += step;
    // A zero duration finishes in one step, which also keeps the division below from dividing by
    // zero.
    bool passDone = t.duration <= 0 || t.elapsed >= t.duration;
    float k = passDone ? 1.f : t.elapsed / t.duration;
    // Passes count from 0, so odd ones run in reverse. A ping-pong of 2 ends with k = 0, back at
    // its start value.
    bool backwards = t.loopType == LoopType::PingPong && (t.played % 2 == 1);
    float eased = Evaluate(t.ease, backwards ? 1 - k : k);
    Apply(t, eased);
    if (t.dead) continue;  // the value callback cancelled it
    if (t.onUpdate) {
      // Called through a copy, because the callback may replace onUpdate through its handle while
      // it runs.
      auto fn = t.onUpdate;
      fn(eased);
      if (t.dead) continue;
    }
    if (!passDone) continue;
    ++t.played;
    if (t.loops < 0 || t.played < t.loops) {
      // Carries the overshoot into the next pass: duration 1 and elapsed 1.2 give 0.2. With
      // elapsed 2.5 the remainder 1.5 still exceeds a pass, so the next one starts from 0.
      t.elapsed = t.duration > 0 ? t.elapsed - t.duration : 0;
      if (t.elapsed >= t.duration) t.elapsed = 0;  // a long frame does not skip passes
      continue;
    }
    // Set before the callback, so inside onComplete the handle is already inactive and the node no
    // longer counts as tweening because of this tween.
    t.dead = true;
    if (t.onComplete) {
      auto fn = std::move(t.onComplete);
      fn();
    }
  }
  --ticking_;
  if (!ticking_) Sweep();
}

void TweenManager::Sweep() {
  auto it = std::remove_if(tweens_.begin(), tweens_.end(), [&](const std::unique_ptr<Tween>& t) {
    if (!t->dead) return false;
    // The map entry goes while the tween still exists, as its id is needed to find it.
    byId_.erase(t->id);
    return true;
  });
  tweens_.erase(it, tweens_.end());
}

}  // namespace engine
