/*
 * Turns gradient, shine and grey drawing on and off by writing flags and values into the Image on
 * the same node; nothing is drawn here. The Image is looked up afresh on each call, so no pointer
 * to it is kept, and a node without one is left alone. The gradient and the shine rewrite their
 * values on each Update, while the grey flag changes only on enable and disable.
 */
#include "engine/effects/ui_effects.h"

#include <nlohmann/json.hpp>

#include "engine/core/node.h"
#include "engine/core/registry.h"
#include "engine/ui/image.h"

namespace engine {

namespace {
Image* ImageOf(const Component& c) {
  return c.node() ? c.node()->GetComponent<Image>() : nullptr;
}
}  // namespace

UIGradient::UIGradient() {
  wantsUpdate_ = true;
}

void UIGradient::Load(const nlohmann::json& j, LoadContext& ctx) {
  std::string k = ctx.String(j, "direction", "horizontal");
  if (k == "horizontal")
    kind = GradientKind::Horizontal;
  else if (k == "vertical")
    kind = GradientKind::Vertical;
  else if (k == "corners")
    kind = GradientKind::FourCorner;
  else
    ctx.FailAt("direction", "must be horizontal, vertical or corners");
  color1 = ctx.Colour(j, "color1", color1);
  color2 = ctx.Colour(j, "color2", color2);
  if (j.contains("corners")) {
    const auto& list = j["corners"];
    if (!list.is_array() || list.size() != 4)
      ctx.FailAt("corners", "needs four colours: top-left, top-right, bottom-right, bottom-left");
    for (size_t i = 0; i < 4; ++i)
      if (!ParseColor(list[i], corners[i]))
        ctx.FailAt("corners", "colour " + std::to_string(i) + " is not a colour");
  }
}

// Checks for being enabled because SetColors can call this at any time; without the check,
// recolouring a disabled gradient would switch it back on.
void UIGradient::Apply() {
  Image* img = ImageOf(*this);
  if (!img || !isActiveAndEnabled()) return;
  img->gradient = true;
  img->gradientKind = kind;
  if (kind == GradientKind::FourCorner) {
    for (int i = 0; i < 4; ++i) img->gradientColors[i] = corners[i];
  } else {
    img->gradientColors[0] = color1;
    img->gradientColors[1] = color2;
  }
}

void UIGradient::OnDisable() {
  if (Image* img = ImageOf(*this)) img->gradient = false;
}

ShineEffect::ShineEffect() {
  wantsUpdate_ = true;
}

void ShineEffect::Load(const nlohmann::json& j, LoadContext& ctx) {
  duration = ctx.Float(j, "duration", duration);
  interval = ctx.Float(j, "interval", interval);
  loop = ctx.Bool(j, "loop", loop);
  // Update divides by duration, so it has to be above zero. A zero interval is fine: the sweeps
  // then follow back to back.
  if (duration <= 0) ctx.FailAt("duration", "must be above 0");
  if (interval < 0) ctx.FailAt("interval", "must not be negative");
}

void ShineEffect::OnEnable() {
  clock_ = 0;
  phase_ = 0;
  if (Image* img = ImageOf(*this)) {
    img->shine = true;
    img->shinePhase = 0;
  }
}

void ShineEffect::OnDisable() {
  if (Image* img = ImageOf(*this)) img->shine = false;
}

void ShineEffect::Update(float dt) {
  Image* img = ImageOf(*this);
  if (!img) return;
  clock_ += dt;
  float period = duration + interval;
  // With duration 1 and interval 2 the period is 3: a clock of 3.2 wraps to 0.2, keeping the
  // overshoot, so the phase is 0.2 and the band shows. At 1.5 the phase is 1 and the band is off.
  // Without loop the clock runs on and the band stays off after one sweep.
  if (loop && clock_ >= period) clock_ = std::fmod(clock_, period);
  // Sweeps, then rests off the picture until the next sweep.
  phase_ = clock_ < duration ? clock_ / duration : 1.f;
  img->shine = clock_ < duration;
  img->shinePhase = phase_;
}

void GreyOut::OnEnable() {
  if (Image* img = ImageOf(*this)) img->greyOut = true;
}

void GreyOut::OnDisable() {
  if (Image* img = ImageOf(*this)) img->greyOut = false;
}

}  // namespace engine
