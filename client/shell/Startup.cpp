#include "client/shell/Startup.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <utility>

#include "client/core/WebServiceController.h"
#include "client/core/store/DataManager.h"
#include "client/core/store/ServerForm.h"
#include "client/core/web/WebService.h"
#include "client/platform/analytics/LocalAnalyticsService.h"
#include "client/shell/GameAnalytics.h"
#include "engine/app/app.h"
#include "engine/platform/platform.h"

namespace Zekora::Controllers {

using Project::Common::Controllers::DataManager;

namespace {

std::unique_ptr<Platform::LocalAnalyticsService>& Analytics() {
  static std::unique_ptr<Platform::LocalAnalyticsService> service;
  return service;
}

}  // namespace

void StartServices(engine::World& world, const std::string& dataFolder) {
  StopServices();
  if (DataManager::DataFolder().empty()) DataManager::SetDataFolder(dataFolder);
  Store::UseRequestRunner<WebServiceController>();

  auto& service = Analytics();
  Platform::LocalAnalyticsService::Options options;
  options.folder = std::filesystem::path(dataFolder) / "analytics";
  service = std::make_unique<Platform::LocalAnalyticsService>(std::move(options));
  // Events are written from now on; the welcome screen adds the player's id when it knows it.
  service->Initialize();
  GameAnalytics::service = service.get();
  Web::WebService::FetchRemoteConfigs(world, *service);

  // The service goes before the shared HTTP client it may still be waiting on.
  static bool exitHook = false;
  if (!exitHook) {
    exitHook = true;
    std::atexit(StopServices);
  }
}

void StopServices() {
  auto& service = Analytics();
  if (service == nullptr) return;
  if (GameAnalytics::service == service.get()) GameAnalytics::service = nullptr;
  service.reset();
}

Platform::LocalAnalyticsService* InstalledAnalytics() {
  return Analytics().get();
}

void Startup(engine::App& app) {
  StartServices(app.world(), engine::GetPlatform().DataDir());
}

}  // namespace Zekora::Controllers
