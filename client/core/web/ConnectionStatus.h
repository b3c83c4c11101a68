#pragma once
// Whether the game reaches its server: "notStarted", "initialized", "disconnected" or
// "connected". The request runner turns a lost connection back into "connected" when a
// request succeeds; the home screen shows and changes it.
#include <string>

#include "client/core/Observable.h"

namespace Zekora::Web {

inline Models::Observable<std::string> connectionStatus{std::string("notStarted")};

}  // namespace Zekora::Web
