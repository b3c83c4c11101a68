/*
 * Keeps the node tree: ownership, lookup by name, the active state with its component callbacks,
 * and geometry derived from the rect transforms. A parent owns its children through unique_ptr,
 * while parent_ and world_ are plain back pointers. Structural changes go through AddChild, which
 * links the child, attaches its subtree to the world and then updates the active flags; that last
 * walk wakes, enables or disables components. Sizes and matrices are worked out from the parents
 * on each call, so a changed rect needs no refresh.
 */
#include "engine/core/node.h"

#include <algorithm>
#include <atomic>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {
namespace {
// Ids start at 1 because NodeRef uses 0 for no node.
uint64_t NextNodeId() {
  static std::atomic<uint64_t> next{1};
  return next++;
}
}  // namespace

Node::Node(std::string name) : id_(NextNodeId()), name_(std::move(name)) {}

Node::~Node() {
  // Children go first so a component's destructor can still see its parent.
  children_.clear();
  components_.clear();
  if (world_) world_->UnregisterNode(this);
}

// With "ok" under "menu" under the root "Screen" this gives "Screen/menu/ok", or "menu/ok" when
// Screen has pathStop_ set.
std::string Node::Path() const {
  if (!parent_ || isRoot_ || parent_->pathStop_) return name_;
  std::string p = parent_->Path();
  return p + "/" + name_;
}

Node* Node::AddChild(std::unique_ptr<Node> child, int index) {
  if (!child) return nullptr;
  Node* c = child.get();
  c->parent_ = this;
  if (index < 0 || static_cast<size_t>(index) >= children_.size())
    children_.push_back(std::move(child));
  else
    children_.insert(children_.begin() + index, std::move(child));
  // The world comes before the active flags, since UpdateActiveInHierarchy runs callbacks only for
  // a node that has a world. The child is already linked, so those callbacks can reach its parent.
  if (world_ != c->world_) c->AttachTo(world_);
  c->UpdateActiveInHierarchy(activeInHierarchy_);
  return c;
}

Node* Node::CreateChild(std::string name) {
  return AddChild(std::make_unique<Node>(std::move(name)));
}

// The detached node keeps its world and active flags until AddChild settles them. A move inside
// one world therefore runs no OnDisable or OnEnable unless the effective active state changes.
std::unique_ptr<Node> Node::Detach() {
  if (!parent_) return nullptr;
  auto& sib = parent_->children_;
  auto it = std::find_if(sib.begin(), sib.end(), [this](auto& p) { return p.get() == this; });
  if (it == sib.end()) return nullptr;
  // Ownership is taken out before the erase, which would otherwise delete this node.
  std::unique_ptr<Node> self = std::move(*it);
  sib.erase(it);
  parent_ = nullptr;
  return self;
}

void Node::SetParent(Node* newParent, int index, bool keepWorldPosition) {
  if (!newParent || newParent == this || IsAncestorOf(newParent)) {
    LogError("cannot move '" + Path() + "' under " + (newParent ? "its own descendant" : "nothing"));
    return;
  }
  // Read before the move, because the world position depends on the old parents.
  Vec2 worldPos = keepWorldPosition ? WorldPosition() : Vec2{};
  if (newParent == parent_) {
    SetSiblingIndex(index);
  } else {
    auto self = Detach();
    if (!self) return;
    newParent->AddChild(std::move(self), index);
  }
  if (keepWorldPosition) SetWorldPosition(worldPos);
}

int Node::SiblingIndex() const {
  if (!parent_) return 0;
  auto& sib = parent_->children_;
  for (size_t i = 0; i < sib.size(); ++i)
    if (sib[i].get() == this) return static_cast<int>(i);
  return -1;
}

