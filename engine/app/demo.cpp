/*
 * Drives a small scene made of a tap counter, a pulsing glow and a repeating logo spin. Bind has
 * to fill the node pointers before Awake and Start use them, and each is tested for null first, so
 * a scene may leave some out.
 */
#include "engine/app/demo.h"

#include <memory>
#include <string>

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/tween/tween.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"

namespace engine {

void EngineDemo::Bind(Binder& b) {
  b("btn_tap", btnTap_);
  b("txt_count", txtCount_);
  b("logo", logo_);
  b("glow", glow_);
}

void EngineDemo::Awake() {
  if (btnTap_) {
    btnTap_->AddListener([this] {
      ++taps_;
      if (txtCount_) txtCount_->SetText("Taps: " + std::to_string(taps_));
      // Starting from 1 makes a tap during a running bounce begin at normal size, not at whatever
      // scale the button had reached.
      world()
          ->tweens()
          .Scale(btnTap_->node(), {1.1f, 1.1f}, 0.12f)
          .From(1, 1)
          .SetPingPong(2)
          .SetEase(Ease::OutQuad);
    });
  }
}

void EngineDemo::Start() {
  if (glow_) world()->tweens().Fade(glow_, 0.2f, 0.8f).SetPingPong(-1).SetEase(Ease::InOutCubic);
  world()->StartSequence(node(), Spin(), "demo spin");
}

Sequence EngineDemo::Spin() {
  for (;;) {
    co_await Wait(2.0);
    if (!logo_) co_return;
    // Shared, because the tween may outlive this sequence.
    auto turned = std::make_shared<bool>(false);
    world()
        ->tweens()
        .Rotate(logo_, logo_->rect.rotation - 360, 1.0f)
        .SetEase(Ease::OutBack)
        .OnComplete([turned] { *turned = true; });
    // Capturing by reference works because `turned` lives in the coroutine frame, which survives
    // the suspension.
    co_await WaitUntil([&turned] { return *turned; });
    // A full turn ends at -360, which looks the same as 0; resetting stops the angle from growing
    // with each spin.
    logo_->rect.rotation = 0;
    ++spins_;
  }
}

void RegisterDemoBehaviours(ComponentRegistry& registry) {
  registry.Register<EngineDemo>("EngineDemo");
}

}  // namespace engine
