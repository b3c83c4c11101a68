#pragma once
// Sound through SDL_mixer: background music (looping, pause, resume, volume) and
// one-shot effects. Until Open succeeds (headless runs, machines without a sound
// device) it stays silent but still keeps what it was asked, like the silent device.
// Clips are resource paths ("Sounds/coin"): a .wav or .ogg file when there is one,
// else the recipe Sounds/coin.json synthesised on first use.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/audio.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace engine::media {

class MixerAudioDevice : public SilentAudioDevice {
 public:
  MixerAudioDevice() = default;
  ~MixerAudioDevice() override;
  MixerAudioDevice(const MixerAudioDevice&) = delete;
  MixerAudioDevice& operator=(const MixerAudioDevice&) = delete;

  // Opens the sound device; false with the reason when there is none.
  bool Open(std::string& error);
  void Close();
  bool isOpen() const { return open_; }

  void PlayMusic(std::string_view clip, bool loop) override;
  void PauseMusic() override;
  void ResumeMusic() override;
  void StopMusic() override;
  void SetMusicVolume(float volume01) override;
  void SetEffectsVolume(float volume01) override;
  void PlayEffect(std::string_view clip, float volume01) override;

  // The clip's sound as WAV bytes (from its file or its recipe); empty with the
  // reason when there is neither or it is broken.
  static std::vector<std::uint8_t> LoadClip(std::string_view clip, std::string& error);
  // Channels sounding now (0 when closed).
  int effectsPlaying() const;
  bool musicPlaying() const;

 private:
  struct Clip {
    std::vector<std::uint8_t> bytes;  // kept for as long as the mixer reads them
    Mix_Chunk* chunk = nullptr;
    Mix_Music* music = nullptr;
  };
  Clip* Get(std::string_view clip, bool asMusic);

  bool open_ = false;
  std::map<std::string, std::unique_ptr<Clip>, std::less<>> effects_, songs_;
  Mix_Music* current_ = nullptr;
};

}  // namespace engine::media
