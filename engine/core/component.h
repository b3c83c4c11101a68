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
#include <memory>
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

// What a component (a canvas group, a mask) does to the subtree below its node:
// the tree walk that draws and hit-tests asks every enabled component.
struct SubtreeEffect {
  float alpha = 1;             // multiplies the alpha of everything below
  bool interactable = true;    // false: widgets below ignore taps but still catch them
  bool blocksPointer = true;   // false: pointer input passes through the subtree
  bool ignoreParents = false;  // the values above replace the inherited ones
  bool clip = false;           // drawing and hits below are cut to this node's rect
};

// Properties tweens and animators drive on components (see ReadChannel).
enum class AnimChannel { Alpha, Colour, Fill };
enum class Key { Backspace, Enter };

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

  // Subtree effect of this component; false when it has none (most components).
  virtual bool GetSubtreeEffect(SubtreeEffect& /*out*/) const { return false; }

  // Keyboard focus (input fields): typed text and keys go to the focused component.
  virtual void OnText(std::string_view /*utf8*/) {}
  virtual void OnKey(Key /*key*/) {}
  virtual void OnFocusChanged(bool /*focused*/) {}

  // The text this component shows (texts, input fields); null when none. The
  // testing driver reads texts through it.
  virtual const std::string* DisplayedText() const { return nullptr; }

  // Animated values: Alpha is v[0]; Colour is r, g, b, a; Fill is v[0]. False
  // when the component has no such property.
  virtual bool ReadChannel(AnimChannel /*ch*/, float /*v*/[4]) const { return false; }
  virtual bool WriteChannel(AnimChannel /*ch*/, const float /*v*/[4]) { return false; }

  bool wantsUpdate() const { return wantsUpdate_; }
  bool wantsLayout() const { return wantsLayout_; }

 protected:
  bool wantsUpdate_ = false;
  bool wantsLayout_ = false;

 private:
  friend class Node;
  friend class World;
  friend class ComponentRegistry;
  friend class Prefabs;
  Node* node_ = nullptr;
  std::string typeName_;
  std::shared_ptr<const nlohmann::json> refs_;  // "refs" of the prefab entry: name -> path
  void WakeUp();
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
