#include "server/store/resent_requests.hpp"

#include <chrono>
#include <thread>

#include "server/store/migrations.hpp"

namespace norvane::server {
namespace {

// status 0: the first request is still at work. Rows older than a day are dropped: the
// client resends within seconds.
[[maybe_unused]] const bool registered = register_migration({900, "replies kept for resent requests", R"SQL(
CREATE TABLE resent_replies (
  key_hash TEXT PRIMARY KEY,
  status BIGINT NOT NULL,
  body TEXT NOT NULL DEFAULT '',
  content_type TEXT NOT NULL DEFAULT '',
  at BIGINT NOT NULL
);
CREATE INDEX resent_replies_at ON resent_replies (at)
)SQL",
                                                             nullptr});

constexpr std::int64_t kKeepSeconds = 86400;
// A claim this old belongs to a server that died at work; its request may be done again.
constexpr std::int64_t kAbandonedSeconds = 30;
constexpr int kWaitSteps = 100;  // of 50 ms

// Claims the key; false when another request holds it (then `kept` may hold its reply).
bool Claim(Store& store, const std::string& key, std::int64_t now, std::optional<KeptReply>& kept) {
  bool mine = false;
  store.transact(true, [&](Tx& tx) {
    if (tx.exec("INSERT INTO resent_replies (key_hash, status, at) VALUES (?, 0, ?) ON CONFLICT DO NOTHING",
                {key, now}) == 1) {
      mine = true;
      return;
    }
    auto row = tx.one("SELECT status, body, content_type, at FROM resent_replies WHERE key_hash = ?", {key});
    if (!row) return;
    if (row->i64(0) != 0) {
      kept = KeptReply{row->i32(0), row->text(1), row->text(2)};
    } else if (row->i64(3) < now - kAbandonedSeconds) {
      mine = tx.exec("UPDATE resent_replies SET at = ? WHERE key_hash = ? AND status = 0 AND at = ?",
                     {now, key, row->i64(3)}) == 1;
    }
  });
  return mine;
}

}  // namespace

KeptReply once_per_key(Store& store, const std::string& key, std::int64_t now,
                       const std::function<KeptReply()>& work, const std::string& busy_body) {
  for (int step = 0; step < kWaitSteps; ++step) {
    std::optional<KeptReply> kept;
    if (Claim(store, key, now, kept)) break;
    if (kept) return *kept;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (step == kWaitSteps - 1) return KeptReply{409, busy_body, "application/json; charset=utf-8"};
  }
  KeptReply reply;
  try {
    reply = work();
  } catch (...) {
    store.transact(true, [&](Tx& tx) { tx.exec("DELETE FROM resent_replies WHERE key_hash = ?", {key}); });
    throw;
  }
  try {
    store.transact(true, [&](Tx& tx) {
      if (reply.status >= 500) {
        tx.exec("DELETE FROM resent_replies WHERE key_hash = ?", {key});
      } else {
        tx.exec("UPDATE resent_replies SET status = ?, body = ?, content_type = ?, at = ? WHERE key_hash = ?",
                {std::int64_t{reply.status}, reply.body, reply.content_type, now, key});
      }
      tx.exec("DELETE FROM resent_replies WHERE at < ?", {now - kKeepSeconds});
    });
  } catch (const StoreError&) {
    // The work is done and answered; only its copy for a repeat is missing.
  }
  return reply;
}

}  // namespace norvane::server
