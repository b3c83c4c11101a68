// The Norvane client. Until the game's own scenes exist it runs the engine's
// demo scene; `--headless --scene NAME --run-for SECONDS` runs a scene without
// a window and exits 0.
#include <cstdio>
#include <string>

#include "client/core/web/ServerFlag.h"
#include "client/matches/GameCardController.h"
#include "client/matches/PlayMiniGameEntry.h"
#include "client/shell/SmallControllers.h"
#include "client/shell/Startup.h"
#include "client/shell/home/HomeComponents.h"
#include "engine/app/app.h"
#include "engine/app/demo.h"
#include "engine/core/registry.h"

#if defined(NORVANE_HAVE_MEDIA) && __has_include("engine/render/sdl/media_install.h")
#include "engine/render/sdl/media_install.h"
#define NORVANE_INSTALL_MEDIA 1
#endif

int main(int argc, char** argv) {
#ifdef NORVANE_INSTALL_MEDIA
  engine::media::Install();
#endif
  // "--server URL" points this run at another game server (a local one for play and tests).
  if (std::string error; !Zekora::Web::ApplyServerFlag(argc, argv, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  engine::App app("norvane");
  std::string server;
  app.cli().add_option("--server", server, "game server base address");
  app.OnStart(Zekora::Controllers::Startup);
  Zekora::Controllers::AddPlayMiniGameEntry(app);
  app.OnStart([](engine::App& a) {
    engine::RegisterDemoBehaviours(engine::ComponentRegistry::Global());
    Zekora::Controllers::RegisterShellComponents();
    Zekora::Controllers::RegisterGameCardController();
    Zekora::Controllers::RegisterHomeComponents();
    // Toasts show above every scene.
    a.world().Instantiate("Common/Toasts");
  });
  return app.Run(argc, argv);
}
