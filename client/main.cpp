// The Norvane client: the logo, then the welcome screen and the home screen.
// `--headless` runs without a window at the same pace as the window (the game waits on its
// server); `--scene NAME` starts elsewhere, `--script FILE` plays a list of steps, and
// `--play-minigame NAME` goes straight to a practice play.
#include <cstdio>
#include <memory>
#include <string>

#include "client/core/web/ServerFlag.h"
#include "client/matches/ADController.h"
#include "client/matches/GameCardController.h"
#include "client/matches/GameController.h"
#include "client/matches/PlayMiniGameEntry.h"
#include "client/platform/ads/LocalAdService.h"
#include "client/shell/SmallControllers.h"
#include "client/shell/Startup.h"
#include "client/shell/home/HomeComponents.h"
#include "engine/app/app.h"
#include "engine/app/demo.h"
#include "engine/core/registry.h"

#if defined(NORVANE_HAVE_MEDIA) && __has_include("engine/render/sdl/media_install.h")
#include <SDL.h>

#include <atomic>

#include "client/platform/push/PushService.h"
#include "engine/core/world.h"
#include "engine/render/sdl/media_install.h"
#define NORVANE_INSTALL_MEDIA 1

namespace {
// The window going to the background (minimised, or the phone's app switched away) and back.
// SDL may report it from another thread, so it is only noted here and taken up by the next frame.
std::atomic<int> backgroundChange{0};  // 0: none, 1: went away, 2: came back

int WatchBackground(void*, SDL_Event* e) {
  if (e->type == SDL_APP_WILLENTERBACKGROUND ||
      (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_MINIMIZED))
    backgroundChange = 1;
  if (e->type == SDL_APP_DIDENTERFOREGROUND ||
      (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_RESTORED))
    backgroundChange = 2;
  return 1;
}

void FollowBackground(engine::App& app) {
  SDL_AddEventWatch(WatchBackground, nullptr);
  app.world().AddFrameHook(engine::FramePhase::BeforeInput, [](engine::World&, float) {
    int change = backgroundChange.exchange(0);
    if (change == 0) return;
    if (auto* push = Zekora::Platform::PushService::Current()) push->SetInBackground(change == 1);
  });
}
}  // namespace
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
  app.SetDefaultScene("logo");
  app.SetHeadlessRealTime(true);
  std::string server;
  app.cli().add_option("--server", server, "game server base address");
  app.OnStart(Zekora::Controllers::Startup);
  Zekora::Controllers::AddPlayMiniGameEntry(app);
  app.OnStart([](engine::App& a) {
    engine::RegisterDemoBehaviours(engine::ComponentRegistry::Global());
    Zekora::Controllers::RegisterShellComponents();
    Zekora::Controllers::RegisterGameCardController();
    Zekora::Controllers::RegisterGameScreenComponents();
    Zekora::Controllers::RegisterHomeComponents();
    // Rewarded videos and native ads come from our own local ad service; it lasts the whole run.
    Zekora::Controllers::ADController::Install(a.world(),
                                               std::make_unique<Zekora::Platform::LocalAdService>(a.world()));
    // Toasts show above every scene.
    a.world().Instantiate("Common/Toasts");
#ifdef NORVANE_INSTALL_MEDIA
    if (!a.backend().IsHeadless()) FollowBackground(a);
#endif
  });
  int code = app.Run(argc, argv);
  // The services hang on the app's world; they go before it does.
  Zekora::Controllers::StopServices();
  return code;
}
