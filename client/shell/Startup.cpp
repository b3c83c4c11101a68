/*
 * Sets up the services of a run and moves the server's initial data into the store. Startup
 * registers the welcome components and calls StartServices, which readies the store first and then
 * builds the analytics and push services. Both live in function-local statics that StopServices
 * empties, on a restart as well as at process exit. InitialDataPath and ApplyInitialData are the
 * two ends of one exchange: the first builds the request from stored values, the second merges the
 * reply and saves.
 */
#include "client/shell/Startup.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <utility>

#include "client/core/WebServiceController.h"
#include "client/core/models/Config.h"
#include "client/core/store/DataManager.h"
#include "client/core/store/ServerForm.h"
#include "client/core/web/WebService.h"
#include "client/platform/analytics/LocalAnalyticsService.h"
#include "client/platform/push/PushService.h"
#include "client/shell/GameAnalytics.h"
#include "client/shell/welcome/WelcomeController.h"
#include "engine/app/app.h"
#include "engine/core/node.h"
#include "engine/core/world.h"
#include "engine/platform/platform.h"

namespace Zekora::Controllers {

using Project::Common::Controllers::DataManager;

namespace {

// Returns a reference to the owning pointer, so StartServices can fill it and StopServices can
// empty it.
std::unique_ptr<Platform::LocalAnalyticsService>& Analytics() {
  static std::unique_ptr<Platform::LocalAnalyticsService> service;
  return service;
}
std::unique_ptr<Platform::PushService>& Push() {
  static std::unique_ptr<Platform::PushService> service;
  return service;
}
Platform::PushAnalytics& PushAnalyticsHandle() {
  static Platform::PushAnalytics handle;
  return handle;
}

}  // namespace

void StartServices(engine::World& world, const std::string& dataFolder) {
  // Clears an earlier run's services before new ones are built, so two never run side by side. It
  // also creates both statics, which the exit hook below depends on.
  StopServices();
  // A folder chosen earlier stays in force for the store, while the analytics folder below is
  // taken from `dataFolder` in either case.
  if (DataManager::DataFolder().empty()) DataManager::SetDataFolder(dataFolder);
  // The holder exists before the first screen and reads the store when it is made, so no
  // screen ever sees a blank state in place of a stored player.
  if (world.Find(kDataManagerNode) == nullptr) {
    // The search before this keeps the world at one holder when StartServices runs again.
    engine::Node* holder = world.CreateNode(kDataManagerNode);
    world.KeepAcrossScenes(holder);
  }
  DataManager::LoadAtStart();
  Store::UseRequestRunner<WebServiceController>();

  auto& service = Analytics();
  Platform::LocalAnalyticsService::Options options;
  options.folder = std::filesystem::path(dataFolder) / "analytics";
  service = std::make_unique<Platform::LocalAnalyticsService>(std::move(options));
  // Events are written from now on; the welcome screen adds the player's id when it knows it.
  service->Initialize();
  // This is a borrowed pointer; ownership stays with Analytics(), and StopServices clears it
  // before the service is destroyed.
  GameAnalytics::service = service.get();
  Web::WebService::FetchRemoteConfigs(world, *service);

  Web::WebService::EnsurePumped(world);
  Push() = std::make_unique<Platform::PushService>(
      world, Web::WebService::Http(),
      [] {
        std::string override = Web::WebService::CurrentServerOverride();
        // The override counts when it is not empty and the base address is not fixed; otherwise
        // BASE_URL is used. Address and token are passed as functions, so they can be read when
        // needed instead of being frozen at start.
        return !override.empty() && !Web::WebService::baseUrlFixed ? override : Web::WebService::BASE_URL;
      },
      [] { return Web::WebService::CurrentToken(); }, engine::GetPlatform().DeviceUniqueIdentifier());
  Platform::PushService::SetCurrent(Push().get());
  WelcomeController::pushAnalytics = &PushAnalyticsHandle();

  // The service goes before the shared HTTP client it may still be waiting on.
  static bool exitHook = false;
  // The flag keeps the exit hook at one registration however often the services are restarted.
  if (!exitHook) {
    exitHook = true;
    // Exit handlers and static destructors run in reverse order of registration. The two service
    // statics already exist here, so StopServices still finds them alive at exit.
    std::atexit(StopServices);
  }
}

void StopServices() {
  Push().reset();
  auto& service = Analytics();
  if (service == nullptr) return;
  // The shared pointer is cleared only if it refers to this service; one installed from elsewhere
  // stays in place.
  if (GameAnalytics::service == service.get()) GameAnalytics::service = nullptr;
  service.reset();
}

Platform::LocalAnalyticsService* InstalledAnalytics() {
  return Analytics().get();
}

Platform::PushService* InstalledPush() {
  return Push().get();
}

std::string InitialDataPath(const Models::GameData& data, const std::string& pushToken,
                            const std::string& deviceId, const std::string& appVersion) {
  const auto& r = data.remoteConfigs;
  // Every parameter brings its own "&", so any of them can be left out without touching the rest.
  // Without a push token the path begins "/api/initial/?&device_unique_id=".
  std::string path = "/api/initial/?";
  if (!pushToken.empty()) path += "&pushe_id=" + pushToken;
  path += "&device_unique_id=" + deviceId;
  path += "&app_version=" + appVersion;
  path += "&mini_games_order=" + r.miniGamesOrder;
  path += "&mini_games_tutorial=" + r.miniGamesTutorial;
  path += "&start_coin=" + std::to_string(r.startCoin);
  path += "&freeze_time=" + r.freezeTime;
  path += "&product_items=" + r.productItems;
  path += "&bot_method=" + r.botMethod;
  path += std::string("&age_classify=") + (r.ageClassify ? "True" : "False");
  path += "&score_type=" + std::to_string(r.scoringMethod);
  return path;
}

void ApplyInitialData(Models::GameData& data, Models::InitialModel initial) {
  if (initial.userProfile) {
    Models::UserModel user = std::move(*initial.userProfile);
    // The profile replaces the whole stored user, so the token and guest flag are carried over
    // first; without these two lines the reply's values would overwrite them.
    user.token = data.user.token;
    user.isguest = data.user.isguest;
    data.user = std::move(user);
  }
  // The challenge and the lists are replaced whatever the reply holds, so an empty list empties
  // the stored one. The profile, extra data and config keep their stored values when the reply has
  // none.
  data.challenge = std::move(initial.challenge);
  if (initial.extraData) data.information = std::move(*initial.extraData);
  if (initial.config) data.config = std::move(*initial.config);
  data.miniGameTypes = std::move(initial.miniGameTypes);
  data.gameRules = std::move(initial.gameRules);
  data.Products = std::move(initial.products);
  std::string error;
  data.Save(&error);
}

void Startup(engine::App& app) {
  RegisterWelcomeComponents();
  StartServices(app.world(), engine::GetPlatform().DataDir());
}

}  // namespace Zekora::Controllers
