// Requests sent with an Idempotency-Key are applied once per player and key, on both stores.
#include <atomic>
#include <thread>

#include "server/game/wallet.hpp"
#include "server_fixture.hpp"

namespace norvane::test {
namespace {

class Replay : public BackendTest {
 protected:
  // Sends one request with its own client, so that the test controls the key header. An empty key
  // sends no header at all, and the form is used only for POST.
  Answer send(const std::string& method, const std::string& target, const std::string& token,
              const std::string& key, const httplib::Params& form = {}) {
    httplib::Client c("127.0.0.1", srv->port());
    c.set_read_timeout(60, 0);
    httplib::Headers h{{"Authorization", "Token " + token}};
    if (!key.empty()) h.emplace("Idempotency-Key", key);
    auto r = method == "GET" ? c.Get(target, h) : c.Post(target, h, form);
    Answer a;
    // With no response the answer keeps its default values, and the caller's status check has to
    // catch it.
    if (!r) return a;
    a.status = r->status;
    a.raw = r->body;
    // With exceptions off, a body that is not JSON gives a discarded value, and the raw text can
    // still be compared.
    a.body = json::parse(r->body, nullptr, false);
    return a;
  }
  // Counts the player's coin movements for one reason, which shows repeated charges separately
  // from the balance.
  std::int64_t ledger_rows(const std::string& token, const std::string& reason) {
    const auto id = srv->user_id(token);
    return srv->store().read([&](server::Tx& tx) {
      return tx.one("SELECT COUNT(*) FROM ledger WHERE user_id = ? AND reason = ?", {id, reason})->i64(0);
    });
  }
};
NORVANE_BOTH_BACKENDS(Replay);

constexpr const char* unlimited = "/user_management/unlimited/";  // costs 300 of 1000 coins

// The rows cover how long a key is remembered: after an hour the reply is repeated, while 86401
// seconds, one past a day, makes it a new request. Requests without a key are never matched with
// each other.
TEST_P(Replay, APaidRequestIsChargedOncePerKey) {
  struct Case {
    std::string name;
    std::string first_key, second_key;
    int advance;  // seconds between the two sends
    int charges;
  } cases[] = {
      {"same key", "k-0123456789abcdef", "k-0123456789abcdef", 0, 1},
      {"same key an hour later", "k-0123456789abcdef", "k-0123456789abcdef", 3600, 1},
      {"same key after a day", "k-0123456789abcdef", "k-0123456789abcdef", 86401, 2},
      {"two keys", "k-0123456789abcdef", "k-fedcba9876543210", 0, 2},
      {"no key", "", "", 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto token = srv->guest(1000);
    auto first = send("GET", unlimited, token, c.first_key);
    ASSERT_EQ(first.status, 200) << first.raw;
    srv->clock().advance(c.advance);
    auto second = send("GET", unlimited, token, c.second_key);
    ASSERT_EQ(second.status, 200) << second.raw;
    // One charge leaves 700 coins and two leave 400.
    EXPECT_EQ(srv->coins(token), 1000 - 300 * c.charges);
    EXPECT_EQ(ledger_rows(token, "unlimited"), c.charges);
    // A repeat answers with the first reply, word for word.
    if (c.charges == 1) {
      EXPECT_EQ(second.raw, first.raw);
    }
  }
}

TEST_P(Replay, KeysBelongToOnePlayerAndOneRoute) {
  const auto a = srv->guest(1000);
  const auto b = srv->guest(1000);
  const std::string key = "shared-key-0001";
  EXPECT_EQ(send("GET", unlimited, a, key).status, 200);
  // Another player's request with the same key is their own.
  EXPECT_EQ(send("GET", unlimited, b, key).status, 200);
  EXPECT_EQ(srv->coins(a), 700);
  EXPECT_EQ(srv->coins(b), 700);
  // The same key on another route is refused rather than answered with a foreign reply.
  auto other = send("POST", "/user_management/change_user_info/", a, key, {{"age_range", "2"}});
  EXPECT_EQ(other.status, 400);
  EXPECT_FALSE(other.body.value("description", "").empty());
  // Malformed keys are refused.
  for (const std::string& bad :
       std::vector<std::string>{"short", std::string(65, 'a'), "has space in it", "semi;colon;key"}) {
    // The four keys are too short, too long at 65 characters, or contain spaces or semicolons.
    EXPECT_EQ(send("GET", unlimited, a, bad).status, 400) << bad;
  }
  // Neither the conflict on the other route nor the malformed keys cost anything.
  EXPECT_EQ(srv->coins(a), 700);
}

TEST_P(Replay, ReadsAreNotStoredAndRefusalsAreRepeated) {
  const auto token = srv->guest(100);
  EXPECT_EQ(send("GET", "/user_management/get_user_rank/", token, "read-key-0001").status, 200);
  EXPECT_EQ(send("GET", "/user_management/get_user_rank/", token, "read-key-0001").status, 200);
  // Counts stored replies for the whole store, not for one player.
  const auto stored = [&] {
    return srv->store().read(
        [](server::Tx& tx) { return tx.one("SELECT COUNT(*) FROM stored_replies")->i64(0); });
  };
  EXPECT_EQ(stored(), 0);
  // Too few coins: the refusal is the answer, and its repeat gets it again without a charge.
  auto refused = send("GET", unlimited, token, "poor-key-0001");
  EXPECT_EQ(refused.status, 202);
  EXPECT_EQ(refused.body.at("coin"), 100);
  // The player can now afford the 300 coins, so a request that really ran again would succeed.
  // Getting 202 once more proves that the stored refusal was used.
  srv->store().write([&](server::Tx& tx) {
    server::move_coins(tx, srv->user_id(token), 1000, "test", "", srv->clock().now());
  });
  EXPECT_EQ(send("GET", unlimited, token, "poor-key-0001").status, 202);
  EXPECT_EQ(srv->coins(token), 1100);
  // The refusal was stored once, and its repeat added no second row.
  EXPECT_EQ(stored(), 1);
}

TEST_P(Replay, RepeatsArrivingTogetherRunOnce) {
  const auto token = srv->guest(1000);
  constexpr int n = 8;
  std::vector<Answer> answers(n);
  // Start gate: each thread counts itself in and spins until all eight are there, so that the
  // requests overlap.
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < n; ++i) {
    // The index is captured by value because the loop goes on changing it. The rest is captured by
    // reference and outlives the threads, which are joined below.
    threads.emplace_back([&, i] {
      ++ready;
      while (ready < n) std::this_thread::yield();
      // Each thread writes only its own element, and the vector never grows, so no lock is needed.
      answers[static_cast<std::size_t>(i)] = send("GET", unlimited, token, "burst-key-0001");
    });
  }
  // The answers may be read only after every thread has finished.
  for (auto& t : threads) t.join();
  for (const auto& a : answers) {
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.raw, answers[0].raw);
  }
  // 1000 coins would pay for three periods, so a second charge would show here and not be hidden
  // by a lack of coins.
  EXPECT_EQ(srv->coins(token), 700);
  EXPECT_EQ(ledger_rows(token, "unlimited"), 1);
}

}  // namespace
}  // namespace norvane::test
