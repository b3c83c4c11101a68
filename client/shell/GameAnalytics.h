#pragma once
// The analytics service the game reports to.
// The service is installed once at start-up; until then (and in tools) events are dropped.
#include <string>
#include <string_view>

#include "client/platform/analytics/AnalyticsService.h"

namespace Zekora::Controllers {

class GameAnalytics {
 public:
  // Not owned; whoever installs it keeps it alive and clears it before it goes.
  static inline Platform::AnalyticsService* service = nullptr;

  static void Design(std::string_view eventId);
  static void Resource(Platform::ResourceFlow flow, std::string_view currency, double amount,
                       std::string_view itemType, std::string_view itemId);
};

}  // namespace Zekora::Controllers
