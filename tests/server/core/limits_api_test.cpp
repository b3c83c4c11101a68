// Coins that cannot be minted and limits that hold when the same request arrives
// many times at once, on both stores; every balance is checked against the ledger.
#include <atomic>
#include <functional>
#include <map>
#include <thread>

#include "server_fixture.hpp"

namespace norvane::test {
namespace {

// One request on the given connection.
Answer call(httplib::Client& c, const std::string& method, const std::string& target,
            const httplib::Params& form, const std::string& token) {
  httplib::Headers h;
  if (!token.empty()) h.emplace("Authorization", "Token " + token);
  auto r = method == "GET" ? c.Get(target, h) : c.Post(target, h, form);
  Answer a;
  if (!r) return a;
  a.status = r->status;
  a.raw = r->body;
  a.body = json::parse(r->body, nullptr, false);
  return a;
}

// Runs n requests at once, each on a keep-alive connection of its own that is open
// already, all released together; gives their answers in order.
std::vector<Answer> at_once(int port, int n, const std::function<Answer(int, httplib::Client&)>& request) {
  std::vector<std::unique_ptr<httplib::Client>> clients;
  for (int i = 0; i < n; ++i) {
    clients.push_back(std::make_unique<httplib::Client>("127.0.0.1", port));
    clients.back()->set_keep_alive(true);
    clients.back()->set_read_timeout(60, 0);
    clients.back()->Get("/healthz");
  }
  std::vector<Answer> out(static_cast<std::size_t>(n));
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < n; ++i) {
    threads.emplace_back([&, i] {
      ++ready;
      while (ready < n) std::this_thread::yield();
      out[static_cast<std::size_t>(i)] = request(i, *clients[static_cast<std::size_t>(i)]);
    });
  }
  for (auto& t : threads) t.join();
  return out;
}

// Status -> how many answers had it.
std::map<int, int> statuses(const std::vector<Answer>& answers) {
  std::map<int, int> m;
  for (const auto& a : answers) ++m[a.status];
  return m;
}

// Every player's balance is the sum of their ledger rows, and the last row's balance.
void expect_balances_match_ledger(TestServer& srv) {
  const auto rows = srv.store().read([](server::Tx& tx) {
    return tx.query(
        "SELECT u.id, u.coin, COALESCE((SELECT SUM(l.delta) FROM ledger l WHERE l.user_id = u.id), 0), "
        "COALESCE((SELECT l.balance FROM ledger l WHERE l.user_id = u.id ORDER BY l.id DESC LIMIT 1), 0) "
        "FROM users u");
  });
  ASSERT_FALSE(rows.empty());
  for (const auto& r : rows) {
    EXPECT_EQ(r.i64(1), r.i64(2)) << "player " << r.i64(0);
    EXPECT_EQ(r.i64(1), r.i64(3)) << "player " << r.i64(0);
  }
}

class Limits : public ::testing::TestWithParam<std::string> {
 protected:
  std::unique_ptr<TestServer> start(const std::string& config) {
    auto s = std::make_unique<TestServer>(GetParam(), config);
    s->start();
    return s;
  }
};
NORVANE_BOTH_BACKENDS(Limits);

TEST_P(Limits, GuestsPerAddressHoldUnderABurst) {
  auto srv = start(R"({"rules": {"guests_per_address_per_hour": 4}})");
  const auto answers = at_once(srv->port(), 12, [&](int, httplib::Client& c) {
    return call(c, "GET", "/user_management/create_random_user/?start_coin=1000", {}, "");
  });
  const auto by_status = statuses(answers);
  EXPECT_EQ(by_status.count(200) ? by_status.at(200) : 0, 4);
  EXPECT_EQ(by_status.count(429) ? by_status.at(429) : 0, 8);
  for (const auto& a : answers) {
    if (a.status == 429) {
      EXPECT_EQ(a.body.at("status"), "too_many_guests");
    }
  }
  const auto guests = srv->store().read(
      [](server::Tx& tx) { return tx.one("SELECT COUNT(*) FROM users WHERE isguest = 1")->i64(0); });
  EXPECT_EQ(guests, 4);
  // An hour later the address may make guests again.
  srv->clock().advance(3601);
  EXPECT_EQ(srv->get("/user_management/create_random_user/?start_coin=1000").status, 200);
  expect_balances_match_ledger(*srv);
}

TEST_P(Limits, StartCoinsNeverExceedWhatTheServerHandsOut) {
  struct Case {
    std::string config, query;
    std::int64_t coin;
  } cases[] = {
      // The start coins the client is told (an A/B value) are the most a guest may ask for.
      {R"({"remote_config": {"start_coin": "2500"}})", "?start_coin=2500", 2500},
      {R"({"remote_config": {"start_coin": "2500"}})", "?start_coin=2501", 2500},
      {R"({"remote_config": {"start_coin": "2500"}})", "?start_coin=40", 40},
      // ... and never more than the rules' maximum.
      {R"({"remote_config": {"start_coin": "9000"}, "rules": {"max_start_coin": 5000}})", "?start_coin=9000",
       5000},
      {R"({"rules": {"default_start_coin": 300}, "remote_config": {"start_coin": "x"}})", "?start_coin=1000",
       300},
  };
  for (const auto& c : cases) {
    auto srv = start(c.config);
    auto a = srv->get("/user_management/create_random_user/" + c.query);
    ASSERT_EQ(a.status, 200) << c.config;
    EXPECT_EQ(a.body.at("coin"), c.coin) << c.config << " " << c.query;
    expect_balances_match_ledger(*srv);
  }
}

TEST_P(Limits, InviterCodeEnteredManyTimesAtOncePaysOnce) {
  auto srv = start("{}");
  const auto inviter = srv->registered("inviter_a");
  const auto code = srv->get("/user_management/get_user_rank/", inviter).body.at("invitation_code");
  const auto invited = srv->guest(0);
  const auto answers = at_once(srv->port(), 24, [&](int, httplib::Client& c) {
    return call(c, "POST", "/api/set_inviter/", {{"code", code.get<std::string>()}}, invited);
  });
  const auto by_status = statuses(answers);
  EXPECT_EQ(by_status.at(200), 1);
  // The others are refused; on a busy machine one may wait past the client's time-out instead,
  // which is no payment either.
  int refused = 0;
  for (const auto& [status, n] : by_status)
    if (status != 200) refused += n;
  EXPECT_EQ(refused, 23);
  EXPECT_GE(by_status.count(400) ? by_status.at(400) : 0, 20) << "the code is refused once it is set";
  EXPECT_EQ(srv->coins(invited), 100);
  EXPECT_EQ(srv->coins(inviter), 1000 + 200);
  expect_balances_match_ledger(*srv);
}

TEST_P(Limits, InviterEarnsAtMostTheDailyNumberOfPrizes) {
  auto srv = start(R"({"rules": {"inviter_prizes_per_day": 2}})");
  const auto inviter = srv->registered("inviter_b");
  const auto code = srv->get("/user_management/get_user_rank/", inviter).body.at("invitation_code");
  std::vector<std::string> invited;
  for (int i = 0; i < 5; ++i) invited.push_back(srv->guest(0));
  const auto answers = at_once(srv->port(), 5, [&](int i, httplib::Client& c) {
    return call(c, "POST", "/api/set_inviter/", {{"code", code.get<std::string>()}},
                invited[static_cast<std::size_t>(i)]);
  });
  EXPECT_EQ(statuses(answers).at(200), 5);
  // Each invited player gets their prize; the inviter only the first two.
  for (const auto& t : invited) EXPECT_EQ(srv->coins(t), 100);
  EXPECT_EQ(srv->coins(inviter), 1000 + 2 * 200);
  // A day later the inviter earns again.
  srv->clock().advance(86401);
  const auto late = srv->guest(0);
  EXPECT_EQ(srv->post("/api/set_inviter/", {{"code", code.get<std::string>()}}, late).status, 200);
  EXPECT_EQ(srv->coins(inviter), 1000 + 3 * 200);
  expect_balances_match_ledger(*srv);
}

TEST_P(Limits, CodeAttemptsHoldUnderParallelGuesses) {
  auto srv = start(R"({"rules": {"code_max_attempts": 3}})");
  const auto token = srv->guest(0);
  ASSERT_EQ(srv->post("/user_management/sms/send/", {{"mobile", "09121234567"}}, token).status, 200);
  const auto right = srv->sender().last_code();
  const auto wrong = right == "000000" ? std::string("111111") : std::string("000000");
  const auto answers = at_once(srv->port(), 10, [&](int, httplib::Client& c) {
    return call(c, "POST", "/user_management/sms/verify/", {{"mobile", "09121234567"}, {"code", wrong}},
                token);
  });
  EXPECT_EQ(statuses(answers).at(400), 10);
  const auto attempts = srv->store().read([](server::Tx& tx) {
    return tx.one("SELECT attempts FROM verification_codes WHERE channel = 'sms'")->i64(0);
  });
  EXPECT_EQ(attempts, 3);
  // The code is spent: even the right one no longer confirms or pays.
  auto late = srv->post("/user_management/sms/verify/", {{"mobile", "09121234567"}, {"code", right}}, token);
  EXPECT_EQ(late.status, 400);
  EXPECT_EQ(srv->coins(token), 0);
  expect_balances_match_ledger(*srv);
}

TEST_P(Limits, RightCodeSentManyTimesAtOncePaysOnce) {
  auto srv = start("{}");
  const auto token = srv->guest(0);
  ASSERT_EQ(srv->post("/user_management/email/send/", {{"email", "me@example.com"}}, token).status, 200);
  const auto code = srv->sender().last_code();
  const auto answers = at_once(srv->port(), 6, [&](int, httplib::Client& c) {
    return call(c, "POST", "/user_management/email/verify/", {{"email", "me@example.com"}, {"code", code}},
                token);
  });
  EXPECT_EQ(statuses(answers).at(200), 1);
  EXPECT_EQ(srv->coins(token), 100);  // prize_email, once
  expect_balances_match_ledger(*srv);
}

TEST_P(Limits, ParallelWrongPasswordsStopAtTheLimit) {
  auto srv = start(R"({"rules": {"login_fail_limit_identifier": 3}})");
  srv->registered("guarded", "right-password");
  const auto answers = at_once(srv->port(), 12, [&](int i, httplib::Client& c) {
    return call(c, "POST", "/user_management/login/",
                {{"identifier", "guarded"}, {"password", "guess-" + std::to_string(i)}}, "");
  });
  int wrong = 0, locked = 0;
  for (const auto& a : answers) {
    EXPECT_EQ(a.status, 403);
    const auto word = a.body.value("status", "");
    wrong += word == "wrong_credentials";
    locked += word == "too_many_attempts";
  }
  // Exactly three passwords were tried; the others were refused unchecked.
  EXPECT_EQ(wrong, 3);
  EXPECT_EQ(locked, 9);
}

// Codes go out at most so often per number and per requesting address, whichever
// account asks; the forgotten password counts too.
TEST_P(Limits, CodesAreLimitedPerDestinationAndPerRequester) {
  struct Step {
    int player;          // which of three players asks
    std::string action;  // "sms": a confirmation code; "reset": the forgotten password of player 0
    std::string number;
    int status;
  };
  struct Case {
    std::string name, rules;
    std::vector<Step> steps;
  } cases[] = {
      {"per number",
       R"({"codes_per_destination_per_hour": 2})",
       {{1, "sms", "09120000001", 200}, {2, "sms", "09120000001", 200}, {0, "sms", "09120000001", 400}}},
      {"per requester",
       R"({"codes_per_address_per_hour": 2})",
       {{0, "sms", "09120000001", 200}, {1, "sms", "09120000002", 200}, {2, "sms", "09120000003", 400}}},
      {"the forgotten password counts against the number",
       R"({"codes_per_destination_per_hour": 2})",
       {{0, "reset", "", 200}, {0, "sms", "09129999999", 200}, {0, "reset", "", 400}}},
      {"the forgotten password is limited per requester",
       R"({"codes_per_address_per_hour": 1})",
       {{1, "sms", "09120000002", 200}, {0, "reset", "", 400}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto srv = start(R"({"rules": )" + c.rules + "}");
    std::vector<std::string> players{srv->registered("player_zero"), srv->guest(0), srv->guest(0)};
    // Player 0 has the number 09129999999 on record.
    const auto zero = srv->user_id(players[0]);
    srv->store().write(
        [&](server::Tx& tx) { tx.exec("UPDATE users SET mobile = '09129999999' WHERE id = ?", {zero}); });
    std::size_t sent = 0;
    for (const auto& s : c.steps) {
      // Past each player's own wait between two codes.
      srv->clock().advance(121);
      auto a = s.action == "reset"
                   ? srv->post("/user_management/forget_password/", {{"identifier", "player_zero"}})
                   : srv->post("/user_management/sms/send/", {{"mobile", s.number}},
                               players[static_cast<std::size_t>(s.player)]);
      EXPECT_EQ(a.status, s.status) << s.action << " " << s.number << " " << a.raw;
      if (a.status == 200) ++sent;
      if (a.status != 200) {
        EXPECT_EQ(a.body.value("status", ""), "too_many_codes");
      }
    }
    // A refused request sends nothing.
    EXPECT_EQ(srv->sender().sent().size(), sent);
    // An hour later the last step goes through.
    srv->clock().advance(3601);
    const auto& last = c.steps.back();
    auto again = last.action == "reset"
                     ? srv->post("/user_management/forget_password/", {{"identifier", "player_zero"}})
                     : srv->post("/user_management/sms/send/", {{"mobile", last.number}},
                                 players[static_cast<std::size_t>(last.player)]);
    EXPECT_EQ(again.status, 200) << again.raw;
  }
}

}  // namespace
}  // namespace norvane::test
