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
class PushService;
}  // namespace Zekora::Platform

namespace Zekora::Models {
struct GameData;
struct InitialModel;
}  // namespace Zekora::Models

namespace Zekora::Controllers {

// The long-lived object kept across scenes that holds the state (and owns the requests that
// must outlive the screen that sent them).
inline constexpr const char* kDataManagerNode = "DataManager";

// Installs the services for a run whose data folder is `dataFolder`; the store is pointed at
// that folder too when nothing chose one yet, and read from it before any screen opens.
// A second call replaces the first.
void StartServices(engine::World& world, const std::string& dataFolder);
// Uninstalls them (the analytics log is flushed and closed).
void StopServices();
// The installed analytics service, or none.
Platform::LocalAnalyticsService* InstalledAnalytics();
Platform::PushService* InstalledPush();

// The initial-data request: "/api/initial/?" then the push token (when known), the device,
// the app version and the A/B values.
std::string InitialDataPath(const Models::GameData& data, const std::string& pushToken,
                            const std::string& deviceId, const std::string& appVersion);
// Takes the initial data into the store, keeping the stored token and guest flag, and saves.
void ApplyInitialData(Models::GameData& data, Models::InitialModel initial);

// StartServices for the app's world and the platform's data folder.
void Startup(engine::App& app);

}  // namespace Zekora::Controllers
