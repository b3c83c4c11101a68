// Requests the client may send twice. The client's request runner sends again when no answer
// arrived, and "no answer" also covers a request the server carried out whose reply was lost
// on the way back, or came after the client had given up. Such a request carries an
// Idempotency-Key; the first reply to a key is kept, and a repeat of the key gets that reply
// again instead of doing the work a second time (a purchase paid twice, a prize given twice).
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "server/store/store.hpp"

namespace norvane::server {

struct KeptReply {
  int status = 200;
  std::string body;
  std::string content_type;
};

// Runs `work` for the first request with `key` (already made unique to the player and the
// route by the caller, and hashed) and keeps its reply; a repeat gets the kept reply. While
// the first is still running a repeat waits for it, a few seconds at most, then is told to
// try again (409). Server errors (5xx) are not kept, so a repeat after one does the work.
KeptReply once_per_key(Store& store, const std::string& key, std::int64_t now,
                       const std::function<KeptReply()>& work, const std::string& busy_body);

}  // namespace norvane::server
