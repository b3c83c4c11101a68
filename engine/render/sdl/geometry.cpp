/*
 * Turns draw commands into vertices and triangle indices by arithmetic alone. CommandMesh() serves
 * pictures, solids and gradients: it fits the rect to the picture's aspect, picks a fill,
 * nine-slice, grid or single quad, then colours the vertices. Lines have their own pair of
 * functions: LinePath() can smooth the points and Stroke() widens a path into a band. Rect
 * positions run y up while texture v runs down, so the two are flipped against each other
 * throughout.
 */
#include "engine/render/sdl/geometry.h"

#include <algorithm>
#include <cmath>

namespace engine::media {

namespace {

MeshVertex At(const Rect& r, float x, float y) {
  MeshVertex v;
  v.pos = {x, y};
  // The rect's top edge gets v = 0 and its bottom edge v = 1. A side of zero length gives 0
  // instead of dividing by zero.
  v.uv = {r.w != 0 ? (x - r.x) / r.w : 0, r.h != 0 ? 1 - (y - r.y) / r.h : 0};
  return v;
}

}  // namespace

void Mesh::AddQuad(const MeshVertex& bl, const MeshVertex& br, const MeshVertex& tr, const MeshVertex& tl) {
  int base = int(vertices.size());
  vertices.push_back(bl);
  vertices.push_back(br);
  vertices.push_back(tr);
  vertices.push_back(tl);
  // Two triangles share the diagonal from bottom-left to top-right. Offsetting by base lets quads
  // pile up in one mesh: the second quad uses 4, 5, 6 and 4, 6, 7.
  for (int i : {0, 1, 2, 0, 2, 3}) indices.push_back(base + i);
}

Rect FitAspect(const Rect& rect, Vec2 pictureSize) {
  if (pictureSize.x <= 0 || pictureSize.y <= 0 || rect.w <= 0 || rect.h <= 0) return rect;
  // The smaller ratio wins so nothing sticks out. A 200x100 picture in a 100x100 rect scales by
  // 0.5 to 100x50, with 25 units left above and below.
  float scale = std::min(rect.w / pictureSize.x, rect.h / pictureSize.y);
  float w = pictureSize.x * scale, h = pictureSize.y * scale;
  return {rect.x + (rect.w - w) / 2, rect.y + (rect.h - h) / 2, w, h};
}

Mesh SimpleQuad(const Rect& r) {
  Mesh m;
  m.rects = true;
  m.AddQuad(At(r, r.x, r.y), At(r, r.x + r.w, r.y), At(r, r.x + r.w, r.y + r.h), At(r, r.x, r.y + r.h));
  return m;
}

Mesh NineSlice(const Rect& r, Vec2 pic, const float slice[4]) {
  if (pic.x <= 0 || pic.y <= 0) return SimpleQuad(r);
  float l = std::max(0.f, slice[0]), b = std::max(0.f, slice[1]);
  float rr = std::max(0.f, slice[2]), t = std::max(0.f, slice[3]);
  // Borders in units, shrunk together when the rect is too small for them.
  float sx = (l + rr > r.w && l + rr > 0) ? r.w / (l + rr) : 1.f;
  float sy = (b + t > r.h && b + t > 0) ? r.h / (b + t) : 1.f;
  // Positions use the shrunk borders, while the texture coordinates below keep the full ones, so a
  // squeezed corner still shows its whole artwork. Borders of 30 and 30 in a rect 40 wide become
  // 20 each, leaving no middle column.
  float xs[4] = {r.x, r.x + l * sx, r.x + r.w - rr * sx, r.x + r.w};
  float ys[4] = {r.y, r.y + b * sy, r.y + r.h - t * sy, r.y + r.h};
  float us[4] = {0, l / pic.x, 1 - rr / pic.x, 1};
  float vs[4] = {1, 1 - b / pic.y, t / pic.y, 0};  // v counts from the picture's top
  Mesh m;
  m.rects = true;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      // A zero border or a used-up centre gives a piece without area, which is skipped.
      if (xs[i + 1] - xs[i] <= 0 || ys[j + 1] - ys[j] <= 0) continue;
      auto v = [&](int x, int y) {
        MeshVertex mv;
        mv.pos = {xs[x], ys[y]};
        mv.uv = {us[x], vs[y]};
        return mv;
      };
      m.AddQuad(v(i, j), v(i + 1, j), v(i + 1, j + 1), v(i, j + 1));
    }
  return m;
}

