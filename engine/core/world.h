#pragma once
// The world runs frames: it holds the screen's tree, the scene in it, the
// sequences and tweens, input, and the hooks other parts of the engine (physics)
// plug into.
//
// One frame: scene switch -> input -> Start/Update -> sequences -> tweens ->
// physics hooks -> layout -> draw list (render) -> end-of-frame sequences ->
// destruction of nodes marked during the frame.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/node.h"
#include "engine/render/draw_list.h"
#include "engine/render/traverse.h"
#include "engine/sequence/sequence.h"

namespace engine {

class TweenManager;
class InputSystem;
class RenderBackend;
class Prefabs;

enum class FramePhase { BeforeInput, AfterUpdate, Physics, AfterLayout, EndOfFrame };

struct SceneLoadOperation {
  std::string name;
  bool isDone = false;
  bool failed = false;
};

class World {
 public:
  explicit World(Vec2 designSize = {1080, 1920});
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  Vec2 designSize() const { return designSize_; }
  // The top node (the screen); its children are the scene's root and the root
  // of objects kept across scenes (drawn above the scene).
  Node& screen() { return *screen_; }
  Node& sceneRoot() { return *sceneRoot_; }
  Node& persistentRoot() { return *persistentRoot_; }
  // Path from the screen: "menu/buttons/btn_ok" looks in the scene, then in the
  // persistent objects.
  Node* Find(std::string_view path) const;
  Node* FindById(uint64_t id) const;

  // Creates an empty node under `parent` (the scene root when null).
  Node* CreateNode(std::string name, Node* parent = nullptr);
  // Builds a prefab ("Common/simple_dialog") under `parent` (the scene root when
  // null). Null, with the error logged, when it cannot be built.
  Node* Instantiate(std::string_view resourcePath, Node* parent = nullptr);
  Prefabs& prefabs() { return *prefabs_; }

  // Scenes by name (assets/Scenes/<name>.json). LoadScene switches at once;
  // LoadSceneAsync switches at the start of the next frame.
  // A scene that cannot be built leaves the current one in place (error logged).
  bool LoadScene(std::string_view name);
  std::shared_ptr<SceneLoadOperation> LoadSceneAsync(std::string_view name);
  const std::string& sceneName() const { return sceneName_; }
  // Keeps `node` (moved under the persistent root) across scene changes.
  void KeepAcrossScenes(Node* node);

  void Destroy(Node* node);
  // Runs one frame of `dt` seconds.
  void Step(float dt);
  double time() const { return time_; }
  int64_t frameCount() const { return frame_; }
  float lastDelta() const { return lastDt_; }

  SequenceId StartSequence(Node* owner, Sequence seq, std::string label = {});
  void StopSequence(SequenceId id) { sequences_.Stop(id); }
  SequenceScheduler& sequences() { return sequences_; }
  TweenManager& tweens() { return *tweens_; }
  InputSystem& input() { return *input_; }

  // Lays out every node now (layout groups, lists) instead of waiting for the frame.
  void ForceLayout();
  // Builds the draw list of the active tree in drawing order.
  void BuildDrawList(DrawList& out);
  // The backend the frame renders to (none: nothing drawn).
  void SetBackend(RenderBackend* backend) { backend_ = backend; }
  RenderBackend* backend() const { return backend_; }
  const DrawList& lastDrawList() const { return drawList_; }

  // Hooks run at a point of the frame with the frame's dt; returns an id.
  int AddFrameHook(FramePhase phase, std::function<void(World&, float)> hook);
  void RemoveFrameHook(int id);

  // Per-world state of other engine parts (the physics world, caches), made on first use.
  template <class T>
  T& Service() {
    auto it = services_.find(std::type_index(typeid(T)));
    if (it == services_.end())
      it = services_.emplace(std::type_index(typeid(T)), std::shared_ptr<void>(std::make_shared<T>(*this)))
               .first;
    return *static_cast<T*>(it->second.get());
  }

  // Nodes in drawing order front-to-back with their sorting, for hit-testing.
  void CollectHitOrder(std::vector<Node*>& out);

  // Internal: lifecycle bookkeeping used by Node and Component.
  void RegisterNode(Node* n);
  void UnregisterNode(Node* n);
  void OnComponentAwake(Component* c);
  void OnComponentGone(Component* c);
  void NodeActivated(Node* n);

 private:
  void SwitchScene(const std::string& name, SceneLoadOperation* op);
  void FlushDestroyed();
  void DestroyNow(std::unique_ptr<Node> node);
  void RunHooks(FramePhase phase, float dt);
  void LayoutNode(Node* n);
  void CollectSubtreeIds(Node* n, std::unordered_set<uint64_t>& ids);
  bool IsLiveComponent(Component* c) const;

  Vec2 designSize_;
  std::unique_ptr<Node> screen_;
  Node* sceneRoot_ = nullptr;
  Node* persistentRoot_ = nullptr;
  std::string sceneName_;
  std::shared_ptr<SceneLoadOperation> pendingScene_;
  std::unordered_map<uint64_t, Node*> nodes_;
  std::vector<Node*> pendingDestroy_;
  std::vector<Component*> updatables_;
  std::vector<Component*> pendingStart_;
  SequenceScheduler sequences_;
  std::unique_ptr<TweenManager> tweens_;
  std::unique_ptr<InputSystem> input_;
  std::unique_ptr<Prefabs> prefabs_;
  RenderBackend* backend_ = nullptr;
  DrawList drawList_;
  struct Hook {
    int id;
    FramePhase phase;
    std::function<void(World&, float)> fn;
  };
  std::vector<Hook> hooks_;
  int nextHook_ = 1;
  std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
  double time_ = 0;
  float lastDt_ = 0;
  int64_t frame_ = 0;
  std::unordered_set<Component*> liveComponents_;  // woken and not yet gone
  int layoutCount_ = 0;                            // live components with a Layout step
  std::vector<VisitItem> visitScratch_;
  bool stepping_ = false;  // inside Step: destruction waits for the end of the frame
  bool inUpdate_ = false;
  bool tearingDown_ = false;
};

}  // namespace engine
