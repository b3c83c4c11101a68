#pragma once
// The home screen. Its connection state is the request runner's, which turns a lost
// connection back into "connected" when a request succeeds.
#include <string>

#include "client/core/Observable.h"
#include "client/core/web/ConnectionStatus.h"

namespace Zekora::Controllers {

class HomeController {
 public:
  // "notStarted", "initialized", "disconnected" or "connected".
  static inline Models::Observable<std::string>& initializingStatus = Web::connectionStatus;
};

}  // namespace Zekora::Controllers
