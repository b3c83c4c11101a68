/*
 * Turns a refusal from the game rules into an ApiError, choosing the status from its kind and
 * carrying its description, coin and word along unchanged.
 */
#include "server/api/domain_reply.hpp"

namespace norvane::server::api {

namespace {

int status_of(game::ErrorKind kind) {
  using game::ErrorKind;
  switch (kind) {
    case ErrorKind::invalid:
      return 400;
    case ErrorKind::unauthorized:
      return 401;
    case ErrorKind::payment:
      return 402;
    case ErrorKind::forbidden:
      return 403;
    case ErrorKind::not_found:
      return 404;
    case ErrorKind::not_acceptable:
      return 406;
    case ErrorKind::conflict:
      return 409;
    case ErrorKind::not_enough_coins:
      return 202;
    case ErrorKind::too_many:
      return 429;
    case ErrorKind::unavailable:
      return 503;
  }
  // Reached only when kind matches no case. With no default label, compilers can warn about a
  // newly added kind.
  return 500;
}

}  // namespace

ApiError to_api_error(const game::DomainError& e) {
  return ApiError(status_of(e.kind), e.description, e.coin, e.word);
}

}  // namespace norvane::server::api
