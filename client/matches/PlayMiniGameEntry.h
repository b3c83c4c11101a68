#pragma once
// A developer entry kept for tests and for trying a mini-game quickly:
// `norvane --play-minigame NAME --difficulty Easy|Normal|Hard` signs in as a guest on the
// configured server when needed and starts a practice play of that mini-game.
#include <functional>
#include <string>

namespace engine {
class App;
class World;
}  // namespace engine

namespace Zekora::Controllers {

// Adds the two options to the program and, when asked for, starts the play after start-up.
void AddPlayMiniGameEntry(engine::App& app);

// Signs in as a guest when no one is, fetches the catalogue, fills the practice settings of
// `miniGameName` and opens the game screen. `done(error)` gets an empty text on success.
void StartPracticePlay(engine::World& world, const std::string& miniGameName, const std::string& difficulty,
                       std::function<void(std::string error)> done);

}  // namespace Zekora::Controllers
