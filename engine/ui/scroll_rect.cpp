/*
 * Scrolls a content node inside a viewport by changing its anchored position, and reports a long
 * enough pull past the start as a refresh request. The drag handlers make the content follow the
 * pointer; Update measures the speed during a drag and afterwards uses it to glide or spring back.
 * CalculateOffset supplies the correction that brings the content back to its bounds for all of
 * these. Moves made here end in NotifyIfMoved, which raises onValueChanged. PullToRefresh hooks
 * onto the end of a drag and reads the overscroll at that moment.
 */
#include "engine/ui/scroll_rect.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/core/node.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/canvas_group.h"

namespace engine {
namespace {

// Critically damped spring towards `target` taking about `smoothTime` seconds.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
  // The floor keeps the division below finite when the elasticity is 0.
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.f / smoothTime;
  float x = omega * dt;
  // Approximates e^-x: for x = 1 it gives 1 / 2.715, about 0.368. It stays between 0 and 1 however
  // long the frame is.
  float k = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * k;
  float out = target + (change + temp) * k;
  // True when the step reached or passed the target from either side; landing on it there prevents
  // swinging back and forth.
  if ((target - current > 0) == (out > target)) {
    out = target;
    velocity = 0;
  }
  return out;
}

// How far the content follows a pull past its end: less and less the further it goes.
float RubberDelta(float overStretch, float viewSize) {
  if (viewSize <= 0) return 0;
  // A pull of 100 past the end of a 500 view shows as about 49.5. The result approaches viewSize
  // but does not reach it, and keeps the sign of the pull.
  return (1.f - 1.f / (std::fabs(overStretch) * 0.55f / viewSize + 1.f)) * viewSize *
         (overStretch < 0 ? -1.f : 1.f);
}

float Axis(Vec2 v, int a) {
  return a == 0 ? v.x : v.y;
}
void SetAxis(Vec2& v, int a, float value) {
  (a == 0 ? v.x : v.y) = value;
}

constexpr float kSnap = 0.01f;   // closer than this to the bounds counts as inside
constexpr float kStopSpeed = 1;  // slower than this (units per second) counts as stopped
constexpr float kSettle = 0.5f;  // a spring this close to the bounds lands on them

}  // namespace

// Fills in only what is still unset, so nodes assigned beforehand stay and binding twice does no
// harm. Without a "Viewport" child the node itself is the viewport.
void ScrollRect::Bind(Binder&) {
  if (!node()) return;
  if (!viewport) viewport = node()->FindChild("Viewport");
  if (!viewport) viewport = node();
  if (!content) content = viewport->FindChild("Content");
  if (!content) content = node()->FindDescendant("Content");
}

void ScrollRect::Awake() {
  if (mask && viewport && !viewport->GetComponent<RectMask>()) viewport->AddComponent<RectMask>();
  prevPosition_ = ContentPosition();
  // Sets the baseline for NotifyIfMoved, so that only a change from the starting position raises
  // the event.
  lastNormalized_ = normalizedPosition();
  // A finger put on a gliding view holds it still.
  if (World* w = world()) {
    // The listener captures this object, so OnDestroy has to remove it.
    fingerListener_ = w->input().onFingerDown.Add([this](Vec2 at) {
      if (!viewport || !isActiveAndEnabled()) return;
      if (viewport->LocalRect().Contains(viewport->WorldToLocal(at))) StopMovement();
    });
  }
}

void ScrollRect::OnDestroy() {
  if (World* w = world(); w && fingerListener_) w->input().onFingerDown.Remove(fingerListener_);
  fingerListener_ = 0;
}

void ScrollRect::Load(const nlohmann::json& j, LoadContext& ctx) {
  horizontal = ctx.Bool(j, "horizontal", horizontal);
  vertical = ctx.Bool(j, "vertical", vertical);
  // A missing key reads as empty and leaves the movement type as it was.
  std::string m = ctx.String(j, "movementType", "");
  if (m == "elastic")
    movementType = MovementType::Elastic;
  else if (m == "clamped")
    movementType = MovementType::Clamped;
  else if (m == "unrestricted")
    movementType = MovementType::Unrestricted;
  else if (!m.empty())
    ctx.FailAt("movementType", "expected \"elastic\", \"clamped\" or \"unrestricted\"");
  elasticity = ctx.Float(j, "elasticity", elasticity);
  inertia = ctx.Bool(j, "inertia", inertia);
  decelerationRate = ctx.Float(j, "decelerationRate", decelerationRate);
  if (decelerationRate < 0 || decelerationRate > 1) ctx.FailAt("decelerationRate", "must be within 0..1");
  mask = ctx.Bool(j, "mask", mask);
}

