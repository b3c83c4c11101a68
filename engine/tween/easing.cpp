/*
 * Turns a curve and a progress t into an eased progress, and a curve name from data into a curve.
 * Evaluate keeps no state: it pins both ends first, so the formulas work on values strictly
 * between 0 and 1. ParseEase reduces a spelling to one plain form and looks that up in a table, so
 * a new curve needs both a case and a table row before data can name it.
 */
#include "engine/tween/easing.h"

#include <cctype>
#include <cmath>
#include <string>

#include "engine/core/math.h"

namespace engine {

float Evaluate(Ease ease, float t) {
  // Pinning makes the ends exact: OutElastic's formula at t = 1 would give about 1.0005.
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  constexpr float c1 = 1.70158f, c3 = c1 + 1;
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad:
      // The halves meet at 0.5; t = 0.25 gives 0.125 and t = 0.75 gives 0.875.
      return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.f) / 2;
    case Ease::InCubic:
      return t * t * t;
    case Ease::OutCubic:
      return 1 - std::pow(1 - t, 3.f);
    case Ease::InOutCubic:
      return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.f) / 2;
    case Ease::InQuart:
      return t * t * t * t;
    case Ease::OutQuart:
      return 1 - std::pow(1 - t, 4.f);
    case Ease::InOutQuart:
      return t < 0.5f ? 8 * t * t * t * t : 1 - std::pow(-2 * t + 2, 4.f) / 2;
    case Ease::OutQuint:
      return 1 - std::pow(1 - t, 5.f);
    case Ease::InSine:
      return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine:
      return std::sin(t * kPi / 2);
    case Ease::InOutSine:
      return -(std::cos(kPi * t) - 1) / 2;
    case Ease::InBack:
      // Dips below 0 first: t = 0.5 gives about 0.338 - 0.425 = -0.088.
      return c3 * t * t * t - c1 * t * t;
    case Ease::OutBack:
      return 1 + c3 * std::pow(t - 1, 3.f) + c1 * std::pow(t - 1, 2.f);
    // Four arcs of one parabola. Each shift centres t on its arc and the constant is that arc's
    // low point; at t = 1 / d1 the second gives 0.25 + 0.75 = 1, where the first ends.
    case Ease::OutBounce: {
      constexpr float n1 = 7.5625f, d1 = 2.75f;
      if (t < 1 / d1) return n1 * t * t;
      if (t < 2 / d1) {
        t -= 1.5f / d1;
        return n1 * t * t + 0.75f;
      }
      if (t < 2.5f / d1) {
        t -= 2.25f / d1;
        return n1 * t * t + 0.9375f;
      }
      t -= 2.625f / d1;
      return n1 * t * t + 0.984375f;
    }
    case Ease::OutCircular:
      return std::sqrt(1 - std::pow(t - 1, 2.f));
    case Ease::OutElastic: {
      constexpr float c4 = (2 * kPi) / 3;
      return std::pow(2.f, -10 * t) * std::sin((t * 10 - 0.75f) * c4) + 1;
    }
  }
  return t;
}

bool ParseEase(std::string_view name, Ease& out) {
  std::string key;
  // The unsigned char cast matters because tolower is undefined for negative char values.
  for (char c : name)
    if (c != '-' && c != '_' && c != ' ')
      key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // A prefix test: "ease-out-back" becomes "easeoutback", then "outback". A bare "ease" leaves an
  // empty key, which matches no row.
  if (key.rfind("ease", 0) == 0) key = key.substr(4);
  static const struct {
    const char* name;
    Ease ease;
  } kNames[] = {
      {"linear", Ease::Linear},         {"inquad", Ease::InQuad},        {"outquad", Ease::OutQuad},
      {"inoutquad", Ease::InOutQuad},   {"incubic", Ease::InCubic},      {"outcubic", Ease::OutCubic},
      {"inoutcubic", Ease::InOutCubic}, {"inquart", Ease::InQuart},      {"outquart", Ease::OutQuart},
      {"inoutquart", Ease::InOutQuart}, {"outquint", Ease::OutQuint},    {"insine", Ease::InSine},
      {"outsine", Ease::OutSine},       {"inoutsine", Ease::InOutSine},  {"inback", Ease::InBack},
      {"outback", Ease::OutBack},       {"outbounce", Ease::OutBounce},  {"outcircular", Ease::OutCircular},
      {"outcirc", Ease::OutCircular},   {"outelastic", Ease::OutElastic}};
  for (auto& n : kNames)
    if (key == n.name) {
      out = n.ease;
      return true;
    }
  return false;
}

}  // namespace engine
