#pragma once
// What the client tests against a real norvane-server share: a fresh store in a throw-away
// folder, the client pointed at the server, the testing driver, frames run until something
// holds, practice plays opened and their results awaited, and screens saved to look at.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/core/store/DataManager.h"
#include "client/core/web/WebService.h"
#include "client/matches/GameController.h"
#include "client/matches/PlayMiniGameEntry.h"
#include "client/shell/MessageController.h"
#include "client/shell/SmallControllers.h"
#include "engine/core/node.h"
#include "engine/platform/audio.h"
#include "engine/render/sdl/media_install.h"
#include "engine/render/sdl/offscreen_shot.h"
#include "engine/testing/driver.h"

namespace play_test {

// When the client's pictures and shaped text are loaded: only when screens are being saved,
// always (the test reads what is drawn), or never.
enum class Media { ForShots, Always, None };

template <class Base = ::testing::Test>
class PlayFixture : public Base {
 protected:
  // A fresh store in a new folder named after `folder`, the client talking to `url`, no sound.
  void OpenClient(const std::string& folder, const std::string& url, Media media = Media::ForShots) {
    static int opened = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("norvane-" + folder + "-" + std::to_string(::getpid()) + "-" + std::to_string(opened++));
    std::filesystem::create_directories(dir_);
    using Project::Common::Controllers::DataManager;
    DataManager::SetDataFolder(dir_.string());
    DataManager::gameData = Zekora::Models::GameData{};
    Zekora::Controllers::MessageController::ClearQueue();
    Zekora::Web::WebService::BASE_URL = url;
    Zekora::Web::WebService::baseUrlFixed = true;
    if (media == Media::Always || (media == Media::ForShots && std::getenv("NORVANE_PLAY_SHOTS") != nullptr))
      engine::media::Install();
    engine::SetAudioDevice(std::make_shared<engine::SilentAudioDevice>());
    Zekora::Controllers::RegisterShellComponents();
    Zekora::Web::WebService::EnsurePumped(d.world());
  }
  void CloseClient() {
    Zekora::Controllers::MessageController::ClearQueue();
    Project::Common::Controllers::DataManager::gameData.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Runs frames until `ready` holds; the server answers in real time, so the wait is bounded by
  // the wall clock while the game's clock moves on by hand.
  bool RunUntil(const std::function<bool()>& ready, double seconds = 20) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (ready()) return true;
      d.Advance(0.05);
      std::this_thread::sleep_for(framePause);
    }
    return ready();
  }
  // Every request of the screen has been answered and handled, `settle` seconds after the last.
  bool Settled(double settle) {
    if (!RunUntil([] { return Zekora::Web::WebService::Http().InFlightCount() == 0; })) return false;
    d.Advance(settle);
    return Zekora::Web::WebService::Http().InFlightCount() == 0;
  }

  // Starts a practice play of `name` and waits for its questions; nullptr, with the failure
  // recorded, when the play did not open or its questions never came.
  Zekora::Controllers::GameController* OpenPractice(const std::string& name, const std::string& difficulty) {
    using Zekora::Controllers::GameController;
    std::string error = "not yet";
    Zekora::Controllers::StartPracticePlay(d.world(), name, difficulty, [&](std::string e) { error = e; });
    if (!RunUntil([&] { return error.empty() && GameController::instance != nullptr; })) {
      ADD_FAILURE() << "the practice play of " << name << " did not open: " << error;
      return nullptr;
    }
    GameController* game = GameController::instance;
    if (!RunUntil([game] { return game->isQuestionsLoaded; })) {
      ADD_FAILURE() << "the questions of " << name << " did not load";
      return nullptr;
    }
    return game;
  }
  // The play was sent and the server's answer is on the finish screen.
  bool Recorded(Zekora::Controllers::GameController* game) {
    return RunUntil([game] {
      return game->objLoading != nullptr && !game->objLoading->activeSelf() &&
             game->finishCanvas->activeSelf();
    });
  }

  // With NORVANE_PLAY_SHOTS set to a folder, the last drawn frame is saved there as <name>.png.
  void Shot(const std::string& name) {
    const char* folder = std::getenv("NORVANE_PLAY_SHOTS");
    if (folder == nullptr) return;
    std::string error;
    if (!engine::media::SaveFramePng(d.world().lastDrawList(), std::string(folder) + "/" + name + ".png",
                                     error))
      ADD_FAILURE() << error;
  }
  // With the variable `envVar` set to a folder, one more frame is drawn and saved there as <name>.png.
  void ScreenshotInto(const char* envVar, const std::string& name) {
    const char* folder = std::getenv(envVar);
    if (folder == nullptr || *folder == '\0') return;
    d.Frame();
    EXPECT_TRUE(d.Screenshot(std::string(folder) + "/" + name + ".png")) << d.lastError();
  }

  // The live, shown nodes called `name` under `n`, in tree order.
  static void Collect(engine::Node* n, const std::string& name, std::vector<engine::Node*>& out) {
    if (n->destroyed() || !n->activeInHierarchy()) return;
    if (n->name() == name) out.push_back(n);
    for (size_t i = 0; i < n->childCount(); ++i) Collect(n->Child(i), name, out);
  }

  engine::TestDriver d;
  // Wall time between two frames while waiting.
  std::chrono::milliseconds framePause{2};

 private:
  std::filesystem::path dir_;
};

}  // namespace play_test
