// Requests applied once: a player's request that changes state and carries an
// `Idempotency-Key` header is run once per (player, key); a repeat within 24
// hours (the client's resend after a lost reply) gets the stored reply without
// running again. A repeat that arrives while the first still runs waits for it.
// Without the header nothing is stored.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "server/http/context.hpp"

namespace norvane::server {

inline constexpr std::int64_t reply_keep_seconds = 24 * 3600;

// Whether a request changes state: every method but GET, and the GET routes that
// pay, charge or hand something out.
bool changes_state(const Request& req);

// A key is 8 to 64 letters, digits, '-' or '_' (the client sends 32 hex digits).
bool valid_idempotency_key(const std::string& key);

// Runs `run` unless this player's key was seen; gives the reply to send.
Reply run_once(App& app, std::int64_t user, const Request& req, const std::function<Reply()>& run);

}  // namespace norvane::server
