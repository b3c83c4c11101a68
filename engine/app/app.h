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

  World& world() { return *world_; }
  RenderBackend& backend() { return *backend_; }
  const AppOptions& options() const { return options_; }
  WindowOptions& windowOptions() { return windowOptions_; }

 private:
  int Loop();
  CLI::App cli_;
  AppOptions options_;
  WindowOptions windowOptions_;
  std::vector<std::function<void(App&)>> onStart_;
  std::unique_ptr<World> world_;
  std::unique_ptr<RenderBackend> backend_;
};

}  // namespace engine