Rect ScrollRect::ViewBounds() const {
  return viewport ? viewport->LocalRect() : Rect{};
}

// Gives the content's box in viewport space, going through world space so that scale and rotation
// count. A box smaller than the view is grown to the view's size around the pivot. For content 300
// high in a 500 view with pivot y 1, the bottom moves down by 200 and the top stays, so short
// content rests at the top.
Rect ScrollRect::ContentBounds() const {
  if (!content || !viewport) return {};
  Rect r = content->LocalRect();
  Vec2 p[4] = {{r.x, r.y}, {r.x + r.w, r.y}, {r.x, r.y + r.h}, {r.x + r.w, r.y + r.h}};
  float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = -x0, y1 = -x0;
  for (Vec2 q : p) {
    Vec2 v = viewport->WorldToLocal(content->LocalToWorld(q));
    x0 = std::min(x0, v.x);
    x1 = std::max(x1, v.x);
    y0 = std::min(y0, v.y);
    y1 = std::max(y1, v.y);
  }
  Rect b{x0, y0, x1 - x0, y1 - y0};
  Rect view = ViewBounds();
  Vec2 pivot = content->rect.pivot;
  if (b.w < view.w) {
    float excess = view.w - b.w;
    b.x -= excess * pivot.x;
    b.w = view.w;
  }
  if (b.h < view.h) {
    float excess = view.h - b.h;
    b.y -= excess * pivot.y;
    b.h = view.h;
  }
  return b;
}

// Returns what must be added after moving by `delta` so that the content covers the view again.
// With the view's top at 500 and the content's top moved to 480, offset.y is 20. As ContentBounds
// is at least as large as the view, a gap can open on only one side of an axis.
Vec2 ScrollRect::CalculateOffset(Vec2 delta) const {
  Vec2 offset;
  if (movementType == MovementType::Unrestricted || !content || !viewport) return offset;
  Rect c = ContentBounds(), v = ViewBounds();
  if (horizontal) {
    float min = c.x + delta.x, max = c.x + c.w + delta.x;
    if (min > v.x)
      offset.x = v.x - min;
    else if (max < v.x + v.w)
      offset.x = v.x + v.w - max;
  }
  if (vertical) {
    float min = c.y + delta.y, max = c.y + c.h + delta.y;
    if (max < v.y + v.h)
      offset.y = v.y + v.h - max;
    else if (min > v.y)
      offset.y = v.y - min;
  }
  return offset;
}

Vec2 ScrollRect::ContentPosition() const {
  return content ? content->rect.anchoredPosition : Vec2{};
}

void ScrollRect::SetContentPosition(Vec2 p) {
  if (!content) return;
  Vec2 cur = content->rect.anchoredPosition;
  // An axis that does not scroll keeps its current value whatever the caller asked for.
  if (!horizontal) p.x = cur.x;
  if (!vertical) p.y = cur.y;
  if (p == cur) return;
  content->rect.anchoredPosition = p;
  NotifyIfMoved();
}

void ScrollRect::NotifyIfMoved() {
  Vec2 n = normalizedPosition();
  if (n == lastNormalized_) return;
  // Stored before the event, so a listener that moves the content again is compared with the new
  // value.
  lastNormalized_ = n;
  onValueChanged.Invoke(n);
}

Vec2 ScrollRect::viewportSize() const {
  return ViewBounds().Size();
}

