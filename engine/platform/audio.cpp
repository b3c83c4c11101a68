/*
 * Holds the one current audio device, a silent recorder until SetAudioDevice puts another in its
 * place.
 */
#include "engine/platform/audio.h"

namespace engine {
namespace {
std::shared_ptr<AudioDevice>& Current() {
  // One sound output per process, like the device's speaker.
  static std::shared_ptr<AudioDevice> device = std::make_shared<SilentAudioDevice>();
  return device;
}
}  // namespace

void SilentAudioDevice::PlayMusic(std::string_view clip, bool loop) {
  music = std::string(clip);
  musicLoop = loop;
  musicPaused = false;
}

void SilentAudioDevice::PlayEffect(std::string_view clip, float /*volume01*/) {
  effectsPlayed.emplace_back(clip);
}

AudioDevice& GetAudioDevice() {
  return *Current();
}
void SetAudioDevice(std::shared_ptr<AudioDevice> device) {
  // Null brings in a fresh silent device, so GetAudioDevice can always dereference. The old device
  // may be freed here, and references to it with it.
  Current() = device ? std::move(device) : std::make_shared<SilentAudioDevice>();
}

}  // namespace engine
