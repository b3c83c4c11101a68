#pragma once
// Pictures and plain rectangles on the screen.
#include <string>

#include "engine/core/component.h"
#include "engine/render/draw_list.h"

namespace engine {

enum class ImageType { Simple, Sliced, Filled };

class Image : public Component {
 public:
  std::string sprite;  // resource path; empty: a plain rectangle in `color`
  Color color = Color::White();
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  float fillAmount = 1;
  int fillOrigin = 0;
  bool fillClockwise = true;
  bool preserveAspect = false;
  bool raycastTarget = true;
  float slice[4] = {0, 0, 0, 0};  // left, bottom, right, top
  bool greyOut = false;
  bool shine = false;
  float shinePhase = 0;
  // A gradient replaces the flat colour: two colours (horizontal/vertical) or four corners (TL, TR, BR, BL).
  bool gradient = false;
  GradientKind gradientKind = GradientKind::Vertical;
  Color gradientColors[4] = {Color::White(), Color::White(), Color::White(), Color::White()};

  void SetSprite(std::string path) { sprite = std::move(path); }
  // Resizes the node to the picture's size.
  void SetNativeSize();
  void SetAlpha(float a) { color.a = a; }

  void Load(const nlohmann::json& j, LoadContext& ctx) override;
  void Draw(DrawContext& ctx) const override;
  Vec2 PreferredSize() const override;
  bool IsPointerTarget() const override { return raycastTarget; }
  bool ReadChannel(AnimChannel ch, float v[4]) const override;
  bool WriteChannel(AnimChannel ch, const float v[4]) override;
};

// A picture from a file outside the assets (downloaded images): `file` is a path.
class RawImage : public Component {
 public:
  std::string file;
  Color color = Color::White();
  bool raycastTarget = true;
  void Load(const nlohmann::json& j, LoadContext& ctx) override;
  void Draw(DrawContext& ctx) const override;
  bool IsPointerTarget() const override { return raycastTarget; }
  bool ReadChannel(AnimChannel ch, float v[4]) const override;
  bool WriteChannel(AnimChannel ch, const float v[4]) override;
};

// A straight or smooth line through points given in the node's local space.
class LineDrawer : public Component {
 public:
  std::vector<Vec2> points;
  float width = 4;
  Color color = Color::White();
  bool smooth = false;
  void Load(const nlohmann::json& j, LoadContext& ctx) override;
  void Draw(DrawContext& ctx) const override;
};

}  // namespace engine
