#pragma once
// Easing curves: f(0) = 0, f(1) = 1 (back and elastic overshoot on the way).
#include <string_view>

namespace engine {

enum class Ease {
  Linear,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  OutQuint,
  InSine,
  OutSine,
  InOutSine,
  InBack,
  OutBack,
  OutBounce,
  OutCircular,
  OutElastic,
};

float Evaluate(Ease ease, float t);
// "easeOutBack", "outBack", "ease-out-back", "linear": false when unknown.
bool ParseEase(std::string_view name, Ease& out);

}  // namespace engine
