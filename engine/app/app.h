#pragma once
// The program around the engine: command-line options, the backend (window or
// headless), the first scene and the frame loop. client/main.cpp is a few lines:
//
//   engine::App app("norvane");
//   std::string server;
//   app.cli().add_option("--server", server, "game server address");
//   app.OnStart([&](engine::App& a) { ... register behaviours ... });
//   return app.Run(argc, argv);
#include <CLI/CLI.hpp>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/world.h"
#include "engine/render/backend.h"

namespace engine {

struct AppOptions {
  bool headless = false;
  std::string scene = "demo";
  double runFor = 0;  // seconds; 0 = until quit or the window closes
  std::string dataDir;
  std::string screenshot;  // PNG written after the last frame
  std::string assetsDir;
  std::string script;  // steps to run against the game (engine/testing/script.h); exits when done
  // Headless frames keep to the real clock, as in the window, instead of running as fast as
  // the machine goes; for programs that wait on the network.
  bool headlessRealTime = false;
};

class App {
 public:
  explicit App(std::string name = "norvane");
  ~App();

  // Add flags here before Run.
  CLI::App& cli() { return cli_; }
  // Runs after the options are read, before the first scene loads.
  void OnStart(std::function<void(App&)> fn) { onStart_.push_back(std::move(fn)); }

  // The window maker the media library installs; without one every run is headless.
  using BackendFactory =
      std::function<std::unique_ptr<RenderBackend>(const WindowOptions&, std::string& error)>;
  static void SetWindowBackendFactory(BackendFactory factory);
  static bool HasWindowBackend();

  // Parses, sets up and runs; returns the process exit code.
  int Run(int argc, char** argv);

  // Before Run: the scene loaded when --scene is not given, and real-time headless frames.
  void SetDefaultScene(std::string name) { options_.scene = std::move(name); }
  void SetHeadlessRealTime(bool on) { options_.headlessRealTime = on; }
  // Ends the run after the current frame with this exit code.
  void Exit(int code);

  World& world() { return *world_; }
  RenderBackend& backend() { return *backend_; }
  const AppOptions& options() const { return options_; }
  WindowOptions& windowOptions() { return windowOptions_; }

 private:
  int Loop();
  // One frame: events, the world's step and the wait to the frame rate. The frame's game
  // time, or a negative number once the run is over.
  double Tick();
  int RunScript();
  double elapsed_ = 0;
  double last_ = 0;
  int exitCode_ = 0;
  CLI::App cli_;
  AppOptions options_;
  WindowOptions windowOptions_;
  std::vector<std::function<void(App&)>> onStart_;
  std::unique_ptr<World> world_;
  std::unique_ptr<RenderBackend> backend_;
};

}  // namespace engine
