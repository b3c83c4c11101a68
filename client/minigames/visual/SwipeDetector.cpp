/*
 * Turns the press and release points of a drag into an angle and compares it with the required
 * one; the route between them plays no part.
 */
#include "client/minigames/visual/SwipeDetector.h"

#include <cmath>

#include "engine/input/input.h"

namespace Zekora::Controllers {

float SwipeDetector::ScreenAngle(engine::Vec2 worldFrom, engine::Vec2 worldTo) {
  const float dx = worldTo.x - worldFrom.x, dyDown = worldFrom.y - worldTo.y;
  float degrees = std::atan2(dyDown, dx) * 180.f / engine::kPi;
  if (degrees < 0) degrees += 360;
  return degrees >= 360 ? degrees - 360 : degrees;
}

// Angles 350 and 10 differ by 340, which folds to 20 across the seam, so they still match at a
// tolerance of 20.
bool SwipeDetector::Matches(float angle, float required, float tolerance) {
  float diff = std::fmod(std::fabs(angle - required), 360.f);
  if (diff > 180) diff = 360 - diff;
  return diff <= tolerance;
}

void SwipeDetector::Sweep(engine::Vec2 from, engine::Vec2 to) {
  if ((to - from).Length() < minDistance) return;
  if (Matches(ScreenAngle(from, to), requiredAngle, tolerance) && onRightDirection) onRightDirection();
  if (onSwipe) onSwipe();
}

void SwipeDetector::OnEndDrag(engine::PointerEvent& e) {
  Sweep(e.pressPosition, e.position);
}

}  // namespace Zekora::Controllers
