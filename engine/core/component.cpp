/*
 * Keeps OnEnable and OnDisable paired and runs the one-time wake-up, with enabledCalled_ recording
 * an OnEnable still owed its OnDisable.
 */
#include "engine/core/component.h"

#include <nlohmann/json.hpp>

#include "engine/core/node.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace engine {

World* Component::world() const {
  return node_ ? node_->world() : nullptr;
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && node_ && node_->activeInHierarchy() && !node_->destroyed();
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Asleep or hidden, only enabled_ changes; the node's activation walk calls OnEnable later.
  if (!node_ || !node_->world() || !node_->activeInHierarchy() || !awoken_) return;
  if (enabled && !enabledCalled_) {
    // Flipped before the callback, so a nested SetEnabled sees the new state.
    enabledCalled_ = true;
    OnEnable();
  } else if (!enabled && enabledCalled_) {
    enabledCalled_ = false;
    OnDisable();
  }
}

void Component::WakeUp() {
  awoken_ = true;
  Binder binder(this, refs_.get());
  Bind(binder);
  if (World* w = world()) w->OnComponentAwake(this);
  Awake();
}

}  // namespace engine
