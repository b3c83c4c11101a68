#pragma once
// Shared bits of the widget tests: readable points in failures, taps and drags
// through the input queue, and a vertical scroll view fixture.
#include <ostream>

#include "engine/core/math.h"
#include "engine/core/node.h"
#include "engine/core/world.h"
#include "engine/input/input.h"

namespace engine {

inline void PrintTo(const Vec2& v, std::ostream* os) {
  *os << "(" << v.x << ", " << v.y << ")";
}

namespace testui {

constexpr float kFrame = 1 / 60.f;

// Screen position (y down) of a node's local point.
inline Vec2 ScreenOf(World& w, const Node* n, Vec2 local = {}) {
  Vec2 p = n->LocalToWorld(local);
  return {p.x, w.designSize().y - p.y};
}

inline void Tap(World& w, Vec2 screen) {
  w.input().queue().PointerDown(screen);
  w.input().queue().PointerUp(screen);
  w.Step(kFrame);
}

// Presses at `from`, moves in `steps` frames to `to`, and lifts when `release`.
inline void Drag(World& w, Vec2 from, Vec2 to, int steps, bool release = true) {
  w.input().queue().PointerDown(from);
  w.Step(kFrame);
  for (int i = 1; i <= steps; ++i) {
    w.input().queue().PointerMove(Lerp(from, to, static_cast<float>(i) / static_cast<float>(steps)));
    w.Step(kFrame);
  }
  if (release) {
    w.input().queue().PointerUp(to);
    w.Step(kFrame);
  }
}

inline void RunFor(World& w, float seconds) {
  for (float t = 0; t < seconds; t += kFrame) w.Step(kFrame);
}

// A scroll view node with "Viewport/Content"; the content hangs from the top.
inline Node* MakeScrollView(World& w, Vec2 viewSize, float contentHeight) {
  Node* view = w.CreateNode("list");
  view->SetSize(viewSize);
  Node* viewport = view->CreateChild("Viewport");
  viewport->rect.anchorMin = {0, 0};
  viewport->rect.anchorMax = {1, 1};
  viewport->rect.sizeDelta = {0, 0};
  Node* content = viewport->CreateChild("Content");
  content->rect.anchorMin = {0, 1};
  content->rect.anchorMax = {1, 1};
  content->rect.pivot = {0.5f, 1};
  content->rect.sizeDelta = {0, contentHeight};
  return view;
}

}  // namespace testui
}  // namespace engine
