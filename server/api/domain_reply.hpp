// How the rules' refusals reach the client: one table from a refusal's kind to
// the reply's status, used by every area. The router turns the ApiError into
// an IQModel reply ({"status", "description", "coin"}).
#pragma once

#include <utility>

#include "server/game/domain_error.hpp"
#include "server/http/errors.hpp"

namespace norvane::server::api {

inline int status_of(game::ErrorKind kind) {
  using K = game::ErrorKind;
  switch (kind) {
    case K::invalid:
      return 400;
    case K::unauthorized:
      return 401;
    case K::payment:
      return 402;
    case K::forbidden:
      return 403;
    case K::not_found:
      return 404;
    case K::not_acceptable:
      return 406;
    case K::conflict:
      return 409;
    case K::not_enough_coins:
      return 202;  // the client reads the balance from `coin`
    case K::too_many:
      return 429;
    case K::unavailable:
      return 503;
  }
  return 500;
}

inline ApiError to_api_error(const game::DomainError& e) {
  return ApiError(status_of(e.kind), e.description, e.coin, e.word);
}

// Runs a piece of the rules and turns its refusal into the reply for it.
template <class Fn>
decltype(auto) run_rules(Fn&& fn) {
  try {
    return std::forward<Fn>(fn)();
  } catch (const game::DomainError& e) {
    throw to_api_error(e);
  }
}

}  // namespace norvane::server::api
