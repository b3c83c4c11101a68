#pragma once
// Scroll view: a viewport that shows part of a larger content node, dragged by
// the pointer, with inertia and with the content kept inside its bounds.
#include "engine/core/component.h"
#include "engine/core/event.h"

namespace engine {

enum class MovementType { Unrestricted, Elastic, Clamped };

class ScrollRect : public Component {
 public:
  ScrollRect() { wantsUpdate_ = true; }
  Node* content = nullptr;   // "Content" (or "Viewport/Content") unless set
  Node* viewport = nullptr;  // "Viewport" child, else the scroll view's own node
  bool horizontal = false;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  float elasticity = 0.1f;  // seconds to spring back
  bool inertia = true;
  float decelerationRate = 0.135f;  // velocity kept after one second
  bool mask = true;                 // clip the content to the viewport
  Event<Vec2> onValueChanged;       // normalised position
  Event<> onBeginDrag, onEndDrag;

  Vec2 velocity() const { return velocity_; }
  void SetVelocity(Vec2 v) { velocity_ = v; }
  void StopMovement() { velocity_ = {}; }
  bool dragging() const { return dragging_; }
  // 0..1 per axis: x 0 = left, y 0 = bottom, 1 = top.
  Vec2 normalizedPosition() const;
  void SetNormalizedPosition(Vec2 p);
  float verticalNormalizedPosition() const { return normalizedPosition().y; }
  void SetVerticalNormalizedPosition(float y);
  // How far the content is pulled past its start (top, or left): > 0 while overscrolled.
  float overscrollStart() const;
  // Content size and viewport size in viewport units.
  Vec2 contentSize() const;
  Vec2 viewportSize() const;

  void Bind(Binder& b) override;
  void Awake() override;
  void OnDestroy() override;
  void Load(const nlohmann::json& j, LoadContext& ctx) override;
  void Update(float dt) override;
  bool HandlesDrag() const override { return true; }
  // The whole view catches drags, also between rows.
  bool IsPointerTarget() const override { return true; }
  void OnBeginDrag(PointerEvent& e) override;
  void OnDrag(PointerEvent& e) override;
  void OnEndDrag(PointerEvent& e) override;

 private:
  // Offset that would bring the content, moved by `delta`, back inside the viewport.
  Vec2 CalculateOffset(Vec2 delta) const;
  Vec2 ContentPosition() const;
  void SetContentPosition(Vec2 p);
  // Content bounds in viewport space, grown to the viewport's size along an axis
  // where the content is smaller (it then rests against its pivot's side).
  Rect ContentBounds() const;
  Rect ViewBounds() const;
  Vec2 PointerInContentParent(Vec2 world) const;
  void NotifyIfMoved();
  Vec2 velocity_;
  bool dragging_ = false;
  Vec2 dragStartPointer_, dragStartContent_;
  Vec2 prevPosition_;
  Vec2 lastNormalized_{-1, -1};
  int fingerListener_ = 0;
};

// Pull-to-refresh on the scroll view of the same node: pulling the content past
// its top by `threshold` and letting go runs the listeners once until EndRefresh.
class PullToRefresh : public Component {
 public:
  float threshold = 150;
  Event<> onRefresh;
  Node* indicator = nullptr;  // "Refresh Indicator" child unless set; shown while refreshing
  bool refreshing() const { return refreshing_; }
  // The owner's load finished: hide the indicator and allow the next pull.
  void EndRefresh();
  // Progress of the current pull, 0..1.
  float pullProgress() const;

  void Bind(Binder& b) override;
  void Awake() override;
  void OnDestroy() override;
  void Load(const nlohmann::json& j, LoadContext& ctx) override;

 private:
  void Released();
  ScrollRect* scroll_ = nullptr;
  int listener_ = 0;
  bool refreshing_ = false;
};

}  // namespace engine
