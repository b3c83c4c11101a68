#pragma once
// Effects on a node's picture, switched on and off like any component:
//   UIGradient   two colours (horizontal or vertical) or four corners over the picture
//   ShineEffect  a band of light sweeping across, again and again
//   GreyOut      the picture drawn desaturated
// Each drives the `Image` on the same node; disabled, it gives the picture back as it was.
#include "engine/core/component.h"
#include "engine/render/draw_list.h"

namespace engine {

class Image;

class UIGradient : public Component {
 public:
  UIGradient();
  GradientKind kind = GradientKind::Horizontal;
  Color color1 = Color::White(), color2 = Color::White();  // two colours: left/top, right/bottom
  Color corners[4] = {Color::White(), Color::White(), Color::White(), Color::White()};  // TL, TR, BR, BL
  void SetColors(Color first, Color second) {
    color1 = first;
    color2 = second;
    Apply();
  }
  void Load(const nlohmann::json& j, LoadContext& ctx) override;
  void OnEnable() override { Apply(); }
  void OnDisable() override;
  void Update(float) override { Apply(); }
  void Apply();
};

class ShineEffect : public Component {
 public:
  ShineEffect();
  float duration = 1.0f;  // seconds a sweep takes
  float interval = 2.0f;  // seconds between sweeps
  bool loop = true;
  float phase() const { return phase_; }
  void Load(const nlohmann::json& j, LoadContext& ctx) override;
  void OnEnable() override;
  void OnDisable() override;
  void Update(float dt) override;

 private:
  float clock_ = 0, phase_ = 0;
};

class GreyOut : public Component {
 public:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
