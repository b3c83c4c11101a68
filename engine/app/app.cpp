/*
 * Turns the command line into a running world: Run parses options, picks a backend, loads the
 * first scene, then hands over to Loop or RunScript. Both advance the game through Tick, which
 * pumps input, steps the world once and sleeps when frames are paced. A negative result from Tick
 * is the end signal, while the process exit code travels separately in exitCode_. The world is
 * handed a raw pointer to the backend, so the backend is created first and destroyed last.
 */
#include "engine/app/app.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/testing/driver.h"
#include "engine/testing/script.h"

namespace engine {
namespace {
// A function-local static is built on the first call, so a factory can be installed during static
// initialisation of another source file without depending on initialisation order.
App::BackendFactory& Factory() {
  // Installed once by the media library at start-up.
  static App::BackendFactory factory;
  return factory;
}
}  // namespace

App::App(std::string name) : cli_(name) {
  cli_.add_flag("--headless", options_.headless, "run without a window");
  cli_.add_option("--scene", options_.scene, "first scene to load")->capture_default_str();
  cli_.add_option("--run-for", options_.runFor, "stop after this many seconds (0: run until quit)")
      ->check(CLI::NonNegativeNumber);
  cli_.add_option("--data-dir", options_.dataDir, "folder for the game's saved data");
  cli_.add_option("--screenshot", options_.screenshot, "write the last frame to this PNG file");
  cli_.add_option("--assets", options_.assetsDir, "asset folder (default: found beside the program)");
  cli_.add_option("--script", options_.script, "run these steps (one JSON object a line), then exit");
}

void App::Exit(int code) {
  exitCode_ = code;
  GetPlatform().Quit();
}

App::~App() {
  // The explicit order matters: members are destroyed in reverse order of declaration, which would
  // free backend_ first while the world still has its raw pointer.
  world_.reset();
  backend_.reset();
}

void App::SetWindowBackendFactory(BackendFactory factory) {
  Factory() = std::move(factory);
}
bool App::HasWindowBackend() {
  return static_cast<bool>(Factory());
}

int App::Run(int argc, char** argv) {
  try {
    cli_.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 reports --help through the same exception; exit prints the text and returns 0 for
    // help, nonzero for a real parse error.
    return cli_.exit(e);
  }
  if (!options_.assetsDir.empty()) SetAssetRoot(options_.assetsDir);
  if (!options_.dataDir.empty()) GetPlatform().SetDataDir(options_.dataDir);
  windowOptions_.designSize = {1080, 1920};

  if (!options_.headless && HasWindowBackend()) {
    std::string error;
    backend_ = Factory()(windowOptions_, error);
    if (!backend_) {
      LogError("cannot open the window: " + error);
      return 1;
    }
  } else {
    if (!options_.headless) LogInfo("no window backend in this build; running headless");
    backend_ = std::make_unique<HeadlessBackend>();
  }
  world_ = std::make_unique<World>(windowOptions_.designSize);
  world_->SetBackend(backend_.get());
  // The callbacks see a finished world and backend but no scene yet, so behaviours registered here
  // are known when the scene loads.
  for (auto& fn : onStart_) fn(*this);
  // A callback can abort start-up by calling Exit with a nonzero code.
  if (exitCode_ != 0) return exitCode_;
  if (!world_->LoadScene(options_.scene)) return 1;
  int code = options_.script.empty() ? Loop() : RunScript();
  if (!options_.screenshot.empty()) {
    std::string error;
    if (!backend_->Screenshot(options_.screenshot, error)) {
      LogError("screenshot: " + error);
      // A failed screenshot only replaces a code of 0, so an earlier failure is still the one
      // reported.
      code = code == 0 ? 1 : code;
    }
  }
  return code;
}

double App::Tick() {
  Platform& platform = GetPlatform();
  if (platform.quitRequested()) return -1;
  if (!backend_->PumpEvents(world_->input().queue())) return -1;
  const bool fixed = backend_->IsHeadless();
  const bool paced = !fixed || options_.headlessRealTime;
  double dt;
  if (fixed) {
    dt = 1.0 / 60.0;  // fixed steps; paced below when asked
  } else {
    double now = backend_->NowSeconds();
    // After a 2 s stall the game advances 0.25 s and the rest is dropped, because last_ moves to
    // the present.
    dt = std::min(now - last_, 0.25);  // a stall does not jump the game ahead
    last_ = now;
  }
  const double began = backend_->NowSeconds();
  world_->Step(static_cast<float>(dt));
  elapsed_ += dt;
  if (paced) {
    double frame = fixed ? dt : 1.0 / platform.targetFrameRate();
    // Headless frames never update last_ here, so their time is measured from `began`. A 1/60 s
    // frame whose work took 5 ms sleeps for about 11.7 ms.
    double spent = backend_->NowSeconds() - (fixed ? began : last_);
    if (spent < frame) std::this_thread::sleep_for(std::chrono::duration<double>(frame - spent));
  }
  return dt;
}

int App::Loop() {
  // Restarting the clock here keeps scene loading time out of the first frame's step.
  last_ = backend_->NowSeconds();
  while (true) {
    if (Tick() < 0) break;
    // Summed 1/60 steps can land a hair below the requested time; the tolerance avoids running one
    // extra frame.
    if (options_.runFor > 0 && elapsed_ >= options_.runFor - 1e-9) break;
  }
  return exitCode_;
}

int App::RunScript() {
  Script script;
  std::string error;
  if (!script.Load(options_.script, error)) {
    LogError("script: " + error);
    std::fprintf(stderr, "script: %s\n", error.c_str());
    // A script that cannot be loaded returns 2, while one that fails as it runs returns 1.
    return 2;
  }
  last_ = backend_->NowSeconds();
  TestDriver driver(*world_, *backend_, [this] { return Tick(); });
  if (!script.Run(driver, error)) {
    LogError("script: " + error);
    std::fprintf(stderr, "script: %s\n", error.c_str());
    return 1;
  }
  return exitCode_;
}

}  // namespace engine
