// The busiest moving-object play: a Hard practice of drops and buckets against a local
// server, every drop of the question falling at once, in a window drawn by SDL's software
// renderer (under Xvfb when there is no display). Prints the frame times it measured.
//
//   bench_moving_minigames [frames] [screenshot.png]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ServerProcess.h"
#include "client/core/store/DataManager.h"
#include "client/core/web/WebService.h"
#include "client/matches/GameController.h"
#include "client/matches/PlayMiniGameEntry.h"
#include "client/minigames/moving/DropsAndBucketsController.h"
#include "client/shell/SmallControllers.h"
#include "engine/core/node.h"
#include "engine/core/world.h"
#include "engine/physics/body2d.h"
#include "engine/render/sdl/media_install.h"
#include "engine/render/sdl/offscreen_shot.h"
#include "engine/render/sdl/sdl_backend.h"
#include "engine/ui/button.h"
#include "tests/engine/media/xvfb_display.h"

using namespace Zekora::Controllers;
using Project::Common::Controllers::DataManager;
using Clock = std::chrono::steady_clock;

namespace {

// Steps the world until the condition holds or the time is up. The limit is wall time, while each
// step advances the game by a fixed 1/60 s however long it took. The condition is tested once more
// after the deadline, so a success reached by the last step still counts.
bool RunUntil(engine::World& world, const std::function<bool()>& ready, double seconds) {
  auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    if (ready()) return true;
    world.Step(1.f / 60.f);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return ready();
}

int Fail(const std::string& why) {
  std::fprintf(stderr, "bench_moving_minigames: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Text that is not a number gives 0 from atoi, which is raised to 60 like any small count. The
  // percentiles below therefore always have samples to index.
  const int frames = argc > 1 ? std::max(60, std::atoi(argv[1])) : 600;
  const std::string shot = argc > 2 ? argv[2] : "";
  ::setenv("SDL_RENDER_DRIVER", "software", 1);
  // Declared before the backend so that a display exists when the backend is created and outlasts
  // it on the way out.
  engine::testing_support::XvfbDisplay display;
  if (!display.ready()) return Fail("no X display and no Xvfb");
  play_test::ServerProcess server;
  if (!server.ready()) return Fail("norvane-server did not start");

  // The process id keeps the data of runs going on side by side apart.
  auto dir = std::filesystem::temp_directory_path() / ("norvane-moving-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  DataManager::SetDataFolder(dir.string());
  DataManager::gameData = Zekora::Models::GameData{};
  Zekora::Web::WebService::BASE_URL = server.url();
  Zekora::Web::WebService::baseUrlFixed = true;
  engine::media::Install();
  RegisterShellComponents();

  std::string error;
  auto backend = engine::media::SdlBackend::Create(engine::WindowOptions{}, error, {.software = true});
  if (!backend) return Fail(error);
  int code = 0;
  {
    // The world keeps a raw pointer to the backend, so this inner block destroys the world first.
    engine::World world;
    world.SetBackend(backend.get());
    Zekora::Web::WebService::EnsurePumped(world);
    // An empty string means success, so the text starts non-empty: the wait below cannot pass
    // before the callback has run. If it never runs, this text ends up in the failure message.
    std::string started = "not yet";
    StartPracticePlay(world, "DropsAndBuckets", "Hard", [&](std::string e) { started = e; });
    GameController* game = nullptr;
    if (!RunUntil(
            world,
            [&] {
              // Read again at each poll, since the controller may not exist yet when the wait
              // begins.
              game = GameController::instance;
              return started.empty() && game != nullptr && game->isQuestionsLoaded;
            },
            30))
      return Fail("the play did not start: " + started);
    // Thirty steps are half a second of game time, run without pausing before the button is looked
    // up.
    for (int i = 0; i < 30; ++i) world.Step(1.f / 60.f);
    engine::Node* start = world.Find("Canvas/objMinigameTraining/btnStart");
    if (start == nullptr || !start->GetComponent<engine::Button>()->Click()) return Fail("no start button");
    for (int i = 0; i < 30; ++i) world.Step(1.f / 60.f);
    // The cast gives null both when no mini-game is set and when it is of another type, so one
    // test covers the two.
    auto* drops = dynamic_cast<DropsAndBucketsController*>(game->miniGame);
    if (drops == nullptr || !drops->question) return Fail("the drops game is not playing");

    // Every drop of the question in the air together, falling slowly so they stay on screen.
    while (drops->currentDrop < static_cast<int>(drops->question->drops.size())) drops->AddDrop();
    for (size_t i = 0; i < drops->obgDrops->childCount(); ++i) {
      engine::Node* d = drops->obgDrops->Child(i);
      // Spreads the drops out vertically by their index: the first stays where it is, the fourth
      // is moved by 3 * 140 = 420 units. The low gravity scale below then keeps them from falling
      // away during the measurement.
      d->rect.anchoredPosition.y -= 140.f * static_cast<float>(i);
      if (auto* body = d->GetComponent<engine::Body2D>()) body->SetGravityScale(0.01f);
    }
    for (int i = 0; i < 30; ++i) world.Step(1.f / 60.f);  // pictures and texts made once

    std::vector<double> ms;
    ms.reserve(static_cast<size_t>(frames));
    size_t falling = 0;
    for (int i = 0; i < frames; ++i) {
      // Only the step lies between the two clock readings, and the loop never sleeps, so the
      // figures are the cost of a step and not a paced frame rate.
      auto t0 = Clock::now();
      world.Step(1.f / 60.f);
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    // Counted after the timed loop, so it adds nothing to the samples. A drop counts as falling
    // while its node is active.
    for (size_t i = 0; i < drops->obgDrops->childCount(); ++i)
      falling += drops->obgDrops->Child(i)->activeSelf() ? 1 : 0;
    // A failed screenshot is reported but leaves the exit code alone, as the measurement is still
    // valid.
    if (!shot.empty() && !engine::media::SaveFramePng(world.lastDrawList(), shot, error))
      std::fprintf(stderr, "screenshot: %s\n", error.c_str());
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    // Takes the sample at the rank rounded down, without interpolation. With 600 frames, at(0.99)
    // is index 0.99 * 599 = 593.01, so 593, the 594th smallest time.
    auto at = [&](double q) {
      return sorted[static_cast<size_t>(q * static_cast<double>(sorted.size() - 1))];
    };
    std::printf("moving-object play, heaviest frame (drops and buckets, Hard, all drops falling)\n");
    std::printf(
        "renderer: %s, window 540x960, %d frames, %zu drops still falling at the end, %zu draw commands\n",
        backend->rendererName().c_str(), frames, falling, world.lastDrawList().commands.size());
    std::printf("frame time ms: median %.3f  p90 %.3f  p99 %.3f  max %.3f\n", at(0.5), at(0.9), at(0.99),
                sorted.back());
    // The figures are already printed by now, but the exit code becomes 1 because they do not
    // describe the load this bench is meant to measure.
    if (falling == 0) code = Fail("no drop was falling while measured");
  }
  // The world is gone at this point, so nothing in it can still reach the shared game data.
  DataManager::gameData.reset();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return code;
}