Mesh Filled(const Rect& r, FillMethod method, float amount, int origin, bool clockwise) {
  // NaN would pass through clamp unchanged, so non-finite amounts become 0 first.
  amount = std::clamp(std::isfinite(amount) ? amount : 0.f, 0.f, 1.f);
  Mesh m;
  // No fill method means the whole rect whatever the amount; any other method at 0 gives an empty
  // mesh.
  if (amount <= 0 || method == FillMethod::None) return method == FillMethod::None ? SimpleQuad(r) : m;
  if (method != FillMethod::Radial360) m.rects = true;
  if (method == FillMethod::Horizontal) {
    float w = r.w * amount;
    // Origin 1 anchors the strip at the right: a rect 100 wide at amount 0.25 starts at 75. At()
    // still measures against the full rect, so the picture is cropped, not squashed.
    float x0 = origin == 1 ? r.x + r.w - w : r.x;
    m.AddQuad(At(r, x0, r.y), At(r, x0 + w, r.y), At(r, x0 + w, r.y + r.h), At(r, x0, r.y + r.h));
    return m;
  }
  if (method == FillMethod::Vertical) {
    float h = r.h * amount;
    float y0 = origin == 1 ? r.y + r.h - h : r.y;
    m.AddQuad(At(r, r.x, y0), At(r, r.x + r.w, y0), At(r, r.x + r.w, y0 + h), At(r, r.x, y0 + h));
    return m;
  }
  // Radial: a fan from the centre, starting at the origin side and turning through
  // amount x 360 degrees; the rect's corners are kept so its edges stay straight.
  Vec2 c = r.Center();
  float hw = r.w / 2, hh = r.h / 2;
  if (hw <= 0 || hh <= 0) return m;
  // Indexed by origin: bottom, right, top, left. Angles grow anticlockwise because y points up,
  // hence the negative direction for clockwise.
  const float startDeg[4] = {-90, 0, 90, 180};
  float start = startDeg[std::clamp(origin, 0, 3)] * kPi / 180.f;
  float sweep = amount * 2 * kPi;
  float dir = clockwise ? -1.f : 1.f;
  std::vector<float> steps{0.f};  // angles travelled from the start
  const float corners[4] = {std::atan2(hh, hw), std::atan2(hh, -hw), std::atan2(-hh, -hw),
                            std::atan2(-hh, hw)};
  for (float a : corners) {
    // Adding two full turns keeps the fmod input positive. In a square filled clockwise from the
    // bottom, the bottom-left corner lies 45 degrees along, so an amount of 0.25 gives steps at 0,
    // 45 and 90 degrees.
    float d = std::fmod((a - start) * dir + 4 * kPi, 2 * kPi);
    if (d > 0 && d < sweep) steps.push_back(d);
  }
  steps.push_back(sweep);
  std::sort(steps.begin(), steps.end());
  auto boundary = [&](float travelled) {
    float a = start + dir * travelled;
    float cs = std::cos(a), sn = std::sin(a);
    // The ray from the centre ends at whichever side it meets first. A ray nearly parallel to a
    // side gets a huge distance there, so the other side decides.
    float t = std::min(std::abs(cs) > 1e-6f ? hw / std::abs(cs) : 1e9f,
                       std::abs(sn) > 1e-6f ? hh / std::abs(sn) : 1e9f);
    return At(r, c.x + cs * t, c.y + sn * t);
  };
  m.vertices.push_back(At(r, c.x, c.y));
  for (float s : steps) m.vertices.push_back(boundary(s));
  // Each triangle joins the centre to two neighbouring boundary points, which is why the steps had
  // to be sorted.
  for (int i = 1; i + 1 < int(m.vertices.size()); ++i) {
    m.indices.push_back(0);
    m.indices.push_back(i);
    m.indices.push_back(i + 1);
  }
  return m;
}

Color GradientAt(const DrawCommand& c, Vec2 p) {
  const Rect& r = c.local;
  float u = r.w != 0 ? std::clamp((p.x - r.x) / r.w, 0.f, 1.f) : 0;
  float down = r.h != 0 ? std::clamp(1 - (p.y - r.y) / r.h, 0.f, 1.f) : 0;  // 0 at the top
  const Color* g = c.gradientColors;
  switch (c.gradient) {
    case GradientKind::Horizontal:
      return Lerp(g[0], g[1], u);
    case GradientKind::Vertical:
      return Lerp(g[0], g[1], down);
    case GradientKind::FourCorner:
      // Corners are stored clockwise from the top-left, so the bottom edge blends from [3] to [2],
      // not from [2] to [3].
      return Lerp(Lerp(g[0], g[1], u), Lerp(g[3], g[2], u), down);
  }
  return Color::White();
}

