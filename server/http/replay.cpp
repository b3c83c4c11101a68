#include "server/http/replay.hpp"

#include <spdlog/spdlog.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>

#include "server/app/app.hpp"

namespace norvane::server {

namespace {

// GET routes that pay, charge, record or hand something out: buying, cancelling a
// match, recording a play, serving questions (a paid challenge try), the daily prize,
// the unlimited period, levels, event prizes. (Starting a match is one action of the
// game handler, see changes_state.)
constexpr std::array<const char*, 8> paying_gets{
    "/store/validate_purchase/",   "/competition/cancel_friendly_game/",
    "/competition/set-handler/",   "/minigame/get_question/",
    "/store/check_daily_prize/",   "/user_management/unlimited/",
    "/user_management/add_level/", "/api/initial/",
};

// A claim whose request never finished (the server stopped in between) is given up
// after this long, so the resend is not refused forever.
constexpr std::int64_t abandoned_after_seconds = 120;
// How long a repeat waits for the first request still running.
constexpr auto wait_for_first = std::chrono::seconds(30);

constexpr const char* reused_key = "این درخواست با کلید درخواست دیگری فرستاده شده است.";

std::string route_of(const Request& req) {
  return req.method + " " + req.path;
}

Reply stored(const Row& r) {
  Reply out;
  out.status = static_cast<int>(r.i64(0));
  out.body = r.text(1);
  out.content_type = r.text(2);
  return out;
}

Reply refused(int status, const std::string& text) {
  Reply out;
  out.status = status;
  out.body = iq_model("error", text).dump();
  return out;
}

std::atomic<std::int64_t> last_prune{0};

}  // namespace

bool changes_state(const Request& req) {
  if (req.method != "GET") return true;
  if (req.path == "/competition/game-handler/") return req.query.get("action").value_or("") == "start_game";
  for (const char* p : paying_gets) {
    if (req.path == p) return true;
  }
  return false;
}

bool valid_idempotency_key(const std::string& key) {
  if (key.size() < 8 || key.size() > 64) return false;
  for (char c : key) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

Reply run_once(App& app, std::int64_t user, const Request& req, const std::function<Reply()>& run) {
  const std::string& key = req.idempotency_key;
  const std::string route = route_of(req);
  const auto deadline = std::chrono::steady_clock::now() + wait_for_first;
  for (;;) {
    const auto now = app.now();
    // Status 0 marks a request still running.
    enum class Seen { Claimed, Done, Running, OtherRoute } seen = Seen::Claimed;
    Reply earlier;
    app.store.write([&](Tx& tx) {
      if (now - last_prune.load() >= 60) {
        last_prune = now;
        tx.exec("DELETE FROM stored_replies WHERE created_at <= ?", {now - reply_keep_seconds});
      }
      const auto inserted = tx.exec(
          "INSERT INTO stored_replies (user_id, idem_key, route, status, body, content_type, created_at) "
          "VALUES (?, ?, ?, 0, '', '', ?) ON CONFLICT (user_id, idem_key) DO NOTHING",
          {user, key, route, now});
      if (inserted == 1) return;
      auto row = tx.one(
          "SELECT status, body, content_type, route, created_at FROM stored_replies WHERE user_id = ? AND "
          "idem_key = ?",
          {user, key});
      if (!row) {
        seen = Seen::Running;  // removed in between: try again
      } else if (row->text(3) != route) {
        seen = Seen::OtherRoute;
      } else if (row->i64(4) <= now - reply_keep_seconds ||
                 (row->i64(0) == 0 && row->i64(4) <= now - abandoned_after_seconds)) {
        // Expired, or abandoned: this request takes the key over.
        tx.exec(
            "UPDATE stored_replies SET status = 0, body = '', content_type = '', created_at = ? WHERE "
            "user_id = ? AND idem_key = ?",
            {now, user, key});
      } else if (row->i64(0) == 0) {
        seen = Seen::Running;
      } else {
        seen = Seen::Done;
        earlier = stored(*row);
      }
    });
    if (seen == Seen::Done) return earlier;
    if (seen == Seen::OtherRoute) return refused(400, reused_key);
    if (seen == Seen::Running) {
      if (std::chrono::steady_clock::now() > deadline) {
        return refused(409, "درخواست قبلی هنوز در حال انجام است. لطفا کمی بعد دوباره امتحان کنید.");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    break;
  }

  Reply reply;
  try {
    reply = run();
  } catch (...) {
    app.store.write([&](Tx& tx) {
      tx.exec("DELETE FROM stored_replies WHERE user_id = ? AND idem_key = ? AND status = 0", {user, key});
    });
    throw;
  }
  app.store.write([&](Tx& tx) {
    if (reply.status >= 500) {
      // A failure of ours is not the answer: the resend runs again.
      tx.exec("DELETE FROM stored_replies WHERE user_id = ? AND idem_key = ?", {user, key});
    } else {
      tx.exec(
          "UPDATE stored_replies SET status = ?, body = ?, content_type = ? WHERE user_id = ? AND idem_key = "
          "?",
          {std::int64_t{reply.status}, reply.body, reply.content_type, user, key});
    }
  });
  return reply;
}

}  // namespace norvane::server
