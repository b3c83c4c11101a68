// Mobile number and e-mail confirmation with six-digit codes. Codes are kept
// only as hashes, expire, allow a few attempts, are limited per account, per
// number or address they go to and per requesting address, and go out through
// the code sender (never the log).
#pragma once

#include <cstdint>
#include <string>

#include "server/app/app.hpp"
#include "server/game/domain_error.hpp"

namespace norvane::server::game {

struct CodeChannel {
  const char* name;        // "sms" or "email"
  const char* column;      // users column it confirms
  const char* prize_key;   // economy value paid on the first confirmation
  const char* prize_flag;  // InfoModel flag that records the prize was paid
  const char* taken;       // the destination belongs to another player
};

extern const CodeChannel sms_channel;
extern const CodeChannel email_channel;

// The destination in its stored form ("09121234567", a lower-case address); invalid otherwise.
std::string code_destination(const CodeChannel& ch, const std::string& text);

// Sends a new code, which replaces the older ones of the channel.
void send_code(App& app, std::int64_t user, const CodeChannel& ch, const std::string& destination,
               const std::string& requester_address);

// Confirms the destination with a code; the first confirmation of a channel pays its prize.
void confirm_code(App& app, std::int64_t user, const CodeChannel& ch, const std::string& destination,
                  const std::string& code);

}  // namespace norvane::server::game
