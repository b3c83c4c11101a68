#pragma once
// The analytics service of this build: every event becomes one JSON line in a log under
// the data folder ("analytics/events.jsonl"); when the log would pass its size limit it is
// moved aside to events.1.jsonl (older ones shift to .2, .3, ...; the oldest is dropped).
// Remote A/B values come from our own server's GET /api/remote_config/.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "client/platform/analytics/AnalyticsService.h"
#include "client/platform/http/HttpClient.h"

namespace Zekora::Platform {

class LocalAnalyticsService final : public AnalyticsService {
 public:
  struct Options {
    std::filesystem::path folder;               // where the log files live
    std::uintmax_t maxFileBytes = 1024 * 1024;  // size at which the log is moved aside
    int keptOldFiles = 3;                       // events.1.jsonl .. events.N.jsonl
    std::function<double()> clock;              // seconds, for timers; steady clock when empty
  };

  explicit LocalAnalyticsService(Options options);
  ~LocalAnalyticsService() override;

  void SetCustomUserId(const std::string& id) override;
  void SetCustomDimension(int index, const std::string& value) override;
  void Initialize() override;

  void DesignEvent(const std::string& eventId, std::optional<double> value = std::nullopt) override;
  void ResourceEvent(ResourceFlow flow, const std::string& currency, double amount,
                     const std::string& itemType, const std::string& itemId) override;
  void ProgressionEvent(ProgressionStatus status, const std::string& progression1,
                        const std::string& progression2 = "", const std::string& progression3 = "",
                        std::optional<int> score = std::nullopt) override;
  void ErrorEvent(ErrorSeverity severity, const std::string& message) override;
  void AdEvent(AdAction action, AdType type, const std::string& sdkName,
               const std::string& placement) override;

  void StartTimer(const std::string& name) override;
  void PauseTimer(const std::string& name) override;
  void ResumeTimer(const std::string& name) override;
  std::optional<long long> StopTimer(const std::string& name) override;

  RemoteConfigStore& RemoteConfigs() override { return remoteConfigs_; }

  // Asks baseUrl + "/api/remote_config/" for the A/B values through `http`; on success they
  // replace the received ones and the store notifies its listeners; on failure the store
  // keeps what it had (the built-in defaults at first) and the failure is logged.
  HttpClient::Id FetchRemoteConfigs(HttpClient& http, const std::string& baseUrl);

  std::filesystem::path LogPath() const { return options_.folder / "events.jsonl"; }
  std::filesystem::path OldLogPath(int n) const;

 private:
  struct Timer {
    double accumulated = 0;
    double startedAt = 0;
    bool running = false;
  };
  double Now() const;
  void Record(nlohmann::json event);
  void Write(const nlohmann::json& event);
  void Rotate();

  Options options_;
  std::string userId_;
  std::string dimensions_[3];
  bool initialized_ = false;
  std::vector<nlohmann::json> early_;  // raised before Initialize
  std::ofstream out_;
  std::uintmax_t size_ = 0;
  std::uint64_t sequence_ = 0;
  std::map<std::string, Timer> timers_;
  RemoteConfigStore remoteConfigs_;
  HttpClient* fetchClient_ = nullptr;  // set while a fetch is in flight
  HttpClient::Id fetchId_ = 0;
};

}  // namespace Zekora::Platform
