#pragma once
// What the game needs of an analytics service: design, resource, progression, error and ad
// events, three custom dimensions, a custom user id, named timers and the remote A/B values.

#include <optional>
#include <string>

#include "client/platform/analytics/RemoteConfigStore.h"

namespace Zekora::Platform {

enum class ResourceFlow { Source, Sink };  // gained / spent
enum class ProgressionStatus { Start, Complete, Fail };
enum class ErrorSeverity { Debug, Info, Warning, Error, Critical };
enum class AdAction { Clicked, Show, FailedShow, RewardReceived, Request, Loaded };
enum class AdType { Video, RewardedVideo, Playable, Interstitial, OfferWall, Banner };

class AnalyticsService {
 public:
  virtual ~AnalyticsService() = default;

  virtual void SetCustomUserId(const std::string& id) = 0;
  // index is 1, 2 or 3; other indexes are ignored.
  virtual void SetCustomDimension(int index, const std::string& value) = 0;
  // Begins the session; events raised before it are kept and written in order.
  virtual void Initialize() = 0;

  virtual void DesignEvent(const std::string& eventId, std::optional<double> value = std::nullopt) = 0;
  virtual void ResourceEvent(ResourceFlow flow, const std::string& currency, double amount,
                             const std::string& itemType, const std::string& itemId) = 0;
  virtual void ProgressionEvent(ProgressionStatus status, const std::string& progression1,
                                const std::string& progression2 = "", const std::string& progression3 = "",
                                std::optional<int> score = std::nullopt) = 0;
  virtual void ErrorEvent(ErrorSeverity severity, const std::string& message) = 0;
  virtual void AdEvent(AdAction action, AdType type, const std::string& sdkName,
                       const std::string& placement) = 0;

  // Named timers measure only the time they were running. Start restarts a timer of the
  // same name; Stop returns the running time in milliseconds and forgets the timer
  // (none for a name that was never started).
  virtual void StartTimer(const std::string& name) = 0;
  virtual void PauseTimer(const std::string& name) = 0;
  virtual void ResumeTimer(const std::string& name) = 0;
  virtual std::optional<long long> StopTimer(const std::string& name) = 0;

  virtual RemoteConfigStore& RemoteConfigs() = 0;
};

const char* ToString(ResourceFlow flow);
const char* ToString(ProgressionStatus status);
const char* ToString(ErrorSeverity severity);
const char* ToString(AdAction action);
const char* ToString(AdType type);

}  // namespace Zekora::Platform