std::vector<Vec2> LinePath(const std::vector<Vec2>& points, bool smooth, int stepsPerSegment) {
  if (!smooth || points.size() < 3 || stepsPerSegment < 2) return points;
  std::vector<Vec2> out;
  size_t n = points.size();
  for (size_t i = 0; i + 1 < n; ++i) {
    // The first and last segments lack an outer neighbour, so the end point itself is used twice.
    Vec2 p0 = points[i > 0 ? i - 1 : i], p1 = points[i], p2 = points[i + 1],
         p3 = points[i + 2 < n ? i + 2 : i + 1];
    for (int s = 0; s < stepsPerSegment; ++s) {
      float t = float(s) / float(stepsPerSegment), t2 = t * t, t3 = t2 * t;
      // Catmull-Rom: passes through p1 at t = 0 and p2 at t = 1.
      Vec2 q =
          (p1 * 2 + (p2 - p0) * t + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * t2 + (p1 * 3 - p0 - p2 * 3 + p3) * t3) *
          0.5f;
      out.push_back(q);
    }
  }
  // Each segment stops just short of its end, which the next one supplies; only the last point
  // must be added. Three points at 12 steps give 2 x 12 + 1 = 25.
  out.push_back(points.back());
  return out;
}

Mesh Stroke(const std::vector<Vec2>& input, float width, Color color) {
  Mesh m;
  std::vector<Vec2> path;
  // Points that nearly coincide with the last kept one are dropped, because normal() divides by
  // the distance between neighbours.
  for (Vec2 p : input)
    if (path.empty() || (p - path.back()).Length() > 1e-4f) path.push_back(p);
  // Written as a negation so that a NaN width is rejected too.
  if (path.size() < 2 || !(width > 0)) return m;
  float half = width / 2;
  auto normal = [](Vec2 a, Vec2 b) {
    Vec2 d = b - a;
    float len = d.Length();
    return Vec2{-d.y / len, d.x / len};
  };
  size_t n = path.size();
  for (size_t i = 0; i < n; ++i) {
    Vec2 nrm;
    float len = half;
    if (i == 0) {
      nrm = normal(path[0], path[1]);
    } else if (i == n - 1) {
      nrm = normal(path[n - 2], path[n - 1]);
    } else {
      Vec2 a = normal(path[i - 1], path[i]), b = normal(path[i], path[i + 1]);
      Vec2 sum = a + b;
      float sl = sum.Length();
      if (sl < 1e-4f) {
        nrm = a;  // the line doubles back: square it off
      } else {
        nrm = sum / sl;
        float cosHalf = nrm.x * a.x + nrm.y * a.y;
        // Lengthening the joint keeps the band's width through the bend. For a right-angle turn
        // cosHalf is about 0.707, so a half width of 5 becomes about 7.07.
        len = half / std::max(cosHalf, 0.5f);  // mitres at most twice the half width
      }
    }
    MeshVertex l, r;
    l.pos = path[i] + nrm * len;
    r.pos = path[i] - nrm * len;
    l.color = r.color = color;
    l.uv = {0, 0};
    r.uv = {0, 1};
    m.vertices.push_back(l);
    m.vertices.push_back(r);
  }
  // Point i owns vertices 2i (left) and 2i + 1 (right), so n points give n - 1 quads.
  for (int i = 0; i + 1 < int(n); ++i) {
    int a = 2 * i;
    for (int k : {a, a + 1, a + 3, a, a + 3, a + 2}) m.indices.push_back(k);
  }
  return m;
}

Mesh CommandMesh(const DrawCommand& c, Vec2 pictureSize) {
  Rect r = c.local;
  if (c.preserveAspect && !c.picture.empty()) r = FitAspect(r, pictureSize);
  bool sliced = c.slice[0] > 0 || c.slice[1] > 0 || c.slice[2] > 0 || c.slice[3] > 0;
  Mesh m;
  // A fill takes precedence over slice borders, which are then ignored.
  if (c.fill != FillMethod::None) {
    m = Filled(r, c.fill, c.fillAmount, c.fillOrigin, c.fillClockwise);
  } else if (sliced && !c.picture.empty()) {
    m = NineSlice(r, pictureSize, c.slice);
  } else if (c.kind == DrawKind::GradientRect && c.gradient == GradientKind::FourCorner) {
    // Four corners blend across the whole rect; two triangles alone would show their seam.
    const int n = 8;
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        float x0 = r.x + r.w * float(i) / n, x1 = r.x + r.w * float(i + 1) / n;
        float y0 = r.y + r.h * float(j) / n, y1 = r.y + r.h * float(j + 1) / n;
        m.AddQuad(At(r, x0, y0), At(r, x1, y0), At(r, x1, y1), At(r, x0, y1));
      }
  } else {
    m = SimpleQuad(r);
  }
  // Colours that vary across the rect need the triangles' blending.
  if (c.kind == DrawKind::GradientRect) m.rects = false;
  for (auto& v : m.vertices) {
    Color col = c.color;
    if (c.kind == DrawKind::GradientRect) col = col * GradientAt(c, v.pos);
    if (c.greyOut) {
      // Greying comes after tint and gradient, so neither brings colour back: pure red becomes
      // 0.299 in all three channels. Only vertex colours change here, not the picture's own
      // pixels.
      float l = 0.299f * col.r + 0.587f * col.g + 0.114f * col.b;
      col = {l, l, l, col.a};
    }
    v.color = col;
  }
  return m;
}

}  // namespace engine::media
