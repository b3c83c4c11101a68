#pragma once
// The sound switch and one-shot sound effects. One switch (LocalDataModel.isMusicOn) rules
// both the background music and the effects.
#include <string>

#include "engine/core/component.h"

namespace engine {
class Image;
}

namespace Zekora::Controllers {

class AudioController : public engine::Behaviour {
 public:
  static constexpr const char* kAudioSource = "Common/audio_source";

  engine::Image* soundSettingBtn = nullptr;  // the switch's picture
  std::string isMusicOnSprite = "UI/icon_sound_on";
  std::string isMusicOffSprite = "UI/icon_sound_off";

  static bool IsMusicOn();
  // Flips the switch, saves it, pauses or resumes the music and sets the output volume.
  void TurnMusic();
  void SetSoundBtnSprite();
  // A one-shot effect; volume is 0..1 (larger values play at full volume). Nothing when the
  // switch is off.
  void Play(const std::string& clip, float volume = 1);

  void Bind(engine::Binder& b) override;
  void Load(const nlohmann::json& j, engine::LoadContext& ctx) override;
  void Start() override;
};

// The one-shot player made by AudioController::Play: it goes away once its sound has been
// handed to the device (the device plays it to its end on its own).
class OneShotAudio : public engine::Behaviour {
 public:
  void Update(float dt) override;

 private:
  int frames_ = 0;
};

}  // namespace Zekora::Controllers
