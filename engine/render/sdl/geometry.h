#pragma once
// The triangles a draw command becomes, worked out without any window so they can
// be checked on their own: pictures (simple, kept in aspect, nine-sliced, filled
// horizontally, vertically or radially), gradients and stroked lines.
#include <vector>

#include "engine/render/draw_list.h"

namespace engine::media {

struct MeshVertex {
  Vec2 pos;  // node-local (y up) for pictures; screen units for lines
  Vec2 uv;   // texture coordinates, (0, 0) at the picture's top-left
  Color color = Color::White();
};

struct Mesh {
  std::vector<MeshVertex> vertices;
  std::vector<int> indices;  // triangles
  // Every four vertices make one axis-aligned rect (bottom-left, bottom-right,
  // top-right, top-left) whose picture part is an axis-aligned rect too: drawable as
  // plain picture copies, which software renderers do much faster than triangles.
  bool rects = false;
  void AddQuad(const MeshVertex& bl, const MeshVertex& br, const MeshVertex& tr, const MeshVertex& tl);
};

// The rect a picture of `pictureSize` takes inside `rect` when it keeps its aspect.
Rect FitAspect(const Rect& rect, Vec2 pictureSize);

// Nine pieces: corners keep their size in units (borders given in picture pixels:
// left, bottom, right, top), edges stretch one way, the centre both. Borders wider
// than the rect shrink in proportion.
Mesh NineSlice(const Rect& rect, Vec2 pictureSize, const float slice[4]);

// The part of the picture a fill shows; `amount` 0..1.
Mesh Filled(const Rect& rect, FillMethod method, float amount, int origin, bool clockwise);

Mesh SimpleQuad(const Rect& rect);

// Colour at a point of `rect` (node-local) for a gradient command.
Color GradientAt(const DrawCommand& c, Vec2 localPoint);

// The points a line goes through: as given, or a smooth curve (Catmull-Rom) through
// every control point with `stepsPerSegment` pieces between two of them.
std::vector<Vec2> LinePath(const std::vector<Vec2>& points, bool smooth, int stepsPerSegment = 12);
// A band `width` wide along the path with mitred joints.
Mesh Stroke(const std::vector<Vec2>& path, float width, Color color);

// The mesh for a picture, solid or gradient command, in node-local units, with its
// vertex colours (tint and gradient) applied.
Mesh CommandMesh(const DrawCommand& c, Vec2 pictureSize);

}  // namespace engine::media
