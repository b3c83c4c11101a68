#pragma once
// What a run of the game wires up before its first scene: the analytics service that keeps
// its events under the data folder, the request runner behind the store's small server
// forms (tutorial flags, analytics records), and the first fetch of the A/B values.
#include <string>

namespace engine {
class App;
class World;
}  // namespace engine

namespace Zekora::Platform {
class LocalAnalyticsService;
}

namespace Zekora::Controllers {

// Installs the services for a run whose data folder is `dataFolder`; the store is pointed at
// that folder too when nothing chose one yet. A second call replaces the first.
void StartServices(engine::World& world, const std::string& dataFolder);
// Uninstalls them (the analytics log is flushed and closed).
void StopServices();
// The installed analytics service, or none.
Platform::LocalAnalyticsService* InstalledAnalytics();

// StartServices for the app's world and the platform's data folder.
void Startup(engine::App& app);

}  // namespace Zekora::Controllers