// Unlike ContentBounds, this is the content's own size, not grown to fill the view.
Vec2 ScrollRect::contentSize() const {
  if (!content || !viewport) return {};
  Rect r = content->LocalRect();
  Vec2 a = viewport->WorldToLocal(content->LocalToWorld({r.x, r.y}));
  Vec2 b = viewport->WorldToLocal(content->LocalToWorld({r.x + r.w, r.y + r.h}));
  return {std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

Vec2 ScrollRect::normalizedPosition() const {
  Rect c = ContentBounds(), v = ViewBounds();
  Vec2 out;
  for (int a = 0; a < 2; ++a) {
    float cmin = a == 0 ? c.x : c.y, csize = a == 0 ? c.w : c.h;
    float vmin = a == 0 ? v.x : v.y, vsize = a == 0 ? v.w : v.h;
    float hidden = csize - vsize;
    // 0 is the left or bottom end and 1 the right or top. A view from 0 to 500 over content from
    // -1000 to 500 hides 1000 and gives 1. When nothing is hidden the division is avoided and the
    // result is 0 or 1.
    float n = hidden <= kSnap ? (vmin > cmin + kSnap ? 1.f : 0.f) : (vmin - cmin) / hidden;
    SetAxis(out, a, n);
  }
  return out;
}

void ScrollRect::SetNormalizedPosition(Vec2 p) {
  if (!content) return;
  Rect c = ContentBounds(), v = ViewBounds();
  Vec2 pos = ContentPosition();
  // How far the bounds move in viewport units per unit of content position.
  Vec2 scale{1, 1};
  // The bounds are in viewport units but the position is in the parent's. If the parent is drawn
  // at twice the scale, a shift of 100 in the viewport takes only 50 here.
  if (Node* parent = content->parent(); parent && parent != viewport) {
    Vec2 o = viewport->WorldToLocal(parent->LocalToWorld({0, 0}));
    Vec2 ux = viewport->WorldToLocal(parent->LocalToWorld({1, 0})) - o;
    Vec2 uy = viewport->WorldToLocal(parent->LocalToWorld({0, 1})) - o;
    scale = {ux.x != 0 ? ux.x : 1, uy.y != 0 ? uy.y : 1};
  }
  for (int a = 0; a < 2; ++a) {
    float cmin = a == 0 ? c.x : c.y, csize = a == 0 ? c.w : c.h;
    float vmin = a == 0 ? v.x : v.y, vsize = a == 0 ? v.w : v.h;
    float hidden = csize - vsize;
    if (hidden <= 0) continue;
    // Outside 0..1 the content goes past an end (an overshooting animation); an
    // elastic view springs back from there, a clamped one never goes.
    float n = movementType == MovementType::Clamped ? std::clamp(Axis(p, a), 0.f, 1.f) : Axis(p, a);
    // With the view starting at 0, 1000 hidden and n = 0.25, the content should start at -250; if
    // it starts at -1000 now, it moves by 750.
    float want = vmin - n * hidden;
    SetAxis(pos, a, Axis(pos, a) + (want - cmin) / Axis(scale, a));
  }
  content->rect.anchoredPosition = pos;
  NotifyIfMoved();
  // Keeps a drag in progress from counting this move as finger speed in the next Update.
  prevPosition_ = ContentPosition();
}

void ScrollRect::SetVerticalNormalizedPosition(float y) {
  SetNormalizedPosition({normalizedPosition().x, y});
}

float ScrollRect::overscrollStart() const {
  if (!content || !viewport) return 0;
  Rect c = ContentBounds(), v = ViewBounds();
  // A view that scrolls both ways measures the gap at the top only; the left edge counts just when
  // vertical is off.
  if (vertical) return std::max(0.f, (v.y + v.h) - (c.y + c.h));
  return std::max(0.f, c.x - v.x);
}

// The parent's space stays put while the content moves, so the drag is not measured against
// something it shifts itself.
Vec2 ScrollRect::PointerInContentParent(Vec2 world) const {
  Node* parent = content ? content->parent() : nullptr;
  return parent ? parent->WorldToLocal(world) : world;
}

void ScrollRect::OnBeginDrag(PointerEvent& e) {
  if (!content || !isActiveAndEnabled()) return;
  dragging_ = true;
  velocity_ = {};
  dragStartPointer_ = PointerInContentParent(e.position);
  dragStartContent_ = ContentPosition();
  prevPosition_ = dragStartContent_;
  e.used = true;
  onBeginDrag.Invoke();
}

void ScrollRect::OnDrag(PointerEvent& e) {
  if (!dragging_ || !content) return;
  // Worked out from the start of the drag each time, so the rubber band's shortening does not add
  // up from one event to the next.
  Vec2 pos = dragStartContent_ + (PointerInContentParent(e.position) - dragStartPointer_);
  Vec2 offset = CalculateOffset(pos - ContentPosition());
  pos += offset;
  if (movementType == MovementType::Elastic) {
    Vec2 view = ViewBounds().Size();
    // The offset has already put the content on its bounds; this lets it back out by the shortened
    // amount, so 100 past the end of a 500 view becomes about 49.5.
    if (offset.x != 0) pos.x -= RubberDelta(offset.x, view.x);
    if (offset.y != 0) pos.y -= RubberDelta(offset.y, view.y);
  }
  SetContentPosition(pos);
  e.used = true;
}

void ScrollRect::OnEndDrag(PointerEvent& e) {
  if (!dragging_) return;
  // velocity_ is left alone here, as Update needs it for the glide.
  dragging_ = false;
  e.used = true;
  onEndDrag.Invoke();
}

void ScrollRect::Update(float dt) {
  if (!content || dt <= 0) return;
  Vec2 offset = CalculateOffset({});
  if (!dragging_ && (offset != Vec2{} || velocity_ != Vec2{})) {
    Vec2 pos = ContentPosition();
    for (int a = 0; a < 2; ++a) {
      bool on = a == 0 ? horizontal : vertical;
      float v = Axis(velocity_, a);
      if (!on) {
        SetAxis(velocity_, a, 0);
        continue;
      }
      float off = Axis(offset, a);
      // Outside its bounds an elastic view springs back even with inertia off, starting from the
      // speed it already has.
      if (movementType == MovementType::Elastic && off != 0) {
        float p = Axis(pos, a);
        if (std::fabs(off) < kSettle) {
          p += off;
          v = 0;
        } else {
          p = SmoothDamp(p, p + off, v, elasticity, dt);
          if (std::fabs(v) < kStopSpeed) v = 0;
        }
        SetAxis(pos, a, p);
      } else if (inertia) {
        // The rate is the share of speed left after one second, whatever the frame rate. At 0.25,
        // a speed of 1000 is 500 after half a second; at 1 it does not slow down, at 0 it stops at
        // once.
        v *= std::pow(decelerationRate, dt);
        if (std::fabs(v) < kStopSpeed) v = 0;
        SetAxis(pos, a, Axis(pos, a) + v * dt);
      } else {
        v = 0;
      }
      SetAxis(velocity_, a, v);
    }
    if (movementType == MovementType::Clamped) {
      // Measured for the new position before it is applied, so a clamped view does not show a
      // frame past its end.
      Vec2 back = CalculateOffset(pos - ContentPosition());
      pos += back;
      // Running into an end stops the glide along that axis.
      if (back.x != 0) velocity_.x = 0;
      if (back.y != 0) velocity_.y = 0;
    }
    SetContentPosition(pos);
  }
  if (dragging_ && inertia) {
    Vec2 now = (ContentPosition() - prevPosition_) / dt;
    // Blending evens out jerky pointer moves: a frame of 0.02 s takes a fifth of the new speed,
    // one of 0.1 s or more takes all of it. A finger resting before release lets the speed fade,
    // so little glide is left.
    velocity_ = Lerp(velocity_, now, std::min(1.f, dt * 10));
  }
  prevPosition_ = ContentPosition();
}

// ---- Pull to refresh

void PullToRefresh::Bind(Binder&) {
  if (!node()) return;
  scroll_ = node()->GetComponent<ScrollRect>();
  if (!indicator) indicator = node()->FindDescendant("Refresh Indicator");
}

void PullToRefresh::Awake() {
  if (indicator) indicator->SetActive(false);
  // Relies on Bind having set scroll_; the captured object is why OnDestroy removes the listener.
  if (scroll_) listener_ = scroll_->onEndDrag.Add([this] { Released(); });
}

void PullToRefresh::OnDestroy() {
  if (scroll_ && listener_) scroll_->onEndDrag.Remove(listener_);
  listener_ = 0;
}

void PullToRefresh::Load(const nlohmann::json& j, LoadContext& ctx) {
  threshold = ctx.Float(j, "threshold", threshold);
  // pullProgress divides by the threshold, and at 0 any release would count as a pull.
  if (threshold <= 0) ctx.FailAt("threshold", "must be above 0");
}

void PullToRefresh::Released() {
  // The content still sits where the finger left it: it springs back afterwards.
  if (refreshing_ || !isActiveAndEnabled() || !scroll_) return;
  if (scroll_->overscrollStart() < threshold) return;
  // Set before the event so that a handler may call EndRefresh straight away and have it last.
  refreshing_ = true;
  if (indicator) indicator->SetActive(true);
  onRefresh.Invoke();
}

// Whoever handles onRefresh must call this when done; until then further pulls are ignored.
void PullToRefresh::EndRefresh() {
  refreshing_ = false;
  if (indicator) indicator->SetActive(false);
}

float PullToRefresh::pullProgress() const {
  if (!scroll_ || threshold <= 0) return 0;
  // A pull of 30 against a threshold of 120 gives 0.25; pulling beyond the threshold stays at 1.
  return std::clamp(scroll_->overscrollStart() / threshold, 0.f, 1.f);
}

}  // namespace engine
