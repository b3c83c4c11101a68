/*
 * Moves the node by each drag delta and reports the lift from OnPointerUp for a tap or from
 * OnEndDrag for a drag.
 */
#include "client/minigames/TouchDrag.h"

#include "engine/core/node.h"
#include "engine/input/input.h"

namespace Zekora::Controllers {

void TouchDrag::OnPointerUp(engine::PointerEvent& e) {
  if (e.dragging) return;  // the drag's end reports this one
  if (onFingerUp) onFingerUp(e.position, true);
}

void TouchDrag::OnBeginDrag(engine::PointerEvent&) {
  dragging_ = draggable;
}

void TouchDrag::OnDrag(engine::PointerEvent& e) {
  if (!dragging_ || !draggable) return;
  node()->SetWorldPosition(node()->WorldPosition() + e.delta);
}

void TouchDrag::OnEndDrag(engine::PointerEvent& e) {
  // Kept before the reset: a drag begun while draggable was off reports nothing.
  bool was = dragging_;
  dragging_ = false;
  if (was && onFingerUp) onFingerUp(e.position, false);
}

}  // namespace Zekora::Controllers
