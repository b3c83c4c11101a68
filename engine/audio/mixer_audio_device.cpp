/*
 * Plays music and effects through SDL_mixer, passing each request to the silent base device first
 * so that it is noted even while closed. The play methods fetch clips through Get, which loads a
 * name on first use and keeps it in a cache, one for music and one for effects. Each entry owns
 * both the sound bytes and the mixer object that reads them, until Close frees them together.
 * Failed loads are cached as well, so a broken clip is not read from disk again at each play.
 */
#include "engine/audio/mixer_audio_device.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/audio/synth.h"
#include "engine/core/assets.h"

namespace engine::media {

namespace {

// Maps 0..1 to the mixer's integer scale, whose maximum is 128: 0.5 gives 64, and values outside
// the range are clamped.
int MixVolume(float v) {
  return int(std::lround(std::clamp(v, 0.f, 1.f) * MIX_MAX_VOLUME));
}

void WarnOnce(const std::string& what) {
  static std::set<std::string> told;
  if (told.insert(what).second) spdlog::warn("{}", what);
}

}  // namespace

MixerAudioDevice::~MixerAudioDevice() {
  Close();
}

bool MixerAudioDevice::Open(std::string& error) {
  if (open_) return true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = std::string("no sound: ") + SDL_GetError();
    return false;
  }
  if (Mix_OpenAudio(kSynthRate, AUDIO_S16SYS, 2, 1024) != 0) {
    error = std::string("no sound device: ") + Mix_GetError();
    // Undoes the subsystem start by hand, since Close returns early while open_ is false.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  // With 16 channels, a seventeenth simultaneous effect gets no channel and is dropped by
  // PlayEffect.
  Mix_AllocateChannels(16);
  open_ = true;
  // Applies a music volume that was set before the device opened.
  Mix_VolumeMusic(MixVolume(musicVolume));
  return true;
}

void MixerAudioDevice::Close() {
  if (!open_) return;
  // Playback stops before any clip is freed, and the clips are freed before the mixer closes. The
  // maps are cleared only afterwards, because they hold the bytes that the music objects stream
  // from.
  Mix_HaltMusic();
  Mix_HaltChannel(-1);
  for (auto* m : {&effects_, &songs_})
    for (auto& [name, clip] : *m) {
      if (clip->chunk) Mix_FreeChunk(clip->chunk);
      if (clip->music) Mix_FreeMusic(clip->music);
    }
  effects_.clear();
  songs_.clear();
  current_ = nullptr;
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  open_ = false;
}

std::vector<std::uint8_t> MixerAudioDevice::LoadClip(std::string_view clip, std::string& error) {
  if (!IsSafeResourcePath(clip)) {
    error = "sound \"" + std::string(clip) + "\": not a resource path inside the assets";
    return {};
  }
  // Recorded files are tried before the recipe, so adding a .wav or .ogg overrides a recipe of the
  // same name.
  for (const char* ext : {".wav", ".ogg"}) {
    std::string file = AssetFile(clip, ext);
    std::ifstream in(file, std::ios::binary);
    if (in) return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::string recipeFile = AssetFile(clip, ".json"), text;
  if (!ReadTextFile(recipeFile, text)) {
    error = "sound \"" + std::string(clip) + "\" not found (looked for .wav, .ogg and " + recipeFile + ")";
    return {};
  }
  // With exceptions turned off, bad JSON comes back as a discarded value, tested next.
  nlohmann::json recipe = nlohmann::json::parse(text, nullptr, false);
  if (recipe.is_discarded()) {
    error = "sound \"" + std::string(clip) + "\": " + recipeFile + " is not JSON";
    return {};
  }
  std::string why;
  auto samples = Synthesize(recipe, why);
  if (samples.empty()) {
    error = "sound \"" + std::string(clip) + "\": " + recipeFile + ": " + why;
    return {};
  }
  return ToWav(samples);
}

MixerAudioDevice::Clip* MixerAudioDevice::Get(std::string_view name, bool asMusic) {
  auto& cache = asMusic ? songs_ : effects_;
  if (auto it = cache.find(name); it != cache.end()) return it->second.get();
  auto clip = std::make_unique<Clip>();
  std::string error;
  clip->bytes = LoadClip(name, error);
  if (!clip->bytes.empty()) {
    // SDL reads this memory in place without copying it. The bytes belong to a heap-allocated
    // Clip, so they stay put when the pointer moves into the map. The final 1 in the load calls
    // makes the mixer free `rw`.
    SDL_RWops* rw = SDL_RWFromConstMem(clip->bytes.data(), int(clip->bytes.size()));
    if (asMusic)
      clip->music = Mix_LoadMUS_RW(rw, 1);
    else
      clip->chunk = Mix_LoadWAV_RW(rw, 1);
    if (!clip->music && !clip->chunk) error = "sound \"" + std::string(name) + "\": " + Mix_GetError();
  }
  if (!error.empty()) WarnOnce(error);
  Clip* raw = clip.get();
  cache.emplace(std::string(name), std::move(clip));
  return raw;
}

void MixerAudioDevice::PlayMusic(std::string_view clip, bool loop) {
  SilentAudioDevice::PlayMusic(clip, loop);
  if (!open_) return;
  Clip* c = Get(clip, true);
  if (!c || !c->music) return;
  current_ = c->music;
  // -1 repeats until stopped; 1 plays the piece once.
  Mix_PlayMusic(current_, loop ? -1 : 1);
  Mix_VolumeMusic(MixVolume(musicVolume));
}

void MixerAudioDevice::PauseMusic() {
  SilentAudioDevice::PauseMusic();
  if (open_) Mix_PauseMusic();
}

void MixerAudioDevice::ResumeMusic() {
  SilentAudioDevice::ResumeMusic();
  if (open_) Mix_ResumeMusic();
}

void MixerAudioDevice::StopMusic() {
  SilentAudioDevice::StopMusic();
  if (open_) Mix_HaltMusic();
  current_ = nullptr;
}

void MixerAudioDevice::SetMusicVolume(float v) {
  SilentAudioDevice::SetMusicVolume(std::clamp(v, 0.f, 1.f));
  if (open_) Mix_VolumeMusic(MixVolume(musicVolume));
}

// Nothing is sent to the mixer here: PlayEffect reads effectsVolume when a sound starts, so
// effects already sounding keep their level.
void MixerAudioDevice::SetEffectsVolume(float v) {
  SilentAudioDevice::SetEffectsVolume(std::clamp(v, 0.f, 1.f));
}

void MixerAudioDevice::PlayEffect(std::string_view clip, float volume01) {
  SilentAudioDevice::PlayEffect(clip, volume01);
  if (!open_) return;
  Clip* c = Get(clip, false);
  if (!c || !c->chunk) return;
  int channel = Mix_PlayChannel(-1, c->chunk, 0);
  // Volume belongs to the channel and persists from its previous sound, so it is set after each
  // start. An effects volume of 0.5 with a clip volume of 0.5 gives 0.25, or 32 of 128.
  if (channel >= 0) Mix_Volume(channel, MixVolume(effectsVolume * std::clamp(volume01, 0.f, 1.f)));
}

int MixerAudioDevice::effectsPlaying() const {
  return open_ ? Mix_Playing(-1) : 0;
}
bool MixerAudioDevice::musicPlaying() const {
  // Mix_PlayingMusic stays true during a pause, hence the second test.
  return open_ && Mix_PlayingMusic() && !Mix_PausedMusic();
}

}  // namespace engine::media