// The index counts places in the finished order: moving A to 2 in A, B, C erases it first, leaving
// B, C, and then inserts it at the end.
void Node::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& sib = parent_->children_;
  int cur = SiblingIndex();
  int last = static_cast<int>(sib.size()) - 1;
  int to = index < 0 || index > last ? last : index;
  if (cur < 0 || cur == to) return;
  auto self = std::move(sib[cur]);
  sib.erase(sib.begin() + cur);
  sib.insert(sib.begin() + to, std::move(self));
}

Node* Node::FindChild(std::string_view name) const {
  for (auto& c : children_)
    if (c->name_ == name && !c->destroyed_) return c.get();
  return nullptr;
}

// Empty parts are skipped, so "a//b" equals "a/b" and an empty path returns this node. Each part
// takes the first live child of that name; there is no going back to try a second one.
Node* Node::Find(std::string_view path) const {
  const Node* cur = this;
  while (!path.empty() && cur) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    if (!part.empty()) cur = cur->FindChild(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return const_cast<Node*>(cur);
}

// All direct children are compared before any subtree is entered, so a direct child wins over a
// deeper match under an earlier sibling.
Node* Node::FindDescendant(std::string_view name) const {
  for (auto& c : children_)
    if (c->name_ == name && !c->destroyed_) return c.get();
  for (auto& c : children_)
    if (!c->destroyed_)
      if (Node* n = c->FindDescendant(name)) return n;
  return nullptr;
}

bool Node::IsAncestorOf(const Node* other) const {
  for (const Node* n = other ? other->parent_ : nullptr; n; n = n->parent_)
    if (n == this) return true;
  return false;
}

// Under a hidden parent only the node's own flag changes in effect; a node without a parent counts
// as having an active one.
void Node::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  UpdateActiveInHierarchy(parent_ ? parent_->activeInHierarchy_ : true);
}

void Node::UpdateActiveInHierarchy(bool parentActive) {
  // Both lifecycle walks are idempotent, so this is safe to call again.
  activeInHierarchy_ = parentActive && activeSelf_;
  if (world_ && !destroyed_) {
    if (activeInHierarchy_)
      Lifecycle_Activate();
    else
      Lifecycle_Deactivate();
  }
  bool forChildren = activeInHierarchy_;  // Awake or OnEnable may have hidden us
  // Indexed, with the size read again each time, because callbacks may add children and so
  // invalidate iterators.
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->UpdateActiveInHierarchy(forChildren);
}

void Node::Lifecycle_Activate() {
  // Components added during these calls are handled by AddComponent itself.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (!c->awoken_) {
      c->WakeUp();
      if (!activeInHierarchy_) return;  // Awake may hide its own node
    }
    if (c->enabled_ && !c->enabledCalled_) {
      // Set before the call, so a walk started from inside OnEnable does not call it twice.
      c->enabledCalled_ = true;
      c->OnEnable();
      if (!activeInHierarchy_) return;
    }
  }
}

void Node::Lifecycle_Deactivate() {
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (c->enabledCalled_) {
      c->enabledCalled_ = false;
      c->OnDisable();
    }
  }
}

// The early return skips the children too; it relies on a subtree sharing its top node's world.
void Node::AttachTo(World* world) {
  if (world_ == world) return;
  if (world_) world_->UnregisterNode(this);
  world_ = world;
  if (world_) world_->RegisterNode(this);
  for (auto& c : children_) c->AttachTo(world);
}

void Node::Destroy() {
  if (world_)
    world_->Destroy(this);
  else if (parent_)
    Detach();  // not in a world: no frame to wait for
}

// Outside a world or while hidden the component is only stored, and a later activation walk wakes
// it.
Component* Node::AddComponent(std::unique_ptr<Component> component) {
  if (!component) return nullptr;
  Component* c = component.get();
  c->node_ = this;
  components_.push_back(std::move(component));
  if (world_ && activeInHierarchy_) {
    c->WakeUp();
    if (activeInHierarchy_ && c->enabled_ && !c->enabledCalled_) {
      c->enabledCalled_ = true;
      c->OnEnable();
    }
  }
  return c;
}

