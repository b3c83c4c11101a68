#include "client/matches/PlayMiniGameEntry.h"

#include <memory>

#include "client/core/WebServiceController.h"
#include "client/core/store/DataManager.h"
#include "client/core/web/WebService.h"
#include "client/matches/GameController.h"
#include "engine/app/app.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/world.h"
#include "engine/platform/platform.h"

namespace Zekora::Controllers {

using Project::Common::Controllers::DataManager;

namespace {

struct Entry {
  std::string name;
  std::string difficulty = "Easy";
};

void Fail(const std::function<void(std::string)>& done, const std::string& what) {
  engine::LogError("--play-minigame: " + what);
  if (done) done(what);
}

void OpenPlay(engine::World& world, const std::string& name, const std::string& difficulty,
              const std::function<void(std::string)>& done) {
  // The rock-paper-scissors quiz is no catalogue entry: it opens on its own screen.
  if (name == "RPS") {
    auto op = world.LoadSceneAsync("rps");
    if (done) done(op && !op->failed ? std::string() : std::string("the quiz screen cannot be built"));
    return;
  }
  auto& data = *DataManager::gameData;
  for (const auto& g : data.miniGameTypes) {
    if (g.name != name) continue;
    PlaySettings::StartPractice(g, ParseDifficulty(difficulty), data.remoteConfigs.scoringMethod);
    auto op = world.LoadSceneAsync("game");
    if (done) done(op && !op->failed ? std::string() : std::string("the game screen cannot be built"));
    return;
  }
  Fail(done, "no mini-game named \"" + name + "\" in the catalogue");
}

void FetchCatalogue(engine::World& world, engine::Node* owner, std::string name, std::string difficulty,
                    std::function<void(std::string)> done) {
  WebServiceController<Models::InitialModel> request;
  request.Request(
      owner, "/api/initial/", "GET", true,
      [&world, name, difficulty, done](long long, Models::InitialModel initial) {
        auto& data = *DataManager::gameData;
        data.miniGameTypes = initial.miniGameTypes;
        if (initial.config) data.config = *initial.config;
        if (initial.userProfile) {
          std::string token = data.user.token;
          data.user = *initial.userProfile;
          if (data.user.token.empty()) data.user.token = token;
        }
        data.challenge = initial.challenge;
        std::string error;
        data.Save(&error);
        OpenPlay(world, name, difficulty, done);
      },
      [done](long long, std::string error, std::optional<Models::IQModel>) {
        Fail(done, "Retrofit Error On Initial:" + error);
      });
}

}  // namespace

void StartPracticePlay(engine::World& world, const std::string& miniGameName, const std::string& difficulty,
                       std::function<void(std::string)> done) {
  RegisterGameScreenComponents();
  if (!DataManager::gameData) DataManager::LoadOrCreate();
  engine::Node* owner = world.CreateNode("play_minigame_entry");
  world.KeepAcrossScenes(owner);
  if (!DataManager::gameData->user.token.empty()) {
    FetchCatalogue(world, owner, miniGameName, difficulty, done);
    return;
  }
  WebServiceController<Models::UserModel> request;
  request.Request(
      owner, "/user_management/create_random_user/", "GET", false,
      [&world, owner, miniGameName, difficulty, done](long long, Models::UserModel user) {
        DataManager::gameData->user = user;
        std::string error;
        DataManager::gameData->Save(&error);
        FetchCatalogue(world, owner, miniGameName, difficulty, done);
      },
      [done](long long, std::string error, std::optional<Models::IQModel>) {
        Fail(done, "Retrofit Error On Guest:" + error);
      });
}

void AddPlayMiniGameEntry(engine::App& app) {
  auto entry = std::make_shared<Entry>();
  app.cli().add_option("--play-minigame", entry->name, "start a practice play of this mini-game");
  app.cli()
      .add_option("--difficulty", entry->difficulty, "difficulty of that play: Easy, Normal or Hard")
      ->check(CLI::IsMember({"Easy", "Normal", "Hard"}));
  app.OnStart([entry](engine::App& a) {
    if (entry->name.empty()) return;
    DataManager::SetDataFolder(engine::GetPlatform().DataDir());
    Web::WebService::EnsurePumped(a.world());
    StartPracticePlay(a.world(), entry->name, entry->difficulty, nullptr);
  });
}

}  // namespace Zekora::Controllers
