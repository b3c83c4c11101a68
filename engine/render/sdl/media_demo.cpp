/*
 * Runs two endless sequences on the demo's node, one playing the coin burst and one putting the
 * ball back on top. Callbacks set in Awake() do the counting and update texts and sounds as coins
 * arrive or the ball enters the basket. Awake() must precede Start(), since it records the
 * position the ball returns to.
 */
#include "engine/render/sdl/media_demo.h"

#include <string>

#include "engine/core/node.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/particles/particle_effect.h"
#include "engine/physics/body2d.h"
#include "engine/platform/audio.h"
#include "engine/text/rtl_text.h"

namespace engine {

namespace {

// Persian digits for the counters.
std::string PersianNumber(int n) {
  static const char* digits[] = {"۰", "۱", "۲", "۳", "۴", "۵", "۶", "۷", "۸", "۹"};
  std::string s = std::to_string(n), out;
  // Each Persian digit takes several bytes in UTF-8, so strings are appended; a minus sign passes
  // through unchanged.
  for (char c : s) out += c >= '0' && c <= '9' ? digits[c - '0'] : std::string(1, c);
  return out;
}

}  // namespace

void MediaDemo::Bind(Binder& b) {
  b("fx_coins", coins_);
  b("txt_coins", coinText_);
  b("txt_basket", basketText_);
  b("ball", ball_);
  b("basket", basket_);
}

void MediaDemo::Awake() {
  if (coins_) {
    // The callback keeps a bare this, so the component must outlive its use by the effect.
    coins_->onArrive = [this](int left) {
      ++arrivals_;
      ++coinCount_;
      if (coinText_)
        coinText_->SetText("<sprite=0><color=#ffc629>" + std::to_string(coinCount_) + "</color>");
      GetAudioDevice().PlayEffect(left == 0 ? "Sounds/coin" : "Sounds/click", 0.4f);
    };
  }
  if (basket_) {
    basket_->onEnter = [this](const TriggerContact& c) {
      // Other bodies may enter the trigger without being counted.
      if (c.otherTag != "ball") return;
      ++entries_;
      if (basketText_) basketText_->SetText("توپ " + PersianNumber(entries_) + " بار وارد سبد شد");
      GetAudioDevice().PlayEffect("Sounds/right", 0.5f);
    };
  }
  if (ball_ && ball_->node()) ballStart_ = ball_->node()->WorldPosition();
}

void MediaDemo::Start() {
  if (coins_) world()->StartSequence(node(), Bursts(), "media demo bursts");
  if (ball_) world()->StartSequence(node(), Drops(), "media demo drops");
}

Sequence MediaDemo::Bursts() {
  for (;;) {
    co_await Wait(0.3);
    if (!coins_) co_return;
    coins_->Play();
    // With the 0.3 at the top of the loop, bursts start 3 seconds apart, the first at 0.3.
    co_await Wait(2.7);
  }
}

Sequence MediaDemo::Drops() {
  for (;;) {
    co_await Wait(3.0);
    if (!ball_ || !ball_->node()) co_return;
    // Back on top, still, to fall again.
    ball_->node()->SetWorldPosition(ballStart_);
    // Without this the ball would keep the speed gained in its last fall.
    ball_->SetVelocity({0, 0});
  }
}

}  // namespace engine
