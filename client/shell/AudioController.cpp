/*
 * Applies one saved sound switch to the audio device and plays short effects through throwaway
 * nodes. Start sends the stored switch to the device, TurnMusic flips and saves it, and both
 * refresh the button picture. Play reads the same switch before it makes a player node, and
 * OneShotAudio later removes that node.
 */
#include "client/shell/AudioController.h"

#include <algorithm>

#include "client/core/helpers/AnalyticsHelper.h"
#include "client/core/store/DataManager.h"
#include "client/shell/GameAnalytics.h"
#include "client/shell/ShellUi.h"
#include "engine/core/node.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/platform/audio.h"
#include "engine/ui/animator.h"
#include "engine/ui/image.h"

namespace Zekora::Controllers {

using Project::Common::Controllers::DataManager;

// With no game data loaded, sound counts as on.
bool AudioController::IsMusicOn() {
  return !DataManager::gameData || DataManager::gameData->localData.isMusicOn;
}

void AudioController::Bind(engine::Binder& b) {
  // The button is optional: where the layout lacks it the pointer stays null, and
  // SetSoundBtnSprite skips it.
  if (Ui::HasPart(node(), "soundSettingBtn")) b("soundSettingBtn", soundSettingBtn);
}

void AudioController::Load(const nlohmann::json& j, engine::LoadContext& ctx) {
  isMusicOnSprite = ctx.String(j, "isMusicOnSprite", isMusicOnSprite);
  isMusicOffSprite = ctx.String(j, "isMusicOffSprite", isMusicOffSprite);
}

void AudioController::Start() {
  // The stored switch applies from the first frame: a player who turned sound off hears nothing.
  float volume = IsMusicOn() ? 1.f : 0.f;
  engine::GetAudioDevice().SetMusicVolume(volume);
  engine::GetAudioDevice().SetEffectsVolume(volume);
  if (!IsMusicOn()) engine::GetAudioDevice().PauseMusic();
  SetSoundBtnSprite();
}

void AudioController::TurnMusic() {
  // Without game data there is no switch to flip or save, so the device is left alone too.
  if (!DataManager::gameData) return;
  bool on = !DataManager::gameData->localData.isMusicOn;
  DataManager::gameData->localData.isMusicOn = on;
  DataManager::gameData->Save();
  engine::AudioDevice& device = engine::GetAudioDevice();
  if (on) {
    device.ResumeMusic();
  } else {
    device.PauseMusic();
  }
  device.SetMusicVolume(on ? 1.f : 0.f);
  device.SetEffectsVolume(on ? 1.f : 0.f);
  SetSoundBtnSprite();
  GameAnalytics::Design(Helpers::AnalyticsEvents::GameSettingsMusic(on));
}

void AudioController::SetSoundBtnSprite() {
  if (soundSettingBtn != nullptr)
    soundSettingBtn->SetSprite(IsMusicOn() ? isMusicOnSprite : isMusicOffSprite);
}

void AudioController::Play(const std::string& clip, float volume) {
  if (!IsMusicOn() || clip.empty()) return;
  engine::World* w = world();
  if (w == nullptr) return;
  engine::Node* player = w->Instantiate(kAudioSource, nullptr);
  if (player == nullptr) return;
  player->SetLocalPosition({0, 0});
  // The instantiated node may come with or without its own source and OneShotAudio; each is added
  // only when absent, so neither is doubled.
  auto* source = player->GetComponent<engine::AudioSource>();
  if (source == nullptr) source = player->AddComponent<engine::AudioSource>();
  source->clip = clip;
  // A volume of 1.5 plays as 1 and -0.2 as 0.
  source->volume = std::clamp(volume, 0.f, 1.f);
  source->Play();
  if (player->GetComponent<OneShotAudio>() == nullptr) player->AddComponent<OneShotAudio>();
}

void OneShotAudio::Update(float) {
  // frames_ starts at 0 and is raised before the test, so the first update already destroys the
  // node.
  if (++frames_ >= 1) node()->Destroy();
}

}  // namespace Zekora::Controllers
