#pragma once
// Reading and writing a colour through the animated channels (alpha alone, or the whole
// colour), shared by the widgets that tweens and animators fade and tint.
#include "engine/core/component.h"

namespace engine {

inline bool ReadColour(const Color& c, AnimChannel ch, float v[4]) {
  if (ch == AnimChannel::Alpha) {
    v[0] = c.a;
    return true;
  }
  if (ch == AnimChannel::Colour) {
    v[0] = c.r, v[1] = c.g, v[2] = c.b, v[3] = c.a;
    return true;
  }
  return false;
}

inline bool WriteColour(Color& c, AnimChannel ch, const float v[4]) {
  if (ch == AnimChannel::Alpha) {
    c.a = v[0];
    return true;
  }
  if (ch == AnimChannel::Colour) {
    c = {v[0], v[1], v[2], v[3]};
    return true;
  }
  return false;
}

}  // namespace engine
