/*
 * Forwards design and resource events to the installed service, turning each text view into an
 * owned string for the call, and drops them while service is null.
 */
#include "client/shell/GameAnalytics.h"

namespace Zekora::Controllers {

void GameAnalytics::Design(std::string_view eventId) {
  if (service != nullptr) service->DesignEvent(std::string(eventId));
}

void GameAnalytics::Resource(Platform::ResourceFlow flow, std::string_view currency, double amount,
                             std::string_view itemType, std::string_view itemId) {
  if (service != nullptr)
    service->ResourceEvent(flow, std::string(currency), amount, std::string(itemType), std::string(itemId));
}

}  // namespace Zekora::Controllers