// The order matters: OnDisable, then OnDestroy if it ever woke, then the world is told while the
// pointer is still valid, and only then is the component freed.
void Node::RemoveComponent(Component* component) {
  auto it =
      std::find_if(components_.begin(), components_.end(), [&](auto& p) { return p.get() == component; });
  if (it == components_.end()) return;
  Component* c = it->get();
  if (c->enabledCalled_) {
    c->enabledCalled_ = false;
    c->OnDisable();
  }
  if (c->awoken_ && !c->destroyedCalled_) {
    c->destroyedCalled_ = true;
    c->OnDestroy();
  }
  if (world_) world_->OnComponentGone(c);
  // Find it again: the callbacks may have added components.
  it = std::find_if(components_.begin(), components_.end(), [&](auto& p) { return p.get() == component; });
  if (it != components_.end()) components_.erase(it);
}

Vec2 Node::ParentSize() const {
  if (isRoot_) return rootSize_;
  return parent_ ? parent_->Size() : Vec2{0, 0};
}
Vec2 Node::ParentPivot() const {
  return parent_ && !isRoot_ ? parent_->rect.pivot : Vec2{0, 0};
}

Vec2 Node::Size() const {
  if (isRoot_) return rootSize_;
  return rect.SizeIn(ParentSize());
}

// Solves SizeIn for sizeDelta: with anchors 0 to 1 in a parent 400 wide, a width of 300 stores
// -100.
void Node::SetSize(Vec2 size) {
  rect.sizeDelta = size - Mul(rect.anchorMax - rect.anchorMin, ParentSize());
}

// The pivot is the origin: size (100, 40) with pivot (0.5, 0) gives {-50, 0, 100, 40}.
Rect Node::LocalRect() const {
  Vec2 s = Size();
  Vec2 m = -Mul(rect.pivot, s);
  return {m.x, m.y, s.x, s.y};
}

Vec2 Node::LocalPosition() const {
  if (isRoot_) return Mul(rect.pivot, rootSize_);
  return rect.LocalPositionIn(ParentSize(), ParentPivot());
}

void Node::SetLocalPosition(Vec2 p) {
  rect.anchoredPosition += p - LocalPosition();
}

Affine2 Node::LocalMatrix() const {
  return Affine2::TRS(LocalPosition(), rect.rotation, rect.scale);
}

Affine2 Node::WorldMatrix() const {
  Affine2 m = LocalMatrix();
  for (const Node* n = isRoot_ ? nullptr : parent_; n; n = n->isRoot_ ? nullptr : n->parent_)
    m = n->LocalMatrix() * m;
  return m;
}

Vec2 Node::LocalToCanvas(Vec2 p) const {
  const Node* top = this;
  while (top->parent_ && !top->isRoot_) top = top->parent_;
  return top->WorldToLocal(LocalToWorld(p));
}

Vec2 Node::CanvasToLocal(Vec2 p) const {
  const Node* top = this;
  while (top->parent_ && !top->isRoot_) top = top->parent_;
  return WorldToLocal(top->LocalToWorld(p));
}

void Node::SetWorldPosition(Vec2 p) {
  Affine2 parentWorld = (parent_ && !isRoot_) ? parent_->WorldMatrix() : Affine2{};
  // LocalPosition is measured in the parent's space, so the world point is taken there first.
  SetLocalPosition(parentWorld.Inverse().Apply(p));
}

NodeRef::NodeRef(const Node* node) : world_(node ? node->world() : nullptr), id_(node ? node->id() : 0) {}

// Looks the node up by id instead of keeping its pointer, and already gives null while a destroyed
// node waits for the end of the frame.
Node* NodeRef::Get() const {
  if (!world_ || !id_) return nullptr;
  Node* n = world_->FindById(id_);
  return n && !n->destroyed() ? n : nullptr;
}

}  // namespace engine
