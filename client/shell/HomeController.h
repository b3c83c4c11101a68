#pragma once
// The home screen. Its connection state is shared with the request runner, which turns a
// lost connection back into "connected" when a request succeeds.
#include <string>

#include "client/core/Observable.h"

namespace Zekora::Controllers {

class HomeController {
 public:
  // "notStarted", "initialized", "disconnected" or "connected".
  static inline Models::Observable<std::string> initializingStatus{std::string("notStarted")};
};

}  // namespace Zekora::Controllers
