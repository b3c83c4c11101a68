/*
 * Drains the frame's queued events and turns them into widget callbacks and game gestures. One
 * pointer is followed at a time: Down picks the click and drag handlers, Move decides whether the
 * press has become a drag, and Up ends it as a tap, a finished drag or a swipe. Handlers are kept
 * as raw pointers between events, so ComponentGone must be called before a component is freed.
 * Callbacks may remove components, which is why handlers are checked again around them.
 */
#include "engine/input/input.h"

#include <cmath>

#include "engine/core/component.h"
#include "engine/core/node.h"
#include "engine/core/world.h"

namespace engine {
namespace {

// Climbs from the hit node through its ancestors, so a press on a label inside a button reaches
// the button. Within one node the first matching component wins.
Component* NearestHandler(Node* from, bool click) {
  for (Node* n = from; n; n = n->parent()) {
    for (auto& c : n->components()) {
      if (!c->isActiveAndEnabled()) continue;
      if (click ? c->HandlesClick() : c->HandlesDrag()) return c.get();
    }
  }
  return nullptr;
}

bool HasPointerTarget(const Node* n) {
  for (auto& c : n->components())
    if (c->enabled() && c->IsPointerTarget()) return true;
  return false;
}

}  // namespace

Node* InputSystem::HitTest(Vec2 world) {
  return HitTest(world, nullptr);
}

Node* InputSystem::HitTest(Vec2 world, bool* interactable) {
  CollectDrawOrder(world_.screen(), scratch_);
  // Later items are drawn on top: look from the last one back.
  for (auto it = scratch_.rbegin(); it != scratch_.rend(); ++it) {
    const VisitItem& item = *it;
    if (!item.blocksPointer || item.node->destroyed() || !HasPointerTarget(item.node)) continue;
    if (item.clipped && !item.clipWorld.Contains(world)) continue;
    Vec2 local = item.toWorld.Inverse().Apply(world);
    if (!item.node->LocalRect().Contains(local)) continue;
    if (interactable) *interactable = item.interactable;
    return item.node;
  }
  return nullptr;
}

// Looked up by id each time, so a node destroyed during the press gives null instead of a stale
// pointer.
Node* InputSystem::pressedNode() const {
  if (!down_ || !pressedId_) return nullptr;
  Node* n = world_.FindById(pressedId_);
  return n && !n->destroyed() ? n : nullptr;
}

void InputSystem::SetFocus(Component* c) {
  if (c == focused_) return;
  Component* old = focused_;
  // Set before the callbacks because the component losing focus may itself call SetFocus; c is
  // then told it has focus only if that is still true.
  focused_ = c;
  if (old) old->OnFocusChanged(false);
  if (focused_ == c && c) c->OnFocusChanged(true);
}

void InputSystem::ComponentGone(Component* c) {
  if (dragHandler_ == c) dragHandler_ = nullptr;
  if (clickHandler_ == c) clickHandler_ = nullptr;
  if (focused_ == c) focused_ = nullptr;
}

bool InputSystem::HandlerAlive(Component* c) const {
  return c && c->node() && !c->node()->destroyed() && c->isActiveAndEnabled();
}

void InputSystem::MakeEvent(PointerEvent& e, Vec2 world, Vec2 delta) const {
  e.pointer = pointer_;
  e.position = world;
  e.pressPosition = pressPosition_;
  e.delta = delta;
  e.pressed = pressedNode();
  e.dragging = dragging_;
}

void InputSystem::Process() {
  backThisFrame_ = false;
  std::vector<InputEvent> events;
  // Swapped out so that events queued by a callback wait for the next Process instead of growing
  // the list being walked.
  events.swap(queue_.events);
  float h = world_.designSize().y;
  for (auto& ev : events) {
    // Screen y runs down and world y runs up: with a design height of 1000, y 100 becomes 900.
    Vec2 world{ev.position.x, h - ev.position.y};
    switch (ev.kind) {
      case InputEventKind::PointerDown:
        if (!down_) Down(world, ev.pointer);
        break;
      case InputEventKind::PointerMove:
        if (down_ && ev.pointer == pointer_) Move(world);
        break;
      case InputEventKind::PointerUp:
        if (down_ && ev.pointer == pointer_) Up(world);
        break;
      case InputEventKind::Back:
        backThisFrame_ = true;
        onBack.Invoke();
        break;
      case InputEventKind::Text:
        if (focused_) focused_->OnText(ev.text);
        break;
      case InputEventKind::Backspace:
        if (focused_) focused_->OnKey(Key::Backspace);
        break;
      case InputEventKind::Enter:
        if (focused_) focused_->OnKey(Key::Enter);
        break;
    }
  }
}

void InputSystem::Down(Vec2 world, int pointer) {
  down_ = true;
  dragging_ = false;
  pointer_ = pointer;
  position_ = pressPosition_ = world;
  bool interactable = true;
  Node* hit = HitTest(world, &interactable);
  pressedId_ = hit ? hit->id() : 0;
  // A subtree that is not interactable catches the press but hands no click on.
  clickHandler_ = hit && interactable ? NearestHandler(hit, true) : nullptr;
  dragHandler_ = hit ? NearestHandler(hit, false) : nullptr;
  // A press on anything but the focused component takes the focus away. This comes before
  // OnPointerDown, so the pressed component can claim focus there without losing it again.
  if (focused_ && focused_ != clickHandler_) SetFocus(nullptr);
  PointerEvent e;
  MakeEvent(e, world, {});
  if (clickHandler_) clickHandler_->OnPointerDown(e);
  onFingerDown.Invoke(world);
}

void InputSystem::Move(Vec2 world) {
  Vec2 delta = world - position_;
  position_ = world;
  // With the threshold at 20, a press at x 0 moved to 12 stays a press. Moved on to 25 it becomes
  // a drag, and the first OnDrag carries 25, not the last step of 13.
  if (!dragging_ && (world - pressPosition_).Length() > dragThreshold) {
    dragging_ = true;
    // The press becomes a drag: the pressed widget lets go without a click.
    PointerEvent up;
    MakeEvent(up, world, delta);
    if (HandlerAlive(clickHandler_)) clickHandler_->OnPointerUp(up);
    clickHandler_ = nullptr;
    // The first drag step carries the whole way from the press, so the deltas
    // a handler adds up always equal the finger's movement.
    PointerEvent begin;
    MakeEvent(begin, world, world - pressPosition_);
    if (HandlerAlive(dragHandler_)) dragHandler_->OnBeginDrag(begin);
    PointerEvent first;
    MakeEvent(first, world, world - pressPosition_);
    if (HandlerAlive(dragHandler_)) dragHandler_->OnDrag(first);
  } else if (dragging_) {
    PointerEvent e;
    MakeEvent(e, world, delta);
    if (HandlerAlive(dragHandler_)) dragHandler_->OnDrag(e);
  }
  onFingerMove.Invoke(world, delta);
}

void InputSystem::Up(Vec2 world) {
  // A lift away from the last known position is played as a move first, so a fast flick that sent
  // no move events still becomes a drag rather than a tap.
  if (world.x != position_.x || world.y != position_.y) Move(world);
  PointerEvent e;
  MakeEvent(e, world, {});
  bool tap = !dragging_;
  if (dragging_) {
    if (HandlerAlive(dragHandler_)) dragHandler_->OnEndDrag(e);
  } else if (HandlerAlive(clickHandler_)) {
    Component* handler = clickHandler_;
    handler->OnPointerUp(e);
    // A click needs the finger to lift over the same widget.
    Node* over = HitTest(world, nullptr);
    bool alive = clickHandler_ == handler && HandlerAlive(handler);  // OnPointerUp may remove it
    bool inside = alive && over && (over == handler->node() || handler->node()->IsAncestorOf(over));
    if (inside) handler->OnPointerClick(e);
  }
  Vec2 start = pressPosition_;
  down_ = false;
  dragging_ = false;
  pressedId_ = 0;
  clickHandler_ = dragHandler_ = nullptr;
  onFingerUp.Invoke(world, tap);
  Vec2 d = world - start;
  // Measured straight from press to lift, so a drag out and back is neither a tap nor a swipe. For
  // (60, -90) the length is about 108, above 80, and y is the larger part, so the swipe is Down; a
  // tie between the axes goes to left or right.
  if (!tap && d.Length() >= swipeMinDistance) {
    SwipeDirection dir;
    if (std::fabs(d.x) >= std::fabs(d.y))
      dir = d.x > 0 ? SwipeDirection::Right : SwipeDirection::Left;
    else
      dir = d.y > 0 ? SwipeDirection::Up : SwipeDirection::Down;
    onSwipe.Invoke(dir, start, world);
  }
}

}  // namespace engine
