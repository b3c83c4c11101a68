#pragma once
// Screen objects: a tree of named nodes, each with a rect transform and components.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class Component;
class World;

// Placement of a node inside its parent's rectangle. y grows upwards; positions
// are in the parent's local space whose origin is the parent's pivot.
struct RectTransform {
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition;     // pivot relative to the anchors' reference point
  Vec2 sizeDelta{100, 100};  // size minus the anchors' span
  Vec2 scale{1, 1};
  float rotation = 0;  // degrees, counter-clockwise

  // Size of the rect inside a parent of size `parentSize`.
  Vec2 SizeIn(Vec2 parentSize) const { return Mul(anchorMax - anchorMin, parentSize) + sizeDelta; }
  // Pivot position in the parent's local space.
  Vec2 LocalPositionIn(Vec2 parentSize, Vec2 parentPivot) const {
    Vec2 pmin = -Mul(parentPivot, parentSize);
    Vec2 amin = pmin + Mul(anchorMin, parentSize), amax = pmin + Mul(anchorMax, parentSize);
    return amin + Mul(amax - amin, pivot) + anchoredPosition;
  }
};

class Node {
 public:
  explicit Node(std::string name = "Node");
  ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  uint64_t id() const { return id_; }
  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  World* world() const { return world_; }
  Node* parent() const { return parent_; }
  // "Screen/menu/buttons/btn_ok": names from the top of the tree.
  std::string Path() const;

  // Tag (used by physics contacts and game code).
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }

  // Children, in drawing order (later ones are drawn on top).
  size_t childCount() const { return children_.size(); }
  Node* Child(size_t index) const { return index < children_.size() ? children_[index].get() : nullptr; }
  Node* AddChild(std::unique_ptr<Node> child, int index = -1);
  Node* CreateChild(std::string name);
  // Moves this node under `newParent` at `index` (-1: last). With
  // keepWorldPosition the node stays where it is on the screen.
  void SetParent(Node* newParent, int index = -1, bool keepWorldPosition = false);
  int SiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling() { SetSiblingIndex(-1); }
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  // Takes this node out of its parent; the caller owns it.
  std::unique_ptr<Node> Detach();

  Node* FindChild(std::string_view name) const;       // direct child by name
  Node* Find(std::string_view path) const;            // "a/b/c" below this node
  Node* FindDescendant(std::string_view name) const;  // first match, depth first
  bool IsAncestorOf(const Node* other) const;

  // Active flags: own and inherited.
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);
  // Marked for destruction at the end of the frame.
  bool destroyed() const { return destroyed_; }
  void Destroy();

  // Kept across scene changes.
  bool persistent() const { return persistent_; }

  // Components.
  Component* AddComponent(std::unique_ptr<Component> component);
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    return static_cast<T*>(AddComponent(std::make_unique<T>(std::forward<Args>(args)...)));
  }
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const Node* n = this; n; n = n->parent_)
      if (auto* t = n->GetComponent<T>()) return t;
    return nullptr;
  }
  template <class T>
  T* GetComponentInChildren() const {
    if (auto* t = GetComponent<T>()) return t;
    for (auto& c : children_)
      if (auto* t = c->GetComponentInChildren<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  void RemoveComponent(Component* component);

  // Rect transform and the derived geometry.
  RectTransform rect;
  Vec2 Size() const;           // current size from the parent's size
  void SetSize(Vec2 size);     // adjusts sizeDelta so Size() == size
  Rect LocalRect() const;      // own rectangle in own local space
  Vec2 LocalPosition() const;  // pivot in the parent's space
  void SetLocalPosition(Vec2 p);
  Affine2 LocalMatrix() const;  // own space -> parent space
  Affine2 WorldMatrix() const;  // own space -> world (screen design units, y up, origin bottom-left)
  Vec2 LocalToWorld(Vec2 p) const { return WorldMatrix().Apply(p); }
  Vec2 WorldToLocal(Vec2 p) const { return WorldMatrix().Inverse().Apply(p); }
  // Canvas space: the top node's space (origin at the screen's centre, y up).
  Vec2 LocalToCanvas(Vec2 p) const;
  Vec2 CanvasToLocal(Vec2 p) const;
  Vec2 WorldPosition() const { return LocalToWorld({0, 0}); }
  void SetWorldPosition(Vec2 p);

  // Drawing order override: a node with overrideSorting is drawn (and hit) in
  // the layer given by sortingOrder, above lower orders wherever it sits.
  bool overrideSorting = false;
  int sortingOrder = 0;

 private:
  friend class World;
  friend class Prefabs;
  void AttachTo(World* world);
  void UpdateActiveInHierarchy(bool parentActive);
  void Lifecycle_Activate();
  void Lifecycle_Deactivate();
  Vec2 ParentSize() const;
  Vec2 ParentPivot() const;

  uint64_t id_;
  std::string name_;
  std::string tag_;
  World* world_ = nullptr;
  Node* parent_ = nullptr;
  std::vector<std::unique_ptr<Node>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroyed_ = false;
  bool persistent_ = false;
  bool isRoot_ = false;
  bool pathStop_ = false;  // paths are written from below this node
  Vec2 rootSize_;          // for the top nodes: the screen size
};

// A weak reference to a node: Get() returns null once it is destroyed.
class NodeRef {
 public:
  NodeRef() = default;
  NodeRef(const Node* node);  // NOLINT: implicit on purpose
  Node* Get() const;
  explicit operator bool() const { return Get() != nullptr; }
  uint64_t id() const { return id_; }

 private:
  World* world_ = nullptr;
  uint64_t id_ = 0;
};

}  // namespace engine
