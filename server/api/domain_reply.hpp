// Turns what the rules refused into the reply the client reads: each kind of
// domain error has one status.
#pragma once

#include "server/game/domain_error.hpp"
#include "server/http/errors.hpp"

namespace norvane::server::api {

// invalid 400, unauthorized 401, payment 402, forbidden 403, not_found 404,
// not_acceptable 406, conflict 409, not_enough_coins 202 (balance in `coin`),
// too_many 429, unavailable 503.
ApiError to_api_error(const game::DomainError& e);

}  // namespace norvane::server::api
