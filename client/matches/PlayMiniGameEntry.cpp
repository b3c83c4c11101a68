/*
 * Starts a practice play of one mini-game from the command line. A stored token leads directly to
 * the initial data request; without one a guest account is created first, and its token is used
 * for that request. The answer fills the store, and OpenPlay then looks the game up there and
 * loads its scene. The requests answer through callbacks, so the name, the difficulty and the done
 * callback are copied along the whole chain. Done receives an empty string on success and the
 * reason on failure.
 */
#include "client/matches/PlayMiniGameEntry.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "client/core/WebServiceController.h"
#include "client/core/store/DataManager.h"
#include "client/core/web/WebService.h"
#include "client/matches/GameController.h"
#include "client/shell/Startup.h"
#include "client/shell/welcome/WelcomeController.h"
#include "engine/app/app.h"
#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/world.h"
#include "engine/platform/platform.h"

namespace Zekora::Controllers {

using Project::Common::Controllers::DataManager;

namespace {

// Written by the command-line parser and read at start. An empty name means the option was not
// given.
struct Entry {
  std::string name;
  std::string difficulty = "Easy";
};

using Done = std::function<void(std::string)>;

// Logs the reason even when the caller passed no callback. It returns void, so callers can leave
// with "return Fail(...)".
void Fail(const Done& done, const std::string& what) {
  engine::LogError("--play-minigame: " + what);
  if (done) done(what);
}

std::string Unreachable(const std::string& error) {
  return "cannot reach the game server at " + Web::WebService::BASE_URL + ": " + error;
}

void OpenPlay(engine::World& world, const std::string& name, const std::string& difficulty,
              const Done& done) {
  // The rock-paper-scissors quiz is no catalogue entry: it opens on its own screen.
  if (name == "RPS") {
    auto op = world.LoadSceneAsync("rps");
    if (!op || op->failed) return Fail(done, "the quiz screen cannot be built");
    if (done) done(std::string());
    return;
  }
  auto& data = DataManager::Current();
  for (const auto& g : data.miniGameTypes) {
    if (g.name != name) continue;
    const std::string prefab = "MiniGames/MainPrefabs/" + name;
    // The file is checked before StartPractice, so a game without a prefab ends here with the play
    // settings untouched.
    const std::string file = engine::AssetFile(prefab, ".json");
    if (file.empty() || !std::filesystem::exists(file))
      return Fail(done, "the mini-game \"" + name + "\" has no controller in this build yet");
    // The load takes nothing but a scene name, so the play has to be set up before it.
    PlaySettings::StartPractice(g, ParseDifficulty(difficulty), data.remoteConfigs.scoringMethod);
    auto op = world.LoadSceneAsync("game");
    if (!op || op->failed) return Fail(done, "the game screen cannot be built");
    if (done) done(std::string());
    return;
  }
  // Lists the catalogue in the error: games A and B read "A, B", and an empty catalogue leaves the
  // list blank.
  std::string known;
  for (const auto& g : data.miniGameTypes) known += (known.empty() ? "" : ", ") + g.name;
  Fail(done, "no mini-game named \"" + name + "\" in the server's catalogue (it has: " + known + ")");
}

// Declared early because the two requests call each other. The loop is bounded: CreateGuest passes
// false for mayRetryAsGuest, so a second 401 ends in Fail.
void CreateGuest(engine::World& world, engine::Node* owner, const std::string& name,
                 const std::string& difficulty, const Done& done);

// The initial data with the same query the home screen sends.
void FetchInitialData(engine::World& world, engine::Node* owner, const std::string& name,
                      const std::string& difficulty, const Done& done, bool mayRetryAsGuest) {
  auto& data = DataManager::Current();
  WebServiceController<Models::InitialModel> request;
  request.Request(
      owner,
      InitialDataPath(data, WelcomeController::pushToken, engine::GetPlatform().DeviceUniqueIdentifier(),
                      engine::GetPlatform().AppVersion()),
      "GET", true,
      [&world, name, difficulty, done](long long, Models::InitialModel initial) {
        // Must come before OpenPlay, which reads the game catalogue and the scoring method from
        // the store.
        ApplyInitialData(DataManager::Current(), std::move(initial));
        OpenPlay(world, name, difficulty, done);
      },
      [&world, owner, name, difficulty, done, mayRetryAsGuest](long long code, std::string error,
                                                               std::optional<Models::IQModel>) {
        // A token this server does not know (a store from another server): start as a new guest.
        if (code == 401 && mayRetryAsGuest) {
          // The reset comes first because CreateGuest writes the new token into this same store.
          DataManager::ResetDb();
          return CreateGuest(world, owner, name, difficulty, done);
        }
        // Code 0 is treated as no answer from the server; any other code, such as 500, is reported
        // with its number.
        if (code == 0) return Fail(done, Unreachable(error));
        Fail(done, "the initial data failed: " + std::to_string(code) + " " + error);
      });
}

void CreateGuest(engine::World& world, engine::Node* owner, const std::string& name,
                 const std::string& difficulty, const Done& done) {
  // Read before any initial data has been fetched for this guest, so it is whatever the store
  // holds at that moment.
  const int startCoin = DataManager::Current().remoteConfigs.startCoin;
  WebServiceController<Models::UserModel> request;
  request.Request(
      owner, "/user_management/create_random_user/?start_coin=" + std::to_string(startCoin), "GET", false,
      [&world, owner, name, difficulty, done](long long, Models::UserModel user) {
        auto& data = DataManager::Current();
        // Only the token is taken from the answer. It must be in the store before the initial data
        // is requested, and saving it lets a later run find it and skip the guest step.
        data.user.token = user.token;
        data.user.isguest = true;
        std::string error;
        data.Save(&error);
        FetchInitialData(world, owner, name, difficulty, done, false);
      },
      [done](long long code, std::string error, std::optional<Models::IQModel>) {
        if (code == 0) return Fail(done, Unreachable(error));
        Fail(done, "the guest account was refused: " + std::to_string(code) + " " + error);
      });
}

}  // namespace

void StartPracticePlay(engine::World& world, const std::string& miniGameName, const std::string& difficulty,
                       std::function<void(std::string)> done) {
  RegisterGameScreenComponents();
  DataManager::Current();
  engine::Node* owner = world.CreateNode("play_minigame_entry");
  // Both requests are made with this node as owner, so it has to outlast scene changes that happen
  // while they are under way.
  world.KeepAcrossScenes(owner);
  // A stored token may still be refused, so this path is allowed one restart as a guest.
  if (!DataManager::Current().user.token.empty()) {
    FetchInitialData(world, owner, miniGameName, difficulty, done, true);
    return;
  }
  CreateGuest(world, owner, miniGameName, difficulty, done);
}

void AddPlayMiniGameEntry(engine::App& app) {
  // Shared with the start callback, which keeps the parsed values alive after this function
  // returns.
  auto entry = std::make_shared<Entry>();
  app.cli().add_option("--play-minigame", entry->name, "start a practice play of this mini-game");
  // The check is case sensitive: "easy" is rejected while parsing.
  app.cli()
      .add_option("--difficulty", entry->difficulty, "difficulty of that play: Easy, Normal or Hard")
      ->check(CLI::IsMember({"Easy", "Normal", "Hard"}));
  app.OnStart([entry](engine::App& a) {
    // Without the option the app starts as usual and nothing below is touched.
    if (entry->name.empty()) return;
    // The logo stays up as the loading screen until the play opens.
    LogoController::nextScene.clear();
    // Has to precede StartPracticePlay, which sends the first request at once.
    Web::WebService::EnsurePumped(a.world());
    // A failure ends the app with exit code 1, which a calling script can test; after a success
    // the app keeps running with the play open.
    StartPracticePlay(a.world(), entry->name, entry->difficulty, [&a](std::string error) {
      if (error.empty()) return;
      std::fprintf(stderr, "norvane: --play-minigame: %s\n", error.c_str());
      a.Exit(1);
    });
  });
}

}  // namespace Zekora::Controllers
