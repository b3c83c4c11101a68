#pragma once
// The frame's draw list: what the tree asks to be drawn, in drawing order
// (first command at the back). Backends draw it; the headless backend only keeps it.
//
// Coordinates are design units of the screen (1080 x 1920 by default), origin at
// the top-left corner, y growing downwards. Every command carries its node's
// local rectangle and the transform from that local space (y up) to the screen,
// plus the four screen corners of the rectangle for convenience.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/text_layout.h"

namespace engine {

enum class DrawKind : uint8_t {
  Picture,       // textured quad (sprite), optionally sliced or filled
  SolidRect,     // plain colour rectangle
  GradientRect,  // two-colour (horizontal/vertical) or four-corner gradient
  Line,          // polyline through points with a width
  Text,          // a laid-out text run
};

enum class FillMethod : uint8_t { None, Horizontal, Vertical, Radial360 };
enum class GradientKind : uint8_t { Horizontal, Vertical, FourCorner };

struct DrawCommand {
  DrawKind kind = DrawKind::SolidRect;
  // Geometry.
  Rect local;            // node-local rectangle (y up)
  Affine2 transform;     // local -> screen (y down)
  Vec2 corners[4];       // screen positions: top-left, top-right, bottom-right, bottom-left
  bool clipped = false;  // when set, draw only inside `clip` (screen rect; masks of scroll views)
  Rect clip;
  // Appearance.
  Color color = Color::White();  // tint; alpha already multiplied by canvas groups
  std::string picture;           // resource path of the sprite ("Common/panel"); empty = white
  // Nine-slice borders in picture pixels (left, bottom, right, top); all 0 = not sliced.
  float slice[4] = {0, 0, 0, 0};
  FillMethod fill = FillMethod::None;
  float fillAmount = 1;  // 0..1
  int fillOrigin = 0;    // horizontal: 0 left, 1 right; radial: 0 bottom, 1 right, 2 top, 3 left
  bool fillClockwise = true;
  bool preserveAspect = false;
  bool greyOut = false;  // draw desaturated
  bool shine = false;    // sweep a shine highlight across
  float shinePhase = 0;  // 0..1 position of the shine
  // Gradients.
  GradientKind gradient = GradientKind::Vertical;
  Color gradientColors[4] = {};  // two-colour: [0] start, [1] end; four-corner: TL, TR, BR, BL
  // Lines: points in screen units.
  std::vector<Vec2> points;
  float lineWidth = 1;
  bool smooth = false;  // draw a smooth curve through the points
  // Text: the layout in node-local units, its origin at the top-left of `local`.
  const TextLayout* text = nullptr;
  // Which node produced it (for tests and debugging); not owned.
  const void* node = nullptr;
};

struct DrawList {
  std::vector<DrawCommand> commands;
  Vec2 screenSize{1080, 1920};
  Color clearColor = Color::Black();
  void Clear() { commands.clear(); }
};

}  // namespace engine
