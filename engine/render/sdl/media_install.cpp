/*
 * Plugs the media implementations into the engine's global hooks: text layout, pictures, audio,
 * component types, the headless screenshot painter and the window factory. Install() does this
 * once per process. It opens neither a window nor the sound output; the factory does both when it
 * is asked for a window.
 */
#include "engine/render/sdl/media_install.h"

#include <spdlog/spdlog.h>

#include <memory>

#include "engine/app/app.h"
#include "engine/audio/mixer_audio_device.h"
#include "engine/core/registry.h"
#include "engine/effects/ui_effects.h"
#include "engine/image/picture_library.h"
#include "engine/particles/particle_effect.h"
#include "engine/physics/body2d.h"
#include "engine/render/sdl/media_demo.h"
#include "engine/render/sdl/offscreen_shot.h"
#include "engine/render/sdl/sdl_backend.h"
#include "engine/text/rtl_text.h"
#include "engine/text/shaped_layouter.h"

namespace engine::media {

void Install() {
  static bool installed = false;
  if (installed) return;
  // Set before the work, so a nested call returns too. The flag has no lock, so call this from one
  // thread.
  installed = true;

  if (auto fonts = FontLibrary::shared()) {
    SetTextLayouter(std::make_shared<ShapedTextLayouter>(fonts));
  } else {
    spdlog::warn("no fonts found (Noto Sans Arabic, DejaVu Sans): texts keep the fixed-width layout");
  }
  auto pictures = std::make_shared<PictureLibrary>();
  // One object serves as both library and source, so both hooks see the same pictures.
  SetPictureLibrary(pictures);
  SetPictureSource(pictures);
  // Silent until a window opens: headless runs make no sound.
  auto audio = std::make_shared<MixerAudioDevice>();
  SetAudioDevice(audio);

  ComponentRegistry& r = ComponentRegistry::Global();
  r.Register<RtlText>("RtlText");
  r.Register<ParticleEffect>("ParticleEffect");
  r.Register<Body2D>("Body2D");
  r.Register<Trigger2D>("Trigger2D");
  r.Register<UIGradient>("UIGradient");
  r.Register<ShineEffect>("ShineEffect");
  r.Register<GreyOut>("GreyOut");
  r.Register<MediaDemo>("MediaDemo");

  HeadlessBackend::SetFramePainter([](const DrawList& list, const std::string& file, std::string& error) {
    return SaveFramePng(list, file, error);
  });

  // The factory outlives this function, and a weak pointer keeps it from holding a replaced audio
  // device alive. If the device is gone, the window simply opens without it.
  std::weak_ptr<MixerAudioDevice> weakAudio = audio;
  App::SetWindowBackendFactory(
      [weakAudio](const WindowOptions& window, std::string& error) -> std::unique_ptr<RenderBackend> {
        auto backend = SdlBackend::Create(window, error);
        if (!backend) return nullptr;
        spdlog::info("window {}x{} drawn by the {} renderer", window.width, window.height,
                     backend->rendererName());
        if (auto a = weakAudio.lock()) {
          std::string why;
          // A sound failure goes to a local string and the log, leaving error untouched, so the
          // window is still returned.
          if (!a->Open(why)) spdlog::info("{}; playing silently", why);
        }
        return backend;
      });
}

}  // namespace engine::media
