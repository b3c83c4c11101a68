// A request sent again with the same Idempotency-Key is carried out once, on both databases.
#include <gtest/gtest.h>
#include <httplib.h>

#include <string>

#include "server_fixture.hpp"

namespace {

using norvane::test::BackendTest;

class ResentRequests : public BackendTest {
 protected:
  norvane::test::Answer Send(const std::string& target, const std::string& token, const std::string& key) {
    httplib::Client c("127.0.0.1", srv->port());
    httplib::Headers h{{"Authorization", "Token " + token}};
    if (!key.empty()) h.emplace("Idempotency-Key", key);
    auto r = c.Get(target, h);
    norvane::test::Answer a;
    if (!r) return a;
    a.status = r->status;
    a.raw = r->body;
    a.body = nlohmann::json::parse(r->body, nullptr, false);
    return a;
  }
};

TEST_P(ResentRequests, ARepeatedKeyGetsTheFirstReplyAndPaysOnce) {
  const std::string buy = "/store/validate_purchase/?produce_id=1";
  const std::string me = srv->guest(1000);
  const auto first = Send(buy, me, "key-1");
  ASSERT_EQ(first.status, 200) << first.raw;
  const auto again = Send(buy, me, "key-1");
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(again.raw, first.raw);
  EXPECT_EQ(srv->coins(me), 850);

  // A new key is a new purchase; so is a request without a key.
  EXPECT_EQ(Send(buy, me, "key-2").status, 200);
  EXPECT_EQ(Send(buy, me, "").status, 200);
  EXPECT_EQ(srv->coins(me), 550);

  // The key belongs to one player and one route.
  const std::string other = srv->guest(1000);
  EXPECT_EQ(Send(buy, other, "key-1").status, 200);
  EXPECT_EQ(srv->coins(other), 850);
  EXPECT_EQ(Send("/store/earn_coin_with_video/", me, "key-1").status,
            405);                                                         // a PUT route: not the same request
  EXPECT_EQ(Send("/store/check_daily_prize/", me, "key-1").status, 200);  // not the purchase replayed
  EXPECT_EQ(srv->coins(me), 600);
}

TEST_P(ResentRequests, ARefusalIsRepeatedAsARefusal) {
  const std::string me = srv->guest(100);  // too few coins for a product of 150
  const auto short_of_coins = Send("/store/validate_purchase/?produce_id=1", me, "k");
  EXPECT_EQ(short_of_coins.status, 202);
  EXPECT_EQ(Send("/store/validate_purchase/?produce_id=1", me, "k").raw, short_of_coins.raw);
  EXPECT_EQ(srv->coins(me), 100);
}

NORVANE_BOTH_BACKENDS(ResentRequests);

}  // namespace
