// Guest play, sign-up, log-in, start-up data and the generic replies, on both stores.
#include <set>

#include "server_fixture.hpp"

namespace norvane::test {
namespace {

// Sends real HTTP requests to a running test server and checks the status, the JSON fields and the
// coin balances that result. The suites built on BackendTest run on both backends, while the plain
// TEST cases build their own sqlite server. A test usually takes a token from srv->guest or
// srv->registered, sends it with later requests, and goes around HTTP only to touch rows through
// the store, move the server's clock or read what the sender sent. Steps in a test share one
// server and its data, so balances, failure counts and sessions carry over and their order
// matters.
class Startup : public BackendTest {};
NORVANE_BOTH_BACKENDS(Startup);

TEST_P(Startup, HealthAndGenericFailures) {
  EXPECT_EQ(srv->get("/healthz").status, 200);

  auto unknown = srv->get("/no/such/path/");
  EXPECT_EQ(unknown.status, 404);
  // value() falls back to an empty string, so a missing description fails this check just as an
  // empty one does.
  EXPECT_FALSE(unknown.body.value("description", "").empty());

  // Routes need the exact path.
  EXPECT_EQ(srv->get("/user_management/get_user_rank").status, 404);

  // The four ways to be unauthorized: no header at all (the empty string), the scheme without a
  // token, a token nobody was given, and a foreign scheme. The raw client is used so that the
  // header goes out exactly as written here.
  for (const std::string header : {"", "Token", "Token nonsense", "Bearer abc"}) {
    httplib::Client c("127.0.0.1", srv->port());
    httplib::Headers h;
    if (!header.empty()) h.emplace("Authorization", header);
    auto r = c.Get("/api/initial/?&device_unique_id=x", h);
    // The result is empty when no reply arrived, and reading r-> below would then be invalid, so
    // this has to stop the test.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 401) << header;
    EXPECT_EQ(json::parse(r->body).at("status"), "unauthorized");
  }
}

// The requested coins are clamped to the range 0 to 1000: 1001 gives 1000 and -40 gives 0. Text
// that is only partly a number, such as 12abc, is refused with 400 rather than read as 12.
TEST_P(Startup, GuestStartCoinIsBounded) {
  struct Case {
    std::string query;
    int status;
    // Compared only when status is 200; the refused case never reads it.
    std::int64_t coin;
  } cases[] = {
      {"?start_coin=300", 200, 300},
      {"?start_coin=1000", 200, 1000},
      {"?start_coin=1001", 200, 1000},  // never more than the start coins the server hands out
      {"?start_coin=999999999", 200, 1000},
      {"?start_coin=-40", 200, 0},
      {"", 200, 1000},  // no value: the default
      {"?start_coin=12abc", 400, 0},
  };
  for (const auto& c : cases) {
    auto a = srv->get("/user_management/create_random_user/" + c.query);
    ASSERT_EQ(a.status, c.status) << c.query << " " << a.raw;
    if (c.status != 200) {
      EXPECT_FALSE(a.body.value("description", "").empty());
      continue;
    }
    EXPECT_EQ(a.body.at("coin"), c.coin) << c.query;
    EXPECT_TRUE(a.body.at("isguest").get<bool>());
    const auto token = a.body.at("auth_token").get<std::string>();
    EXPECT_EQ(token.size(), 64u);  // 256 bits in hex
    // Reads the balance back through the new token, so the clamped amount is proved to be what the
    // account holds and not just what the reply says.
    EXPECT_EQ(srv->coins(token), c.coin);
  }
}

TEST_P(Startup, InitialDataCarriesEverythingTheHomeScreenNeeds) {
  const auto token = srv->guest(700);
  // The client's concatenated query, without a push id yet.
  auto a = srv->get(
      "/api/initial/"
      "?&device_unique_id=dev-1&app_version=0.1.0&mini_games_order=no_order&mini_games_tutorial=with_text"
      "&start_coin=700&freeze_time=a&product_items=a&bot_method=new&age_classify=False&score_type=0",
      token);
  ASSERT_EQ(a.status, 200) << a.raw;
  const auto& b = a.body;

  std::set<std::string> names;
  // Holds for every game in the reply: brain_type lies in 1 to 4, there is at least one question,
  // and for this new guest is_unlocked agrees with unlock_level, so level 1 is open and level 2 is
  // locked.
  for (const auto& g : b.at("mini_games")) {
    names.insert(g.at("name").get<std::string>());
    EXPECT_GE(g.at("brain_type").get<int>(), 1);
    EXPECT_LE(g.at("brain_type").get<int>(), 4);
    EXPECT_GT(g.at("question_number").get<int>(), 0);
    EXPECT_FALSE(g.at("persian_name").get<std::string>().empty());
    EXPECT_EQ(g.at("is_unlocked").get<bool>(), g.at("unlock_level").get<int>() <= 1);
  }
  const std::set<std::string> expected{"Spider",
                                       "Trash",
                                       "Hamburger",
                                       "FindWinner",
                                       "Pairs",
                                       "SortNumbers",
                                       "DropsAndBuckets",
                                       "Switch",
                                       "SequentialCalculations",
                                       "Comparison",
                                       "ChangeMoney",
                                       "Colors",
                                       "ChooseMore",
                                       "SingleCard",
                                       "Merge",
                                       "Arrow"};
  // Comparing whole sets catches a missing game and an unexpected one alike, whatever order the
  // server lists them in. A game added to the server must be added to the expected names too.
  EXPECT_EQ(names, expected);

  // Only the presence of these settings is checked, so their values can be tuned without touching
  // this test.
  for (const char* key :
       {"cost_unlimited_game", "max_active_games", "prize_mobile", "prize_of_inviter", "prize_of_invited",
        "cost_of_changing_mini_game_suggestion", "max_free_try_challenge"}) {
    EXPECT_TRUE(b.at("config").contains(key)) << key;
  }
  EXPECT_EQ(b.at("user_profile").at("coin"), 700);
  EXPECT_TRUE(b.at("pay_daily_prize").get<bool>());
  EXPECT_EQ(b.at("extra_data").at("welcome"), false);
  EXPECT_EQ(b.at("extra_data").at("invite_count"), 0);
  EXPECT_FALSE(b.at("game_rules").empty());
  // Must stop the test when the list is empty, because the next line indexes element 0 of a
  // constant array without a bounds check.
  ASSERT_FALSE(b.at("products").empty());
  const auto& product = b.at("products")[0].at("products")[0];
  EXPECT_TRUE(product.at("price_type").get<bool>());
  auto items = json::parse(product.at("items").get<std::string>());  // JSON text inside the record
  EXPECT_GT(items.at("acc_amount").get<double>(), 1.0);
  EXPECT_TRUE(b.at("event_rewards").is_array());
  EXPECT_TRUE(b.contains("challenge"));

  // The product icon is a path the client's base address goes in front of.
  const auto icon = product.at("icon").get<std::string>();
  // rfind with start position 0 can match only at the very beginning, so a result of 0 means the
  // path starts with this prefix.
  EXPECT_EQ(icon.rfind("/media/products/", 0), 0u) << icon;
  // Fetches the icon by the path just received and without a token; the svg tag in the body shows
  // that the picture itself is served under that path.
  auto pic = srv->get(icon);
  EXPECT_EQ(pic.status, 200);
  EXPECT_NE(pic.raw.find("<svg"), std::string::npos);
}

// The start-up request itself pays a waiting reward. The guest has 100 coins and the row is worth
// 80, so the first call lists the reward and leaves 180; the second call lists nothing and the
// balance stays at 180.
TEST_P(Startup, EventRewardsAreDeliveredAndPaidOnce) {
  const auto token = srv->guest(100);
  const auto id = srv->user_id(token);
  // The reward row is written straight into the table, bound to this guest's id, so the test
  // controls its exact rank and amounts.
  srv->store().write([&](server::Tx& tx) {
    tx.exec(
        "INSERT INTO event_rewards (user_id, type, rank, score, coin, xp, created_at) VALUES (?, 0, 2, 55, "
        "80, 5, 0)",
        {id});
  });
  auto first = srv->get("/api/initial/?&device_unique_id=d", token);
  ASSERT_EQ(first.status, 200);
  ASSERT_EQ(first.body.at("event_rewards").size(), 1u);
  EXPECT_EQ(first.body.at("event_rewards")[0].at("rank"), 2);
  EXPECT_EQ(first.body.at("event_rewards")[0].at("reward").at("coin"), 80);
  EXPECT_EQ(srv->coins(token), 180);
  // The same request as before, byte for byte: the client may ask for its start-up data as often
  // as it likes without being paid again.
  auto second = srv->get("/api/initial/?&device_unique_id=d", token);
  EXPECT_TRUE(second.body.at("event_rewards").empty());
  EXPECT_EQ(srv->coins(token), 180);
}

TEST_P(Startup, VersionCheckAnswersForTheClientsVersion) {
  // The seed's 0.1.0, then a mandatory 0.2.0 and an optional 0.3.0.
  srv->store().write([](server::Tx& tx) {
    // These rows join the seed's release, and the cases below rely on the mix: 0.2.0 is the only
    // mandatory one of the two added, and 0.3.0 is the newest.
    tx.exec(
        "INSERT INTO app_versions (version_number, description, app_link, mandatory, released_at) VALUES "
        "('0.2.0', 'two', 'https://norvane.example/2', 1, 10), "
        "('0.3.0', 'three', 'https://norvane.example/3', 0, 20)");
  });
  // The reply adds up the releases newer than the client's. From 0.1.0 those are 0.3.0 and 0.2.0:
  // the descriptions are joined newest first, and mandatory is true because 0.2.0 is, although
  // 0.3.0 itself is optional. From 0.2.0 only 0.3.0 remains, so it is false. A version that is
  // absent or unreadable, such as beta, gets the newest release alone and is not forced.
  struct Case {
    std::string current;  // empty: not sent
    // For a client that is up to date or ahead, the reply repeats the version it sent, in its own
    // spelling: 0.3 comes back as 0.3, and counts as equal to 0.3.0.
    std::string number;
    bool mandatory;
    std::string description;
  } cases[] = {
      {"0.3.0", "0.3.0", false, ""},  // up to date: the client shows nothing
      {"0.3", "0.3", false, ""},
      {"0.4.1", "0.4.1", false, ""},  // a newer build is never offered an older one
      {"0.2.0", "0.3.0", false, "three"},
      {"0.1.0", "0.3.0", true, "three\ntwo"},  // a mandatory release was skipped
      {"0.0.9", "0.3.0", true, "three\ntwo\nنخستین نسخه نروین."},
      {"", "0.3.0", false, "three"},
      {"beta", "0.3.0", false, "three"},
  };
  for (const auto& c : cases) {
    auto v = srv->get("/api/app-version/get_last_version/" +
                      (c.current.empty() ? std::string() : "?current_version=" + c.current));
    ASSERT_EQ(v.status, 200) << c.current;
    EXPECT_EQ(v.body.at("version_number"), c.number) << c.current;
    EXPECT_EQ(v.body.at("mandatory"), c.mandatory) << c.current;
    EXPECT_EQ(v.body.at("description"), c.description) << c.current;
    // The link is the newest release's in each case, even when there is nothing to update.
    EXPECT_EQ(v.body.at("app_link"), "https://norvane.example/3") << c.current;
  }
}

TEST_P(Startup, VersionRemoteConfigAndFlags) {
  auto v = srv->get("/api/app-version/get_last_version/?current_version=0.0.9");
  ASSERT_EQ(v.status, 200);
  EXPECT_FALSE(v.body.at("version_number").get<std::string>().empty());
  EXPECT_TRUE(v.body.at("mandatory").is_boolean());

  auto rc = srv->get("/api/remote_config/");
  ASSERT_EQ(rc.status, 200);
  // Keys are matched letter for letter, game_tutoril and tutorial_typ included, so a changed
  // spelling on either side fails here. The values must be JSON strings, even where they stand for
  // a number.
  for (const char* key : {"start_coin", "games_order", "game_tutoril", "freeze_time", "product_item",
                          "bot_method", "tutorial_typ", "age_classify", "scoring_type"}) {
    ASSERT_TRUE(rc.body.contains(key)) << key;
    EXPECT_TRUE(rc.body.at(key).is_string()) << key;
  }

  const auto token = srv->guest();
  struct Case {
    std::string method, key, value;
    int status;
  } cases[] = {
      {"POST", "welcome", "true", 200},
      {"PUT", "go_to_ranking", "True", 200},
      {"POST", "coin", "true", 200},             // tutorial hints without a flag of their own: the client
      {"POST", "xp", "true", 200},               // resends a refused one forever
      {"POST", "pay_daily_prize", "true", 400},  // decided by the server alone
      {"POST", "no_such_flag", "true", 400},
      {"POST", "iq", "maybe", 400},
  };
  for (const auto& c : cases) {
    // The route takes both POST and PUT, and the case chooses which; the fields and the expected
    // handling are the same.
    auto a = c.method == "POST"
                 ? srv->post("/user_management/add_extra_data/", {{"key", c.key}, {"value", c.value}}, token)
                 : srv->put("/user_management/add_extra_data/", {{"key", c.key}, {"value", c.value}}, token);
    EXPECT_EQ(a.status, c.status) << c.key << " " << a.raw;
  }
  // Reads the flags back through the start-up data: welcome and go_to_ranking were saved, with
  // either true or True as the value, while iq is still false because "maybe" was refused.
  auto init = srv->get("/api/initial/?&device_unique_id=d", token);
  EXPECT_TRUE(init.body.at("extra_data").at("welcome").get<bool>());
  EXPECT_TRUE(init.body.at("extra_data").at("go_to_ranking").get<bool>());
  EXPECT_FALSE(init.body.at("extra_data").at("iq").get<bool>());
}

// Accepted values add up under their name: 1000 - 20 + 2.5 = 982.5, sent in three requests, so
// times is 3. The text with the minus sign is split into two literals because a hex escape would
// otherwise swallow the digits that follow it.
TEST_P(Startup, AnalyticsValuesAreSummed) {
  const auto token = srv->guest();
  struct Case {
    std::string key, value;
    int status;
  } cases[] = {
      {"coinsReceived", "1000", 200},
      {"coinsReceived",
       "\xE2\x88\x92"
       "20",
       200},  // the platform's minus sign
      {"coinsReceived", "2.5", 200},
      {"coinsPaid", "abc", 400},
      {"bad key!", "1", 400},
      {"", "1", 400},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(srv->put("/api/send_analytics_data/", {{"key", c.key}, {"value", c.value}}, token).status,
              c.status)
        << c.key << "=" << c.value;
  }
  const auto id = srv->user_id(token);
  auto row = srv->store().read([&](server::Tx& tx) {
    return *tx.one("SELECT total, times FROM analytics WHERE user_id = ? AND name = 'coinsReceived'", {id});
  });
  EXPECT_DOUBLE_EQ(row.f64(0), 982.5);
  EXPECT_EQ(row.i64(1), 3);
}

class SignIn : public BackendTest {};
NORVANE_BOTH_BACKENDS(SignIn);

// Both limits are probed from both sides: names of 3 and 20 characters and passwords of 8 and 50
// pass, one character less or more is refused. The cases depend on their order. The refused tries
// with "abc" must not reserve the name, or its later sign-up would fail, and "ABC" is taken only
// because "abc" has just been registered.
TEST_P(SignIn, SignUpChecksNamesAndPasswords) {
  struct Case {
    std::string username, password;
    int status;
    std::string description;
  } cases[] = {
      {"", "password123", 400, "نام کاربری نمیتواند خالی باشد."},
      {"علی123", "password123", 400, "نام کاربری نمیتواند شامل حروف فارسی باشد."},
      {std::string(21, 'a'), "password123", 400, "نام کاربری  حداکثر 20 کاراکتر میتواند باشد."},
      {"ab", "password123", 400, "نام کاربری باید حداقل دارای 3 حرف باشد."},
      {"abc", "1234567", 400, "رمز عبور حداقل 8 کاراکتر باید باشد."},
      {"abc", std::string(51, 'x'), 400, "رمزعبور حداکثر 50 کاراکتر میتواند باشد."},
      {"abc", "12345678", 200, ""},
      {"ABC", "12345678", 400,
       "نام کاربری توسط فرد دیگری انتخاب شده است."},  // names are unique regardless of case
      {std::string(20, 'z'), std::string(50, 'p'), 200, ""},
  };
  for (const auto& c : cases) {
    auto a = srv->post("/user_management/",
                       {{"username", c.username}, {"password", c.password}, {"pushe_id", ""}});
    EXPECT_EQ(a.status, c.status) << c.username;
    if (c.status == 200) {
      EXPECT_EQ(a.body.at("username"), c.username);
      EXPECT_FALSE(a.body.at("isguest").get<bool>());
      // Searches the raw reply text rather than one JSON field, so the hash's key would be found
      // at any depth.
      EXPECT_EQ(a.raw.find("password_hash"), std::string::npos);
    } else {
      // The message is compared exactly, spacing included, so rewording it on the server means
      // changing it here.
      EXPECT_EQ(a.body.value("description", ""), c.description) << c.username;
    }
  }
}

// One account is reached by three kinds of identifier. The mobile is stored as 09121234567 and
// still found by +989121234567, and the e-mail is found in another letter case. A wrong password
// for a known account gives 403, an unknown identifier 404.
TEST_P(SignIn, LogInByNameEmailOrMobile) {
  const auto token = srv->registered("Sara_1", "correct-horse");
  const auto id = srv->user_id(token);
  srv->store().write([&](server::Tx& tx) {
    tx.exec("UPDATE users SET email = 'sara@example.com', mobile = '09121234567' WHERE id = ?", {id});
  });
  struct Case {
    std::string identifier, password;
    int status;
  } cases[] = {
      {"sara_1", "correct-horse", 200},  // user names ignore case
      {"SARA@example.com", "correct-horse", 200},
      {"+989121234567", "correct-horse", 200},
      {"Sara_1", "wrong-horse", 403},
      {"nobody_here", "correct-horse", 404},
      {"x' OR '1'='1", "correct-horse", 404},  // values are bound, never SQL
  };
  for (const auto& c : cases) {
    auto a = srv->post("/user_management/login/",
                       {{"identifier", c.identifier}, {"password", c.password}, {"pushe_id", "p1"}});
    EXPECT_EQ(a.status, c.status) << c.identifier;
    if (c.status == 200) {
      const auto t = a.body.at("auth_token").get<std::string>();
      // A token alone could belong to anybody; this proves that each identifier leads to the same
      // user.
      EXPECT_EQ(srv->user_id(t), id);
    } else {
      EXPECT_FALSE(a.body.value("description", "").empty());
    }
  }
  // The password field is left out altogether, which is a malformed request (400) and not a wrong
  // password (403).
  EXPECT_EQ(srv->post("/user_management/login/", {{"identifier", "Sara_1"}}).status, 400);
}

// Each case allows exactly `limit` failed tries and refuses the next one, even with the
// right password, until the window has moved past them; so a limit of 1 and one of 5
// tell themselves apart.
TEST(LogInLimits, RefuseTheTryAfterTheLimitUntilTheWindowMovesOn) {
  struct Case {
    std::string name;
    std::string rules;  // the config's rules section
    int limit;
    bool same_identifier;  // failures for the guarded account, or for unknown names from one address
    int window;
  } cases[] = {
      {"identifier, limit 1", R"({"login_fail_limit_identifier": 1})", 1, true, 900},
      {"identifier, default limit 5", "{}", 5, true, 900},
      {"identifier, limit 5, window 60 s",
       R"({"login_fail_limit_identifier": 5, "login_fail_window_seconds": 60})", 5, true, 60},
      {"address, limit 1", R"({"login_fail_limit_address": 1})", 1, false, 900},
      {"address, limit 3", R"({"login_fail_limit_address": 3})", 3, false, 900},
      {"address, default limit 20", "{}", 20, false, 900},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new server for each case, so failures counted in one case cannot lock the next. The pieces
    // join into one JSON object, for example {"rules": {"login_fail_limit_identifier": 1}}.
    TestServer srv("sqlite", R"({"rules": )" + c.rules + "}");
    srv.start();
    srv.registered("guarded", "right-password");
    const auto login = [&](const std::string& id, const std::string& pw) {
      return srv.post("/user_management/login/", {{"identifier", id}, {"password", pw}});
    };
    for (int i = 0; i < c.limit; ++i) {
      // In the address cases every try uses a different unknown name, so no single identifier
      // collects failures and "guarded" has none at all. Only the shared address can then cause
      // the refusal that follows.
      auto a = c.same_identifier ? login("guarded", "guess" + std::to_string(i))
                                 : login("nobody" + std::to_string(i), "guess");
      // Each try within the limit gets its ordinary refusal.
      EXPECT_EQ(a.status, c.same_identifier ? 403 : 404) << "try " << i;
      EXPECT_NE(a.body.value("status", ""), "too_many_attempts") << "try " << i;
    }
    auto locked = login("guarded", "right-password");
    EXPECT_EQ(locked.status, 403);
    // A locked login has the same 403 as a wrong password, so only this status text tells the two
    // apart.
    EXPECT_EQ(locked.body.value("status", ""), "too_many_attempts");
    // Steps to one second before the window ends and then to one second after: with 900 that is
    // 899, still refused, and 901, accepted. The refused logins must not count as failures
    // themselves; with a limit of 1, the one at 899 would otherwise keep the account locked at
    // 901.
    srv.clock().advance(c.window - 1);
    EXPECT_EQ(login("guarded", "right-password").status, 403);
    srv.clock().advance(2);
    EXPECT_EQ(login("guarded", "right-password").status, 200);
  }
}

// Each round stays one below the default limit of 5. If the good login did not clear the count,
// the first wrong try of the second round would be the fifth failure and the next would answer
// too_many_attempts. The 12 failures in total also stay under the default address limit of 20.
TEST_P(SignIn, SuccessfulLogInForgivesTheIdentifiersFailures) {
  srv->registered("forgetful", "right-password");
  const auto login = [&](const std::string& pw) {
    return srv->post("/user_management/login/", {{"identifier", "forgetful"}, {"password", pw}});
  };
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(login("wrong").body.value("status", ""), "wrong_credentials");
    EXPECT_EQ(login("right-password").status, 200) << "round " << round;
  }
}

TEST_P(SignIn, PasswordChangeEndsOtherSessions) {
  const auto first = srv->registered("changer", "old-password");
  auto second =
      srv->post("/user_management/login/", {{"identifier", "changer"}, {"password", "old-password"}})
          .body.at("auth_token")
          .get<std::string>();
  // Used once before the change, so the server has it remembered.
  EXPECT_EQ(srv->get("/user_management/get_user_rank/", second).status, 200);
  // A wrong current password and a missing one are both refused with 400, and neither may alter
  // anything: the change below still has to succeed with the old password.
  EXPECT_EQ(srv->post("/user_management/change_username_pass/",
                      {{"new_password", "new-password"}, {"current_password", "bad"}}, first)
                .status,
            400);
  EXPECT_EQ(
      srv->post("/user_management/change_username_pass/", {{"new_password", "new-password"}}, first).status,
      400);
  auto ok = srv->post("/user_management/change_username_pass/",
                      {{"new_password", "new-password"}, {"current_password", "old-password"}}, first);
  ASSERT_EQ(ok.status, 200) << ok.raw;
  // The session that made the change stays signed in, while the other one gets 401 although its
  // token was accepted a moment ago. A remembered token therefore has to be dropped at the change,
  // not just left to expire.
  EXPECT_EQ(srv->get("/user_management/get_user_rank/", first).status, 200);
  EXPECT_EQ(srv->get("/user_management/get_user_rank/", second).status, 401);
  EXPECT_EQ(
      srv->post("/user_management/login/", {{"identifier", "changer"}, {"password", "old-password"}}).status,
      403);
  EXPECT_EQ(
      srv->post("/user_management/login/", {{"identifier", "changer"}, {"password", "new-password"}}).status,
      200);
  // The profile screen sends the password it was given for the change again with a later
  // user name change; that stale password must not refuse the new name.
  auto renamed = srv->post("/user_management/change_username_pass/",
                           {{"new_username", "changer_2"}, {"current_password", "old-password"}}, first);
  ASSERT_EQ(renamed.status, 200) << renamed.raw;
  EXPECT_EQ(renamed.body.at("username"), "changer_2");
}

// A guest keeps the same token throughout and becomes a registered player in two steps, first the
// name and then the password. The name check ignores case here too, so Taken_Name collides with
// taken_name.
TEST_P(SignIn, GuestBecomesRegisteredBySettingNameAndPassword) {
  const auto token = srv->guest();
  srv->registered("taken_name");
  auto taken = srv->post("/user_management/change_username_pass/", {{"new_username", "Taken_Name"}}, token);
  EXPECT_EQ(taken.status, 400);
  EXPECT_EQ(taken.body.at("description"), "نام کاربری توسط فرد دیگری انتخاب شده است.");
  EXPECT_EQ(srv->post("/user_management/change_username_pass/", {{"new_username", "my_name"}}, token).status,
            200);
  // No current_password is sent, since this account has never had one set. The name chosen in the
  // previous step must survive, and the pair must then work for an ordinary login.
  auto set = srv->post("/user_management/change_username_pass/", {{"new_password", "first-password"}}, token);
  ASSERT_EQ(set.status, 200) << set.raw;
  EXPECT_FALSE(set.body.at("isguest").get<bool>());
  EXPECT_EQ(set.body.at("username"), "my_name");
  EXPECT_EQ(srv->post("/user_management/login/", {{"identifier", "my_name"}, {"password", "first-password"}})
                .status,
            200);
}

TEST_P(SignIn, ForgottenPasswordSendsATemporaryOne) {
  const auto token = srv->registered("forgetful", "long-lost-pass");
  EXPECT_EQ(srv->post("/user_management/forget_password/", {{"identifier", "forgetful"}}).status,
            400);  // no contact
  // An unknown name gets the same 400 as an account without contact details, unlike the 404 of the
  // login route.
  EXPECT_EQ(srv->post("/user_management/forget_password/", {{"identifier", "nobody"}}).status, 400);
  const auto id = srv->user_id(token);
  srv->store().write(
      [&](server::Tx& tx) { tx.exec("UPDATE users SET email = 'f@example.com' WHERE id = ?", {id}); });
  auto a = srv->post("/user_management/forget_password/", {{"identifier", "f@example.com"}});
  ASSERT_EQ(a.status, 200) << a.raw;
  EXPECT_FALSE(a.body.at("description").get<std::string>().empty());
  // Exactly one message: the two refused requests above sent nothing.
  ASSERT_EQ(srv->sender().sent().size(), 1u);
  EXPECT_EQ(srv->sender().sent()[0].to, "f@example.com");
  const auto temporary = srv->sender().last_code();
  // A second request within the wait is refused; nothing more is sent.
  EXPECT_EQ(srv->post("/user_management/forget_password/", {{"identifier", "forgetful"}}).status, 400);
  EXPECT_EQ(srv->sender().sent().size(), 1u);

  // Signing in with the temporary password marks the session's start-up data with
  // must_change_password, which stays set until a new password is chosen. The refused second
  // request did not invalidate the password already sent.
  auto in = srv->post("/user_management/login/", {{"identifier", "forgetful"}, {"password", temporary}});
  ASSERT_EQ(in.status, 200);
  const auto t = in.body.at("auth_token").get<std::string>();
  auto init = srv->get("/api/initial/?&device_unique_id=d", t);
  EXPECT_TRUE(init.body.at("extra_data").at("must_change_password").get<bool>());
  // The temporary password works once; the old one still works.
  EXPECT_EQ(
      srv->post("/user_management/login/", {{"identifier", "forgetful"}, {"password", temporary}}).status,
      403);
  // Asking for a temporary password does not lock out the owner: the old password still opens a
  // session, but that session gets no right to change the password without giving the current one.
  auto old =
      srv->post("/user_management/login/", {{"identifier", "forgetful"}, {"password", "long-lost-pass"}});
  ASSERT_EQ(old.status, 200);
  // Only the session that signed in with the temporary password skips the current one.
  EXPECT_EQ(srv->post("/user_management/change_username_pass/", {{"new_password", "stolen-new-pass"}},
                      old.body.at("auth_token").get<std::string>())
                .status,
            400);
  // A forced change needs no current password.
  EXPECT_EQ(
      srv->post("/user_management/change_username_pass/", {{"new_password", "brand-new-pass"}}, t).status,
      200);
  init = srv->get("/api/initial/?&device_unique_id=d", t);
  EXPECT_FALSE(init.body.at("extra_data").at("must_change_password").get<bool>());
}

TEST_P(SignIn, ANewTemporaryPasswordReplacesTheOlderOne) {
  const auto token = srv->registered("twice_forgot", "long-lost-pass");
  const auto id = srv->user_id(token);
  srv->store().write(
      [&](server::Tx& tx) { tx.exec("UPDATE users SET mobile = '09125550000' WHERE id = ?", {id}); });
  ASSERT_EQ(srv->post("/user_management/forget_password/", {{"identifier", "twice_forgot"}}).status, 200);
  const auto first = srv->sender().last_code();
  // Moves past the wait between two requests, so that this one is accepted and a second password
  // is sent.
  srv->clock().advance(121);
  // The identifier is the same mobile number typed in Persian digits. It must match the stored
  // 09125550000, and the message goes to the stored form.
  ASSERT_EQ(srv->post("/user_management/forget_password/", {{"identifier", "۰۹۱۲۵۵۵۰۰۰۰"}}).status, 200);
  const auto second = srv->sender().last_code();
  // If both passwords were equal, the two login checks below would contradict each other, so the
  // test stops here.
  ASSERT_NE(first, second);
  EXPECT_EQ(srv->sender().sent().back().to, "09125550000");
  const auto login = [&](const std::string& pw) {
    return srv->post("/user_management/login/", {{"identifier", "twice_forgot"}, {"password", pw}}).status;
  };
  // The first password was never used, so its refusal can come only from being replaced, not from
  // having been spent.
  EXPECT_EQ(login(first), 403);
  EXPECT_EQ(login(second), 200);
}

class BadInput : public BackendTest {};
NORVANE_BOTH_BACKENDS(BadInput);

// Two separate limits answer with 413. The first body is 204800 bytes long; the second is only
// 5022 bytes, but holds a single field of 5000 characters. The server must still send a proper
// reply in both cases instead of just dropping the connection.
TEST_P(BadInput, OversizedBodiesAndFieldsAreRefused) {
  httplib::Client c("127.0.0.1", srv->port());
  auto big =
      c.Post("/user_management/login/", std::string(200 * 1024, 'a'), "application/x-www-form-urlencoded");
  ASSERT_TRUE(big);
  EXPECT_EQ(big->status, 413);
  auto field = c.Post("/user_management/login/", "identifier=" + std::string(5000, 'a') + "&password=x",
                      "application/x-www-form-urlencoded");
  ASSERT_TRUE(field);
  EXPECT_EQ(field->status, 413);
  EXPECT_FALSE(json::parse(field->body).value("description", "").empty());
}

TEST_P(BadInput, HostileTextIsStoredAsText) {
  const auto token = srv->guest();
  const std::string hostile = "x'); DROP TABLE users; --";
  EXPECT_EQ(srv->post("/user_management/change_user_info/", {{"insta_id", hostile}}, token).status, 200);
  const auto id = srv->user_id(token);
  // Reads the column directly, so the comparison covers what is stored, without any change a reply
  // might make to it. That the read works at all shows the users table is still there.
  auto stored = srv->store().read(
      [&](server::Tx& tx) { return tx.one("SELECT insta_id FROM users WHERE id = ?", {id})->text(0); });
  EXPECT_EQ(stored, hostile);
  // The search text carries a percent sign, a quote and a condition in URL encoding. Only the
  // status is checked: it has to be handled as an ordinary search and not end in an error.
  EXPECT_EQ(srv->get("/user_management/search_in_users/?search=%25%27%20OR%201%3D1", token).status, 200);
}

// Stops and starts the same TestServer, so the second start finds the database the first one
// filled. The migration count must not move, and the token issued before the stop must still open
// its account with 321 coins.
TEST(Restart, SecondStartKeepsDataAndAppliesNoMigration) {
  TestServer srv("sqlite");
  srv.start();
  const auto token = srv.guest(321);
  const auto version_count = srv.store().read(
      [](server::Tx& tx) { return tx.one("SELECT COUNT(*) FROM schema_migrations")->i64(0); });
  srv.stop();
  srv.start();
  EXPECT_EQ(srv.coins(token), 321);
  EXPECT_EQ(srv.store().read(
                [](server::Tx& tx) { return tx.one("SELECT COUNT(*) FROM schema_migrations")->i64(0); }),
            version_count);
  // The 16 games are those named in the start-up test; a larger number would mean that the second
  // start had inserted the seed data again.
  EXPECT_EQ(
      srv.store().read([](server::Tx& tx) { return tx.one("SELECT COUNT(*) FROM mini_games")->i64(0); }), 16);
}

}  // namespace
}  // namespace norvane::test
