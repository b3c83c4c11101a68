#pragma once
// Generic replies of the game server.
#include <functional>
#include <string>

#include "client/core/serial/Fields.h"

namespace Zekora::Models {

// The parameterless action used by every button, retry and close callback.
using Function = std::function<void()>;

// The generic status reply; also what every error body is decoded as.
struct IQModel {
  static constexpr const char* kXmlName = "IQModel";
  std::string status;
  std::string description;
  int coin = 0;

  template <class S, class V>
  static void Visit(S& s, V& v) {
    NV_FIELD(status, "status");
    NV_FIELD(description, "description");
    NV_FIELD(coin, "coin");
  }
};

// Reply of the password log-in and of the password-reset request.
struct LoginModel {
  static constexpr const char* kXmlName = "LoginModel";
  std::string status;
  std::string description;
  std::string token;

  template <class S, class V>
  static void Visit(S& s, V& v) {
    NV_FIELD(status, "status");
    NV_FIELD(description, "description");
    NV_FIELD(token, "auth_token");
  }
};

}  // namespace Zekora::Models
