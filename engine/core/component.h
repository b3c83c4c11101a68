#pragma once
// Components live on nodes. All share the lifecycle the frame drives:
//   Awake      once, when the node is first active (after references are bound)
//   OnEnable   each time it becomes active and enabled
//   Start      once, before its first Update
//   Update     every frame while active and enabled (only when wantsUpdate)
//   OnDisable  each time it stops being active and enabled
//   OnDestroy  once, when its node is destroyed (only if it woke)
// Behaviours are components with game code; their references to screen parts
// are bound by name when they wake (see Bind).
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "engine/core/math.h"

namespace engine {

class Node;
class World;
class Binder;
class LoadContext;
struct DrawContext;
struct PointerEvent;

class Component {
 public:
  Component() = default;
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  Node* node() const { return node_; }
  World* world() const;
  // The registered type name ("Image", "Button", "MatchController").
  const std::string& typeName() const { return typeName_; }

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Active in the hierarchy and enabled.
  bool isActiveAndEnabled() const;

  // Lifecycle.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update(float /*dt*/) {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  // Screen-part references, bound before Awake: b("objLoading", objLoading).
  virtual void Bind(Binder& /*b*/) {}
  // Reads the component's fields from its prefab entry; throws LoadError.
  virtual void Load(const nlohmann::json& /*j*/, LoadContext& /*ctx*/) {}

  // Layout step (layout groups, scroll views, lists): once per frame, after
  // tweens and physics, parents before children.
  virtual void Layout() {}
  // Adds draw commands for this component.
  virtual void Draw(DrawContext& /*ctx*/) const {}
  // Size the component would like (text, images); negative: no preference.
  virtual Vec2 PreferredSize() const { return {-1, -1}; }

  // Pointer handling. A hit-test finds the top-most node with a pointer
  // target; the event then goes to the nearest handler up the parents.
  virtual bool IsPointerTarget() const { return false; }
  virtual bool HandlesClick() const { return false; }
  virtual bool HandlesDrag() const { return false; }
  virtual void OnPointerDown(PointerEvent& /*e*/) {}
  virtual void OnPointerUp(PointerEvent& /*e*/) {}
  virtual void OnPointerClick(PointerEvent& /*e*/) {}
  virtual void OnBeginDrag(PointerEvent& /*e*/) {}
  virtual void OnDrag(PointerEvent& /*e*/) {}
  virtual void OnEndDrag(PointerEvent& /*e*/) {}

  bool wantsUpdate() const { return wantsUpdate_; }
  bool wantsLayout() const { return wantsLayout_; }

 protected:
  bool wantsUpdate_ = false;
  bool wantsLayout_ = false;

 private:
  friend class Node;
  friend class World;
  friend class ComponentRegistry;
  Node* node_ = nullptr;
  std::string typeName_;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable ran without a matching OnDisable
  bool destroyedCalled_ = false;
};

// A component with game code: it is updated every frame.
class Behaviour : public Component {
 public:
  Behaviour() { wantsUpdate_ = true; }
};

}  // namespace engine
