/*
 * Loads, draws and animates pictures, plain or gradient rectangles, and lines. Load reads JSON
 * into public fields, mostly keeping the current value where a key is absent, and Draw turns those
 * fields into at most one draw command. In between, the channel methods let animations change a
 * picture's colour and an Image's fill. Draw stores nothing on the component, so a changed field
 * shows the next time it runs.
 */
#include "engine/ui/image.h"

#include <nlohmann/json.hpp>

#include "engine/core/node.h"
#include "engine/core/registry.h"
#include "engine/render/draw_context.h"
#include "engine/render/pictures.h"
#include "engine/ui/colour_channel.h"

namespace engine {

namespace {

// An absent or empty key keeps the caller's current type. No return follows FailAt, here or in
// ReadFillMethod, so both rely on that call not coming back.
ImageType ReadImageType(const nlohmann::json& j, LoadContext& ctx, ImageType def) {
  std::string t = ctx.String(j, "imageType", "");
  if (t.empty()) return def;
  if (t == "simple") return ImageType::Simple;
  if (t == "sliced") return ImageType::Sliced;
  if (t == "filled") return ImageType::Filled;
  ctx.FailAt("imageType", "expected \"simple\", \"sliced\" or \"filled\"");
}

FillMethod ReadFillMethod(const nlohmann::json& j, LoadContext& ctx, FillMethod def) {
  std::string t = ctx.String(j, "fillMethod", "");
  if (t.empty()) return def;
  if (t == "horizontal") return FillMethod::Horizontal;
  if (t == "vertical") return FillMethod::Vertical;
  if (t == "radial" || t == "radial360") return FillMethod::Radial360;
  ctx.FailAt("fillMethod", "expected \"horizontal\", \"vertical\" or \"radial\"");
}

// Multiplies the widget's own alpha by the inherited fade: 0.8 under a fade of 0.5 draws at 0.4.
// The stored colour stays as it was, so fades don't pile up from one draw to the next.
Color Tinted(Color c, const DrawContext& ctx) {
  return c.WithAlpha(c.a * ctx.alpha);
}

}  // namespace

void Image::SetNativeSize() {
  if (!node() || sprite.empty()) return;
  PictureInfo info = GetPictureSource().Find(sprite);
  if (info.found) node()->SetSize(info.size);
}

Vec2 Image::PreferredSize() const {
  // A negative size means no preference; layout groups then keep the child's current size on that
  // axis.
  if (sprite.empty()) return {-1, -1};
  PictureInfo info = GetPictureSource().Find(sprite);
  return info.found ? info.size : Vec2{-1, -1};
}

void Image::Load(const nlohmann::json& j, LoadContext& ctx) {
  sprite = ctx.ResourcePath(j, "sprite");
  color = ctx.Colour(j, "color", color);
  // Read after the colour, so a separate "alpha" key wins over the alpha inside "color", and
  // without that key the colour's own alpha stays.
  color.a = ctx.Float(j, "alpha", color.a);
  type = ReadImageType(j, ctx, type);
  fillMethod = ReadFillMethod(j, ctx, fillMethod);
  // A fill amount implies a filled image unless the type is spelled out. The same rule for "slice"
  // runs further down, so with both keys and no "imageType" the image ends up sliced.
  if (j.contains("fillAmount") && !j.contains("imageType")) type = ImageType::Filled;
  fillAmount = std::clamp(ctx.Float(j, "fillAmount", fillAmount), 0.f, 1.f);
  fillOrigin = ctx.Int(j, "fillOrigin", fillOrigin);
  fillClockwise = ctx.Bool(j, "fillClockwise", fillClockwise);
  preserveAspect = ctx.Bool(j, "preserveAspect", preserveAspect);
  raycastTarget = ctx.Bool(j, "raycastTarget", raycastTarget);
  if (auto it = j.find("slice"); it != j.end()) {
    if (!it->is_array() || it->size() != 4) ctx.FailAt("slice", "expected [left, bottom, right, top]");
    for (size_t i = 0; i < 4; ++i) {
      if (!(*it)[i].is_number()) ctx.FailAt("slice", "expected numbers");
      slice[i] = (*it)[i].get<float>();
    }
    if (!j.contains("imageType")) type = ImageType::Sliced;
  }
  greyOut = ctx.Bool(j, "greyOut", greyOut);
  shine = ctx.Bool(j, "shine", shine);
  shinePhase = ctx.Float(j, "shinePhase", shinePhase);
  if (auto it = j.find("gradient"); it != j.end()) {
    if (!it->is_object()) ctx.FailAt("gradient", "expected {\"kind\": ..., \"colors\": [...]}");
    std::string kind = ctx.String(*it, "kind", "vertical");
    if (kind == "vertical")
      gradientKind = GradientKind::Vertical;
    else if (kind == "horizontal")
      gradientKind = GradientKind::Horizontal;
    else if (kind == "fourCorner")
      gradientKind = GradientKind::FourCorner;
    else
      ctx.FailAt("gradient", "kind must be \"vertical\", \"horizontal\" or \"fourCorner\"");
    auto cs = it->find("colors");
    // Four corners need four colours and the other kinds two; for those, entries 2 and 3 keep
    // their earlier values.
    size_t want = gradientKind == GradientKind::FourCorner ? 4 : 2;
    if (cs == it->end() || !cs->is_array() || cs->size() != want)
      ctx.FailAt("gradient", "colors needs " + std::to_string(want) + " colours");
    for (size_t i = 0; i < want; ++i)
      if (!ParseColor((*cs)[i], gradientColors[i]))
        ctx.FailAt("gradient", "colour " + std::to_string(i) + " is malformed");
    gradient = true;
  }
}

void Image::Draw(DrawContext& ctx) const {
  if (!node()) return;
  Rect r = node()->LocalRect();
  // A gradient takes precedence over a sprite, and the plain rectangle is drawn when neither is
  // set.
  DrawKind kind = gradient         ? DrawKind::GradientRect
                  : sprite.empty() ? DrawKind::SolidRect
                                   : DrawKind::Picture;
  // Leaves before Add, so an empty bar puts no command in the list. Other image types ignore the
  // fill amount.
  if (type == ImageType::Filled && fillAmount <= 0) return;
  DrawCommand& c = ctx.Add(kind, r);
  c.color = Tinted(color, ctx);
  c.picture = sprite;
  if (type == ImageType::Sliced)
    for (int i = 0; i < 4; ++i) c.slice[i] = slice[i];
  if (type == ImageType::Filled) {
    c.fill = fillMethod;
    // Clamped again because the field is public and code can set it without passing through Load
    // or WriteChannel.
    c.fillAmount = std::clamp(fillAmount, 0.f, 1.f);
    c.fillOrigin = fillOrigin;
    c.fillClockwise = fillClockwise;
  }
  c.preserveAspect = preserveAspect;
  // Combined with what the command already holds, so a grey-out set by Add is not cleared by an
  // image that doesn't ask for one.
  c.greyOut = c.greyOut || greyOut;
  c.shine = shine;
  c.shinePhase = shinePhase;
  if (gradient) {
    c.gradient = gradientKind;
    // The window multiplies these by `color`, which already carries the canvas-group fade.
    for (int i = 0; i < 4; ++i) c.gradientColors[i] = gradientColors[i];
  }
}

bool Image::ReadChannel(AnimChannel ch, float v[4]) const {
  if (ch == AnimChannel::Fill) {
    v[0] = fillAmount;
    return true;
  }
  return ReadColour(color, ch, v);
}

bool Image::WriteChannel(AnimChannel ch, const float v[4]) {
  if (ch == AnimChannel::Fill) {
    fillAmount = std::clamp(v[0], 0.f, 1.f);
    return true;
  }
  // Colour and alpha are stored as given, unlike the fill amount, which is clamped.
  return WriteColour(color, ch, v);
}

bool RawImage::ReadChannel(AnimChannel ch, float v[4]) const {
  return ReadColour(color, ch, v);
}
bool RawImage::WriteChannel(AnimChannel ch, const float v[4]) {
  return WriteColour(color, ch, v);
}

void RawImage::Load(const nlohmann::json& j, LoadContext& ctx) {
  file = ctx.String(j, "file", file);
  color = ctx.Colour(j, "color", color);
  // As in Image, the separate alpha is applied last and overrides the one in the colour.
  color.a = ctx.Float(j, "alpha", color.a);
  raycastTarget = ctx.Bool(j, "raycastTarget", raycastTarget);
}

void RawImage::Draw(DrawContext& ctx) const {
  if (!node()) return;
  // Without a picture yet (a download in flight) there is nothing to show.
  if (file.empty()) return;
  DrawCommand& c = ctx.Add(DrawKind::Picture, node()->LocalRect());
  c.color = Tinted(color, ctx);
  c.picture = file;
}

void LineDrawer::Load(const nlohmann::json& j, LoadContext& ctx) {
  width = ctx.Float(j, "width", width);
  color = ctx.Colour(j, "color", color);
  smooth = ctx.Bool(j, "smooth", smooth);
  if (auto it = j.find("points"); it != j.end()) {
    if (!it->is_array()) ctx.FailAt("points", "expected [[x, y], ...]");
    // A given list replaces the old points instead of adding to them, and an empty list clears the
    // line. Without the key the points stay.
    points.clear();
    for (auto& p : *it) {
      if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
        ctx.FailAt("points", "expected [[x, y], ...]");
      points.push_back({p[0].get<float>(), p[1].get<float>()});
    }
  }
}

void LineDrawer::Draw(DrawContext& ctx) const {
  // A line needs two ends, so fewer than two points draw nothing.
  if (!node() || points.size() < 2) return;
  DrawCommand& c = ctx.Add(DrawKind::Line, node()->LocalRect());
  c.color = Tinted(color, ctx);
  c.lineWidth = width;
  c.smooth = smooth;
  c.points.reserve(points.size());
  // The points are converted to screen space here, one by one, while the rectangle is handed to
  // Add in local space.
  for (Vec2 p : points) c.points.push_back(ctx.toScreen.Apply(p));
}

}  // namespace engine
