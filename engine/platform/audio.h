#pragma once
// Sound output. The default device is silent but remembers what it was asked to
// do (tests read that); the media library registers the SDL_mixer device.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // Clips are resource paths under assets/ ("Sounds/click").
  virtual void PlayMusic(std::string_view clip, bool loop) = 0;
  virtual void PauseMusic() = 0;
  virtual void ResumeMusic() = 0;
  virtual void StopMusic() = 0;
  virtual void SetMusicVolume(float volume01) = 0;
  virtual void SetEffectsVolume(float volume01) = 0;
  virtual void PlayEffect(std::string_view clip, float volume01) = 0;
};

class SilentAudioDevice : public AudioDevice {
 public:
  void PlayMusic(std::string_view clip, bool loop) override;
  void PauseMusic() override { musicPaused = true; }
  void ResumeMusic() override { musicPaused = false; }
  void StopMusic() override {
    music.clear();
    musicPaused = false;
  }
  void SetMusicVolume(float v) override { musicVolume = v; }
  void SetEffectsVolume(float v) override { effectsVolume = v; }
  void PlayEffect(std::string_view clip, float volume01) override;

  std::string music;
  bool musicLoop = false, musicPaused = false;
  float musicVolume = 1, effectsVolume = 1;
  std::vector<std::string> effectsPlayed;
};

AudioDevice& GetAudioDevice();
void SetAudioDevice(std::shared_ptr<AudioDevice> device);

}  // namespace engine
