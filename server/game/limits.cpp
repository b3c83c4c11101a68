#include "server/game/limits.hpp"

#include <algorithm>
#include <atomic>

namespace norvane::server::game {

void lock_subjects(Tx& tx, std::vector<std::string> subjects) {
  // SQLite runs one write transaction at a time: nothing more to lock.
  if (tx.dialect() != Dialect::Postgres) return;
  std::sort(subjects.begin(), subjects.end());
  subjects.erase(std::unique(subjects.begin(), subjects.end()), subjects.end());
  for (const auto& s : subjects) {
    tx.query("SELECT pg_advisory_xact_lock(hashtextextended(?, 7))", {s});
  }
}

std::int64_t count_events(Tx& tx, std::string_view subject, std::int64_t window, std::int64_t now) {
  return tx
      .one("SELECT COUNT(*) FROM limit_events WHERE subject = ? AND at > ?",
           {std::string(subject), now - window})
      ->i64(0);
}

namespace {

// Subjects that never come back (an address seen once) keep their last events; about
// once a minute every event older than a week (longer than any limit's window) goes.
constexpr std::int64_t longest_window = 7 * 86400;
std::atomic<std::int64_t> last_sweep{0};

}  // namespace

std::int64_t add_event(Tx& tx, std::string_view subject, std::int64_t window, std::int64_t now) {
  // Events that left the window no longer count: keep the table small.
  tx.exec("DELETE FROM limit_events WHERE subject = ? AND at <= ?", {std::string(subject), now - window});
  if (auto last = last_sweep.load(); now - last >= 60 && last_sweep.compare_exchange_strong(last, now)) {
    tx.exec("DELETE FROM limit_events WHERE at <= ?", {now - std::max(window, longest_window)});
  }
  return tx.insert_id("INSERT INTO limit_events (subject, at) VALUES (?, ?) RETURNING id",
                      {std::string(subject), now});
}

void drop_event(Tx& tx, std::int64_t id) {
  tx.exec("DELETE FROM limit_events WHERE id = ?", {id});
}

void clear_events(Tx& tx, std::string_view subject) {
  tx.exec("DELETE FROM limit_events WHERE subject = ?", {std::string(subject)});
}

std::optional<std::int64_t> take_event(Tx& tx, std::string_view subject, std::int64_t window,
                                       std::int64_t limit, std::int64_t now) {
  if (limit <= 0) return 0;  // no limit: nothing to count or lock
  lock_subjects(tx, {std::string(subject)});
  if (count_events(tx, subject, window, now) >= limit) return std::nullopt;
  return add_event(tx, subject, window, now);
}

}  // namespace norvane::server::game
