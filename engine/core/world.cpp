/*
 * Owns the node tree and drives it through frames, scene changes and destruction. Step is the hub:
 * it raises `stepping_`, runs the phases in a fixed order and destroys marked nodes last, so nodes
 * passed to Destroy during a frame stay allocated until it ends. Nodes and components report
 * themselves through the Register and OnComponent methods, which feed the id map, the update and
 * start queues and the layout count that Step relies on. Destruction goes from Destroy, which
 * marks and queues, through FlushDestroyed to DestroyNow, which calls the handlers and frees the
 * tree.
 */
#include "engine/core/world.h"

#include <algorithm>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/prefab.h"
#include "engine/input/input.h"
#include "engine/render/backend.h"
#include "engine/render/draw_context.h"
#include "engine/render/traverse.h"
#include "engine/tween/tween.h"

namespace engine {

World::World(Vec2 designSize) : designSize_(designSize) {
  screen_ = std::make_unique<Node>("Screen");
  screen_->isRoot_ = true;
  screen_->pathStop_ = true;
  screen_->rootSize_ = designSize;
  screen_->AttachTo(this);
  // Anchors at opposite corners with no extra size stretch each layer over the whole screen.
  // Persistent is created after Scene, which places it above the scene.
  auto makeLayer = [&](const char* name) {
    Node* n = screen_->CreateChild(name);
    n->rect.anchorMin = {0, 0};
    n->rect.anchorMax = {1, 1};
    n->rect.sizeDelta = {0, 0};
    n->pathStop_ = true;
    return n;
  };
  sceneRoot_ = makeLayer("Scene");
  persistentRoot_ = makeLayer("Persistent");
  tweens_ = std::make_unique<TweenManager>(*this);
  input_ = std::make_unique<InputSystem>(*this);
  prefabs_ = std::make_unique<Prefabs>(*this);
  // Takes an id and looks it up at call time, because the owner may be gone by the time a sequence
  // is described.
  sequences_.describeOwner = [this](uint64_t id) {
    Node* n = FindById(id);
    if (!n) return std::string("a destroyed node");
    std::string quoted(1, '\'');
    quoted += n->Path();
    quoted += '\'';
    return quoted;
  };
}

World::~World() {
  // Set first, so that handlers running below can create no nodes and start no sequences, and
  // Destroy only marks and queues.
  tearingDown_ = true;
  // Sequences first: their frames may hold references to nodes.
  sequences_.StopAll();
  tweens_->CancelAll();
  // Everything that woke hears OnDisable and OnDestroy once more.
  std::vector<std::unique_ptr<Node>> top;
  while (screen_->childCount() > 0) top.push_back(screen_->Child(0)->Detach());
  for (auto& n : top) DestroyNow(std::move(n));
  // Destroy calls made by those handlers left raw pointers here. The nodes were freed with their
  // trees, so the queue is dropped and not flushed.
  pendingDestroy_.clear();
  screen_.reset();
  // Services go after the nodes, so OnDestroy handlers can still use them.
  services_.clear();
}

// The scene wins when both layers have the path. A layer root itself does not count as a result.
Node* World::Find(std::string_view path) const {
  if (path.empty()) return nullptr;
  if (Node* n = sceneRoot_->Find(path); n && n != sceneRoot_) return n;
  if (Node* n = persistentRoot_->Find(path); n && n != persistentRoot_) return n;
  return nullptr;
}

Node* World::FindById(uint64_t id) const {
  auto it = nodes_.find(id);
  return it == nodes_.end() ? nullptr : it->second;
}

Node* World::CreateNode(std::string name, Node* parent) {
  if (tearingDown_) return nullptr;
  return (parent ? parent : sceneRoot_)->CreateChild(std::move(name));
}

// The tree is built detached, so a failed build leaves the world's tree unchanged.
Node* World::Instantiate(std::string_view resourcePath, Node* parent) {
  if (tearingDown_) return nullptr;
  std::string error;
  auto tree = prefabs_->Build(resourcePath, error);
  if (!tree) {
    LogError("cannot build prefab \"" + std::string(resourcePath) + "\": " + error);
    return nullptr;
  }
  // Read before the tree is moved away. A persistent prefab ends up under the persistent root even
  // when `parent` was given.
  bool keep = tree->persistent_;
  Node* n = (parent ? parent : sceneRoot_)->AddChild(std::move(tree));
  if (keep) KeepAcrossScenes(n);
  return n;
}

bool World::LoadScene(std::string_view name) {
  auto op = std::make_shared<SceneLoadOperation>();
  op->name = std::string(name);
  SwitchScene(op->name, op.get());
  return !op->failed;
}

std::shared_ptr<SceneLoadOperation> World::LoadSceneAsync(std::string_view name) {
  auto op = std::make_shared<SceneLoadOperation>();
  op->name = std::string(name);
  // There is one waiting slot. The replaced request is marked done as well as failed, so code
  // polling isDone does not wait forever.
  if (pendingScene_) {
    pendingScene_->failed = true;  // replaced by this newer request
    pendingScene_->isDone = true;
  }
  pendingScene_ = op;
  return op;
}

// The new scene is built completely before the current one is touched, which is what lets a
// failure return early with nothing changed. isDone is set on failure too, so callers must also
// look at `failed`.
void World::SwitchScene(const std::string& name, SceneLoadOperation* op) {
  op->isDone = true;
  std::string error;
  std::vector<std::unique_ptr<Node>> built;
  bool ok = prefabs_->BuildScene(name, built, error);
  if (!ok) {
    LogError("cannot load scene \"" + name + "\": " + error);
    op->failed = true;
    return;
  }
  for (size_t i = 0; i < sceneRoot_->childCount(); ++i) Destroy(sceneRoot_->Child(i));
  if (!stepping_) FlushDestroyed();
  sceneName_ = name;
  for (auto& n : built) {
    bool keep = n->persistent_;
    Node* added = sceneRoot_->AddChild(std::move(n));
    if (keep && added) KeepAcrossScenes(added);
  }
}

void World::KeepAcrossScenes(Node* node) {
  if (!node || node->world_ != this || node->isRoot_ || node == sceneRoot_ || node == persistentRoot_) return;
  node->persistent_ = true;
  // A node deeper inside the persistent layer is also moved, to sit directly under its root. One
  // already there only gets the flag.
  if (node->parent_ != persistentRoot_) node->SetParent(persistentRoot_);
}

// A node already marked is ignored, so destroying a parent and then its child queues only the
// parent. Inside Step the node stays allocated until the frame ends; outside it is freed before
// this returns, and the pointer must not be used again.
void World::Destroy(Node* node) {
  if (!node || node->destroyed_ || node->isRoot_ || node == sceneRoot_ || node == persistentRoot_) return;
  if (node->world_ != this) return;
  // Everything below stops at once: no further step, tween or callback.
  std::unordered_set<uint64_t> ids;
  CollectSubtreeIds(node, ids);
  sequences_.StopOwnedBy(ids);
  tweens_->CancelOwnedBy(ids);
  pendingDestroy_.push_back(node);
  if (!stepping_ && !tearingDown_) FlushDestroyed();
}

// Besides collecting ids it marks the whole subtree destroyed, which makes Destroy and
// StartSequence refuse these nodes from now on.
void World::CollectSubtreeIds(Node* n, std::unordered_set<uint64_t>& ids) {
  n->destroyed_ = true;
  ids.insert(n->id_);
  for (auto& c : n->children_) CollectSubtreeIds(c.get(), ids);
}

void World::FlushDestroyed() {
  // OnDestroy handlers may destroy more; keep going until none is left.
  while (!pendingDestroy_.empty()) {
    std::vector<Node*> batch;
    // Swapped out because OnDestroy handlers may push onto pendingDestroy_, which would invalidate
    // a loop running over it directly.
    batch.swap(pendingDestroy_);
    for (Node* n : batch) {
      // Skip nodes already gone with a destroyed ancestor in this batch.
      if (!FindById(n->id_)) continue;
      auto owned = n->Detach();
      if (owned) DestroyNow(std::move(owned));
    }
  }
}

void World::DestroyNow(std::unique_ptr<Node> node) {
  // Disable and destroy children first, then the node itself.
  struct Walk {
    World& w;
    void operator()(Node* n) {
      n->destroyed_ = true;
      // Loops here use indices because handlers may add children or components, and growing the
      // vector would break iterators.
      for (size_t i = 0; i < n->children_.size(); ++i) (*this)(n->children_[i].get());
      for (size_t i = 0; i < n->components_.size(); ++i) {
        Component* c = n->components_[i].get();
        if (c->enabledCalled_) {
          // Cleared before the call, so a handler that leads back here does not get OnDisable
          // twice.
          c->enabledCalled_ = false;
          c->OnDisable();
        }
      }
      // A second pass, so all of the node's components have been disabled before the first of them
      // gets OnDestroy. Components that never woke get no OnDestroy.
      for (size_t i = 0; i < n->components_.size(); ++i) {
        Component* c = n->components_[i].get();
        if (c->awoken_ && !c->destroyedCalled_) {
          c->destroyedCalled_ = true;
          c->OnDestroy();
        }
        w.OnComponentGone(c);
      }
    }
  };
  Walk{*this}(node.get());
  // Sequences started from OnDestroy on the dying nodes end here too.
  std::unordered_set<uint64_t> ids;
  // Collected after the handlers ran, so children they added are covered too.
  CollectSubtreeIds(node.get(), ids);
  sequences_.StopOwnedBy(ids);
  tweens_->CancelOwnedBy(ids);
  node.reset();
}

void World::Step(float dt) {
  // A negative step counts as zero, so time_ never runs backwards.
  if (dt < 0) dt = 0;
  stepping_ = true;
  ++frame_;
  time_ += dt;
  lastDt_ = dt;
  if (pendingScene_) {
    // The slot is emptied before switching, so a LoadSceneAsync call made during the switch is
    // kept for the next frame.
    auto op = std::move(pendingScene_);
    pendingScene_.reset();
    SwitchScene(op->name, op.get());
  }
  RunHooks(FramePhase::BeforeInput, dt);
  input_->Process();

  // Start runs once before a component's first Update, when it is active.
  inUpdate_ = true;
  if (!pendingStart_.empty()) {
    std::vector<Component*> starting;
    // Components woken by a Start land in the emptied pendingStart_ and wait for the next frame,
    // as do inactive ones put back below. OnComponentGone cannot reach this local list, so it is
    // checked against the live set after each Start.
    starting.swap(pendingStart_);
    for (size_t i = 0; i < starting.size(); ++i) {
      Component* c = starting[i];
      if (!c) continue;
      if (!c->isActiveAndEnabled()) {
        pendingStart_.push_back(c);
        continue;
      }
      // Set before the call, so a component that goes away during its own Start is no longer
      // looked for in pendingStart_.
      c->started_ = true;
      c->Start();
      // Start may destroy components still waiting in `starting`.
      for (size_t k = i + 1; k < starting.size(); ++k)
        if (starting[k] && !IsLiveComponent(starting[k])) starting[k] = nullptr;
    }
  }
  size_t n = updatables_.size();  // components added now get their first Update next frame
  for (size_t i = 0; i < n; ++i) {
    Component* c = updatables_[i];
    // The slot is null if the component went away earlier in this loop. An active component can
    // still be waiting for its Start, and then it gets no Update.
    if (c && c->started_ && c->isActiveAndEnabled()) c->Update(dt);
  }
  inUpdate_ = false;
  // With `inUpdate_` set, OnComponentGone only blanks slots so that indices stay valid; the blanks
  // are removed here.
  std::erase(updatables_, nullptr);
  std::erase(pendingStart_, nullptr);

  RunHooks(FramePhase::AfterUpdate, dt);
  sequences_.Tick(time_, frame_);
  tweens_->Tick(dt);
  RunHooks(FramePhase::Physics, dt);
  // Runs after tweens and physics, so layout works from this frame's values before anything is
  // drawn.
  ForceLayout();
  RunHooks(FramePhase::AfterLayout, dt);
  if (backend_) {
    BuildDrawList(drawList_);
    backend_->Render(drawList_);
  }
  sequences_.EndOfFrame();
  RunHooks(FramePhase::EndOfFrame, dt);
  stepping_ = false;
  FlushDestroyed();
}

// Compares the address only, so it may be given a pointer to a freed component.
bool World::IsLiveComponent(Component* c) const {
  return liveComponents_.count(c) != 0;
}

void World::ForceLayout() {
  // The count lets a world without layout components skip the walk over the tree.
  if (layoutCount_ > 0) LayoutNode(screen_.get());
}

// A parent is laid out before its children, so they work from its new placement. An inactive or
// destroyed node cuts off its whole subtree.
void World::LayoutNode(Node* n) {
  if (!n->activeInHierarchy_ || n->destroyed_) return;
  for (size_t i = 0; i < n->components_.size(); ++i) {
    Component* c = n->components_[i].get();
    if (c->wantsLayout_ && c->enabled_ && c->awoken_) c->Layout();
  }
  for (size_t i = 0; i < n->children_.size(); ++i) LayoutNode(n->children_[i].get());
}

void World::BuildDrawList(DrawList& out) {
  out.Clear();
  out.screenSize = designSize_;
  // visitScratch_ is shared with CollectHitOrder, so a Draw method must not call that: it would
  // replace the list being walked.
  CollectDrawOrder(*screen_, visitScratch_);
  // World is y up from the bottom; the screen is y down from the top.
  Affine2 flip{1, 0, 0, -1, 0, designSize_.y};
  DrawContext ctx;
  ctx.list = &out;
  for (auto& item : visitScratch_) {
    Node* node = item.node;
    if (node->components_.empty() || item.alpha <= 0) continue;
    ctx.node = node;
    // The flip is applied after the world transform: with a height of 1920, y = 100 becomes 1820.
    ctx.toScreen = flip * item.toWorld;
    ctx.alpha = item.alpha;
    // The context is reused, so `clip` keeps an earlier node's rectangle when this is false. Test
    // `clipped` before reading it.
    ctx.clipped = item.clipped;
    if (item.clipped) {
      Rect c = item.clipWorld;
      // The rectangle's top edge becomes its y: with height 1920, y = 100 and h = 200 give 1920 -
      // 300 = 1620.
      ctx.clip = {c.x, designSize_.y - (c.y + c.h), c.w, c.h};
    }
    for (auto& comp : node->components_)
      if (comp->enabled_) comp->Draw(ctx);
  }
}

int World::AddFrameHook(FramePhase phase, std::function<void(World&, float)> hook) {
  int id = nextHook_++;
  hooks_.push_back({id, phase, std::move(hook)});
  return id;
}

// Only empties the function, because RunHooks may be going through the list; the entry is erased
// when RunHooks finishes.
void World::RemoveFrameHook(int id) {
  for (auto& h : hooks_)
    if (h.id == id) h.fn = nullptr;
}

void World::RunHooks(FramePhase phase, float dt) {
  // The count is fixed first, so a hook added during this run waits until its phase next comes
  // round.
  size_t n = hooks_.size();
  for (size_t i = 0; i < n; ++i)
    if (hooks_[i].phase == phase && hooks_[i].fn) {
      // The copy also matters when a hook adds another, since the vector may then move its
      // elements.
      auto fn = hooks_[i].fn;  // a hook may remove itself
      fn(*this, dt);
    }
  std::erase_if(hooks_, [](const Hook& h) { return !h.fn; });
}

// Returns 0 when nothing was started. A null owner is allowed and passes owner id 0.
SequenceId World::StartSequence(Node* owner, Sequence seq, std::string label) {
  if (tearingDown_) return 0;
  if (owner && (owner->destroyed_ || owner->world_ != this)) return 0;
  return sequences_.Start(owner ? owner->id_ : 0, std::move(seq), std::move(label));
}

void World::CollectHitOrder(std::vector<Node*>& out) {
  CollectDrawOrder(*screen_, visitScratch_);
  out.clear();
  // Reversed, so the node drawn last, on top, is tested first.
  for (auto it = visitScratch_.rbegin(); it != visitScratch_.rend(); ++it) out.push_back(it->node);
}

void World::RegisterNode(Node* n) {
  nodes_[n->id_] = n;
}
// The map holds plain pointers, so a node must leave it before it is freed or FindById would
// return a dangling one.
void World::UnregisterNode(Node* n) {
  nodes_.erase(n->id_);
}

// Must run once per component. The wants flags must then stay unchanged until OnComponentGone, or
// the layout count and the lists would no longer match.
void World::OnComponentAwake(Component* c) {
  liveComponents_.insert(c);
  if (c->wantsLayout_) ++layoutCount_;
  if (c->wantsUpdate_) updatables_.push_back(c);
  if (!c->started_) pendingStart_.push_back(c);
}

void World::OnComponentGone(Component* c) {
  // Components that never woke or were already removed stop here, so the layout count drops only
  // once for each.
  if (!liveComponents_.erase(c)) return;
  if (c->wantsLayout_) --layoutCount_;
  auto drop = [&](std::vector<Component*>& v) {
    if (inUpdate_) {
      std::replace(v.begin(), v.end(), c, static_cast<Component*>(nullptr));
    } else {
      std::erase(v, c);
    }
  };
  if (c->wantsUpdate_) drop(updatables_);
  if (!c->started_) drop(pendingStart_);
  input_->ComponentGone(c);
}

}  // namespace engine
