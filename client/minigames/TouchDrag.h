#pragma once
// Lets a finger drag its node around; reports where the finger lifted and whether the touch
// was only a tap.
#include <functional>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace Zekora::Controllers {

class TouchDrag : public engine::Component {
 public:
  bool draggable = true;
  std::function<void(engine::Vec2 position, bool wasTap)> onFingerUp;

  bool HandlesDrag() const override { return true; }
  bool HandlesClick() const override { return true; }
  void OnPointerUp(engine::PointerEvent& e) override;
  void OnBeginDrag(engine::PointerEvent& e) override;
  void OnDrag(engine::PointerEvent& e) override;
  void OnEndDrag(engine::PointerEvent& e) override;

 private:
  bool dragging_ = false;
};

}  // namespace Zekora::Controllers
