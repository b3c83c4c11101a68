// Route registration for the account-side areas: a handler's domain errors
// become their replies.
#pragma once

#include <utility>

#include "server/api/domain_reply.hpp"
#include "server/http/router.hpp"

namespace norvane::server::api {

inline Handler rules_route(Handler h) {
  return [h = std::move(h)](Ctx& ctx) {
    try {
      h(ctx);
    } catch (const game::DomainError& e) {
      throw to_api_error(e);
    }
  };
}

}  // namespace norvane::server::api
