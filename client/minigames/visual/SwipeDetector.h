#pragma once
// Tells which way a finger swept across its node.
//
// Angles are read on the screen: degrees clockwise from "to the right", so 90 is down and
// 270 is up. A sweep counts once the finger has travelled at least `minDistance` design
// units (100 by default, about a fifth of a thumb's reach across the screen) from where it
// went down; shorter moves are not swipes at all. It matches the required angle when it is
// within `tolerance` degrees either side. The arrow game sets 20 degrees when arrows come in
// the eight directions 45 degrees apart (a 5-degree band between neighbours matches neither,
// so a sloppy diagonal is never taken for its neighbour) and 40 degrees when they come in
// the four directions 90 degrees apart. docs/arrow-swipe.md says the same for designers.
#include <functional>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace Zekora::Controllers {

class SwipeDetector : public engine::Component {
 public:
  static constexpr float kMinDistance = 100;
  static constexpr float kEightWayTolerance = 20;
  static constexpr float kFourWayTolerance = 40;

  float requiredAngle = 0;
  float tolerance = kEightWayTolerance;
  float minDistance = kMinDistance;
  // Reported in this order: first a sweep in the required direction, then every sweep.
  std::function<void()> onRightDirection;
  std::function<void()> onSwipe;

  // The screen angle of a move between two world points (world y grows upwards).
  static float ScreenAngle(engine::Vec2 worldFrom, engine::Vec2 worldTo);
  // Whether `angle` lies within `tolerance` of `required`, across the 0/360 seam too.
  static bool Matches(float angle, float required, float tolerance);
  // A finger that went down at `from` and came up at `to`: reports it when it is a swipe.
  void Sweep(engine::Vec2 from, engine::Vec2 to);

  bool IsPointerTarget() const override { return true; }
  bool HandlesDrag() const override { return true; }
  void OnEndDrag(engine::PointerEvent& e) override;
};

}  // namespace Zekora::Controllers
