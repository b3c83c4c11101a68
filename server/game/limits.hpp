// Rate limits: events counted per subject ("id:sara", "ip:1.2.3.4") over a
// sliding window. A subject's events are counted and added while the subject is
// locked for the transaction, so a limit holds when its requests arrive in
// parallel, on SQLite (one writer) and on PostgreSQL (an advisory lock).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/store/store.hpp"

namespace norvane::server::game {

// Locks the subjects until the transaction ends (in one order, so two requests never deadlock).
void lock_subjects(Tx& tx, std::vector<std::string> subjects);
// Events of the subject newer than `window` seconds.
std::int64_t count_events(Tx& tx, std::string_view subject, std::int64_t window, std::int64_t now);
// Records an event; gives its id. Events older than the window are dropped.
std::int64_t add_event(Tx& tx, std::string_view subject, std::int64_t window, std::int64_t now);
void drop_event(Tx& tx, std::int64_t id);
void clear_events(Tx& tx, std::string_view subject);

// Locks the subject, and records an event unless `limit` events fall in the window
// already (nullopt then). A limit of 0 or less never refuses and records nothing (gives 0).
std::optional<std::int64_t> take_event(Tx& tx, std::string_view subject, std::int64_t window,
                                       std::int64_t limit, std::int64_t now);

}  // namespace norvane::server::game
