// Verification codes, avatars, profiles, search, inviter, levels and the unlimited period, on both stores.
#include <fstream>

#include "server_fixture.hpp"

namespace norvane::test {
namespace {

class Verification : public BackendTest {};
NORVANE_BOTH_BACKENDS(Verification);

// One row per channel, so the same test body runs for both. "typed" is what the player enters and
// "stored" is the form the server must turn it into before sending or saving.
struct ChannelCase {
  std::string name;
  std::string send_path, verify_path;
  std::string field, typed, stored;
  std::string profile_key, prize_key;
};

const ChannelCase channels[] = {
    {"sms", "/user_management/sms/send/", "/user_management/sms/verify/", "mobile", "+989121234567",
     "09121234567", "mobile", "prize_mobile"},
    {"email", "/user_management/email/send/", "/user_management/email/verify/", "email", "Me@Example.com",
     "me@example.com", "email", "prize_email"},
};

TEST_P(Verification, CodeConfirmsOncePaysOnceAndNeverShowsInTheReply) {
  for (const auto& ch : channels) {
    SCOPED_TRACE(ch.name);
    // Starting from zero coins lets the balance be compared with the prize itself later on.
    const auto token = srv->guest(0);
    auto sent =
        srv->post(ch.send_path, {{ch.field, ch.typed}, {"username", "x"}, {"validation_type", "0"}}, token);
    ASSERT_EQ(sent.status, 200) << sent.raw;
    // The code is read from the test sender, because the reply must not contain it.
    const auto code = srv->sender().last_code();
    ASSERT_EQ(code.size(), 6u);
    EXPECT_EQ(srv->sender().sent().back().to, ch.stored);
    EXPECT_EQ(sent.raw.find(code), std::string::npos);

    // The wrong code has to differ from the real one, which could by chance be "000000"; in that
    // case "111111" is used.
    const std::string wrong = code == "000000" ? "111111" : "000000";
    auto bad =
        srv->post(ch.verify_path, {{"code", wrong}, {ch.field, ch.typed}, {"validation_type", "0"}}, token);
    EXPECT_EQ(bad.status, 400);
    // The Persian text is compared exactly, so rewording the server's message means changing it
    // here too.
    EXPECT_EQ(bad.body.at("description"), "کد اشتباه است");

    // The right code still works after one wrong attempt: a single mistake does not spend it.
    auto ok =
        srv->post(ch.verify_path, {{"code", code}, {ch.field, ch.typed}, {"validation_type", "0"}}, token);
    ASSERT_EQ(ok.status, 200) << ok.raw;
    EXPECT_EQ(ok.body.at(ch.profile_key), ch.stored);
    // The prize comes from the config the server hands out, so a new amount there does not break
    // the test.
    const auto prize =
        srv->get("/api/initial/?&device_unique_id=d", token).body.at("config").at(ch.prize_key).get<int>();
    EXPECT_EQ(srv->coins(token), prize);

    // A used code is gone; a second confirmation (after the wait) pays nothing more.
    EXPECT_EQ(srv->post(ch.verify_path, {{"code", code}, {ch.field, ch.typed}}, token).status, 400);
    // One second more than the 120 second wait between codes. The clock is moved by hand, so
    // nothing really sleeps.
    srv->clock().advance(121);
    ASSERT_EQ(srv->post(ch.send_path, {{ch.field, ch.typed}}, token).status, 200);
    ASSERT_EQ(
        srv->post(ch.verify_path, {{"code", srv->sender().last_code()}, {ch.field, ch.typed}}, token).status,
        200);
    EXPECT_EQ(srv->coins(token), prize);

    // The same destination cannot be confirmed by another player.
    const auto other = srv->guest(0);
    // The refusal is expected when the code is requested, not only when it is typed in.
    auto taken = srv->post(ch.send_path, {{ch.field, ch.typed}}, other);
    EXPECT_EQ(taken.status, 400);
  }
}

TEST_P(Verification, CodesWaitExpireAndAllowFiveAttempts) {
  const auto token = srv->guest(0);
  const httplib::Params number{{"mobile", "09351112233"}, {"validation_type", "0"}};
  ASSERT_EQ(srv->post("/user_management/sms/send/", number, token).status, 200);
  // A new code at most every 120 seconds.
  EXPECT_EQ(srv->post("/user_management/sms/send/", number, token).status, 400);
  // 119 seconds is still inside the wait and the next second makes exactly 120, which is enough.
  // The sends refused at 0 and 119 must not restart the wait, or the one at 120 would fail.
  srv->clock().advance(119);
  EXPECT_EQ(srv->post("/user_management/sms/send/", number, token).status, 400);
  srv->clock().advance(1);
  ASSERT_EQ(srv->post("/user_management/sms/send/", number, token).status, 200);
  const auto code = srv->sender().last_code();
  // Only the two accepted requests reached the sender; the refused ones sent nothing.
  EXPECT_EQ(srv->sender().sent().size(), 2u);

  // Valid for 10 minutes.
  srv->clock().advance(600);
  // Exactly 600 seconds after sending, the code has already expired, so the end of its life is
  // exclusive.
  auto late = srv->post("/user_management/sms/verify/", {{"code", code}, {"mobile", "09351112233"}}, token);
  EXPECT_EQ(late.status, 400);

  srv->clock().advance(1);
  ASSERT_EQ(srv->post("/user_management/sms/send/", number, token).status, 200);
  // The expired code cannot be used to count attempts, so this part works on a new one.
  const auto fresh = srv->sender().last_code();
  const std::string wrong = fresh == "999999" ? "888888" : "999999";
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(
        srv->post("/user_management/sms/verify/", {{"code", wrong}, {"mobile", "09351112233"}}, token).status,
        400);
  }
  // Five wrong attempts spend the code: the right one no longer works.
  EXPECT_EQ(
      srv->post("/user_management/sms/verify/", {{"code", fresh}, {"mobile", "09351112233"}}, token).status,
      400);
  // No confirmation succeeded, so no prize was paid.
  EXPECT_EQ(srv->coins(token), 0);
}

TEST_P(Verification, MalformedNumbersAndAddressesAreRefused) {
  const auto token = srv->guest(0);
  // Each channel has a row that must pass, which shows that the other rows are refused for their
  // value and not for the route. A mobile starting with "08" and an address ending in a
  // seven-letter domain are both refused.
  struct Case {
    std::string path, field, value;
    int status;
  } cases[] = {
      {"/user_management/sms/send/", "mobile", "09121234567", 200},
      {"/user_management/sms/send/", "mobile", "08121234567", 400},
      {"/user_management/sms/send/", "mobile", "", 400},
      {"/user_management/email/send/", "email", "a.b-c@mail-host.co.uk", 200},
      {"/user_management/email/send/", "email", "not-an-address", 400},
      {"/user_management/email/send/", "email", "a@b.toolong", 400},
  };
  for (const auto& c : cases) {
    // 200 seconds clears the 120 second wait before each row. Without it a row could get its 400
    // for asking too soon, whatever its value.
    srv->clock().advance(200);
    auto a = srv->post(c.path, {{c.field, c.value}}, token);
    EXPECT_EQ(a.status, c.status) << c.value << " " << a.raw;
  }
  // The codes sent have six digits, so five digits can never match.
  auto code =
      srv->post("/user_management/sms/verify/", {{"code", "12345"}, {"mobile", "09121234567"}}, token);
  EXPECT_EQ(code.status, 400);
}

// A plain test without a server or a store: it drives the sender directly.
TEST(Outbox, CodesGoToTheOutboxFileByDefault) {
  TempDir dir;
  server::OutboxSender outbox(dir.path() + "/outbox.txt");
  outbox.send("sms", "09121234567", "482913");
  outbox.send("email", "a@b.com", "000111");
  // The file is read while the sender is still alive, so each line has to be on disk by the time
  // send() returns. The second line also shows that sending appends and does not overwrite.
  std::ifstream in(dir.path() + "/outbox.txt");
  std::string first, second;
  std::getline(in, first);
  std::getline(in, second);
  // The code must be a JSON string. As a number, a code such as "000111" would lose its leading
  // zeros.
  EXPECT_EQ(json::parse(first).at("code"), "482913");
  EXPECT_EQ(json::parse(first).at("to"), "09121234567");
  EXPECT_EQ(json::parse(second).at("channel"), "email");
}

class Avatars : public BackendTest {};
NORVANE_BOTH_BACKENDS(Avatars);

// Finds the first item of a part that has a price, or the first that is free, by walking every
// list. The catalogue belongs to one player and shows owned items at price 0, so "free" here also
// covers items already bought.
json item_of(const json& catalogue, const std::string& part, bool priced) {
  for (const auto& list : catalogue) {
    for (const auto& item : list) {
      // Comparing the two booleans serves both searches: price 0 with priced = false gives false
      // == false, a match.
      if (item.at("part") == part && (item.at("price").get<int>() > 0) == priced) return item;
    }
  }
  // This becomes a JSON null, which callers can test with is_null(). Calling at() on it throws and
  // fails the test.
  return nullptr;
}

TEST_P(Avatars, CatalogueHasFivePartsWithFreeAndPricedPictures) {
  const auto token = srv->guest();
  auto a = srv->get("/avatar/all_items/", token);
  ASSERT_EQ(a.status, 200);
  ASSERT_EQ(a.body.size(), 5u);
  for (const auto& list : a.body) {
    ASSERT_GE(list.size(), 8u);
    // The part name is taken from the list's first item, so the test does not depend on the names
    // or order of the parts.
    const auto part = list[0].at("part").get<std::string>();
    EXPECT_FALSE(item_of(a.body, part, true).is_null()) << part;
    EXPECT_FALSE(item_of(a.body, part, false).is_null()) << part;
    for (const auto& item : list) {
      // Pictures are fetched without a token, so they must be served to clients that are not
      // logged in.
      auto pic = srv->get(item.at("image_path").get<std::string>());
      EXPECT_EQ(pic.status, 200) << item.dump();
      // The content is checked as well, since a 200 alone would not prove that a picture came
      // back.
      EXPECT_NE(pic.raw.find("<svg"), std::string::npos);
    }
  }
  // Paths that climb out of the media folder must get 404, both with plain slashes and with
  // slashes written as %2F.
  EXPECT_EQ(srv->get("/media/../CMakeLists.txt").status, 404);
  EXPECT_EQ(srv->get("/media/avatar/..%2F..%2Fmedia.txt").status, 404);
}

TEST_P(Avatars, BuyingTakesCoinsOnceAndRefusesWhenShort) {
  const auto poor = srv->guest(10);
  auto catalogue = srv->get("/avatar/all_items/", poor).body;
  // The test needs this item to cost more than 10 and at most 1000 coins, so that the first player
  // cannot afford it and the second can.
  const auto glass = item_of(catalogue, "glass", true);
  const auto id = std::to_string(glass.at("id").get<int>());
  const auto price = glass.at("price").get<std::int64_t>();

  // Being short of coins is answered with 202 and the unchanged balance, not with an error status.
  auto short_of = srv->post("/avatar/buy_item/", {{"item", id}}, poor);
  EXPECT_EQ(short_of.status, 202);
  EXPECT_EQ(short_of.body.at("coin"), 10);
  EXPECT_EQ(srv->coins(poor), 10);
  // The same item is still found among the priced ones, so the failed purchase did not hand it
  // over.
  EXPECT_EQ(item_of(srv->get("/avatar/all_items/", poor).body, "glass", true).at("id"), glass.at("id"));

  const auto rich = srv->guest(1000);
  ASSERT_EQ(srv->post("/avatar/buy_item/", {{"item", id}}, rich).status, 200);
  EXPECT_EQ(srv->coins(rich), 1000 - price);
  // Buying an owned item again succeeds but takes nothing, so a repeated tap costs the player no
  // coins.
  ASSERT_EQ(srv->post("/avatar/buy_item/", {{"item", id}}, rich).status, 200);
  EXPECT_EQ(srv->coins(rich), 1000 - price);
  const auto after = srv->get("/avatar/all_items/", rich).body;
  // Index 2 must stay the glass list for this check to see the item. Once owned, an item is listed
  // at price 0.
  for (const auto& item : after[2]) {
    if (item.at("id") == glass.at("id")) {
      EXPECT_EQ(item.at("price"), 0);
    }
  }
  const auto rich_id = srv->user_id(rich);
  // The ledger must agree with the balance: one row of -price, and none for the second purchase.
  const auto ledger = srv->store().read([&](server::Tx& tx) {
    return tx.one("SELECT COUNT(*), SUM(delta) FROM ledger WHERE user_id = ? AND reason = 'avatar_item'",
                  {rich_id});
  });
  EXPECT_EQ(ledger->i64(0), 1);
  EXPECT_EQ(ledger->i64(1), -price);

  // An unknown id and text that is not a number get the same refusal.
  EXPECT_EQ(srv->post("/avatar/buy_item/", {{"item", "99999"}}, rich).status, 400);
  EXPECT_EQ(srv->post("/avatar/buy_item/", {{"item", "abc"}}, rich).status, 400);
}

TEST_P(Avatars, DressingNeedsOwnedItemsOfTheRightPart) {
  const auto token = srv->guest(1000);
  auto catalogue = srv->get("/avatar/all_items/", token).body;
  // Looks in the catalogue fetched before any purchase. The mustache still has its price there, so
  // id("mustache", true) names the same item after it has been bought.
  auto id = [&](const std::string& part, bool priced) {
    return std::to_string(item_of(catalogue, part, priced).at("id").get<int>());
  };
  // Free items for three parts form a valid request, so each refusal below comes from the field
  // that was added or replaced.
  const httplib::Params base{
      {"brain", id("brain", false)}, {"eye", id("eye", false)}, {"mouth", id("mouth", false)}};

  auto with = [&](httplib::Params extra) {
    httplib::Params p = base;
    // Params is a multimap, so a key must be removed before its new value goes in. Otherwise a
    // replaced "eye" would be sent twice, with the old and the new id.
    for (auto& kv : extra) p.erase(kv.first);
    p.insert(extra.begin(), extra.end());
    return srv->post("/avatar/set_avatar/", p, token);
  };
  // An item that is not owned gives 402 and a message, unlike the 400 for input that is wrong in
  // itself.
  auto not_owned = with({{"mustache", id("mustache", true)}});
  EXPECT_EQ(not_owned.status, 402);
  EXPECT_FALSE(not_owned.body.value("description", "").empty());
  EXPECT_EQ(with({{"eye", id("mouth", false)}}).status, 400);  // an item of another part
  // "Z" is not a hexadecimal digit, so this is no colour.
  EXPECT_EQ(with({{"brain_color", "#12ZZ45"}}).status, 400);

  ASSERT_EQ(srv->post("/avatar/buy_item/", {{"item", id("mustache", true)}}, token).status, 200);
  auto saved =
      with({{"mustache", id("mustache", true)}, {"mustache_color", "A0522D"}, {"brain_color", "F29CB5"}});
  ASSERT_EQ(saved.status, 200) << saved.raw;
  // Ids are sent as form text but come back as numbers.
  EXPECT_EQ(saved.body.at("mustache"), std::stoi(id("mustache", true)));
  EXPECT_EQ(saved.body.at("mustache_color"), "A0522D");
  // A part left out of the request is saved as null.
  EXPECT_TRUE(saved.body.at("glass").is_null());
  const auto link = saved.body.at("brain_link").get<std::string>();
  // The client drops the first two characters and puts its server address in front.
  EXPECT_EQ(srv->get(link.substr(2)).status, 200);
  // Reading the player again gives the same object, so the avatar was stored and not just echoed.
  EXPECT_EQ(srv->get("/user_management/get_user_rank/", token).body.at("avatar_items"), saved.body);
}

class Profile : public BackendTest {};
NORVANE_BOTH_BACKENDS(Profile);

TEST_P(Profile, PersonalPageShowsPublicFieldsOnly) {
  const auto me = srv->registered("viewer");
  const auto other = srv->registered("viewed");
  const auto other_id = srv->user_id(other);
  // The private values are put in place first. If they were empty, their absence from the page
  // would prove nothing.
  srv->store().write([&](server::Tx& tx) {
    tx.exec(
        "UPDATE users SET email = 'hidden@example.com', mobile = '09120000000', wins = 3, losses = 1, draws "
        "= 2 "
        "WHERE id = ?",
        {other_id});
    tx.exec("INSERT INTO medals (user_id, game, total, medal_url) VALUES (?, 4, 2, '')", {other_id});
  });
  auto page = srv->get("/user_management/profile/?target_user_id=" + std::to_string(other_id), me);
  ASSERT_EQ(page.status, 200) << page.raw;
  // Searching the raw reply covers every field, nested ones included. The last of the three
  // searches looks for the other player's login token.
  EXPECT_EQ(page.raw.find("hidden@example.com"), std::string::npos);
  EXPECT_EQ(page.raw.find("09120000000"), std::string::npos);
  EXPECT_EQ(page.raw.find(other), std::string::npos);
  const auto& u = page.body.at("user_profile");
  EXPECT_EQ(u.at("username"), "viewed");
  // A registered player starts with 1000 coins, so this 0 means the balance is hidden.
  EXPECT_EQ(u.at("coin"), 0);
  EXPECT_EQ(u.at("invitation_code"), "");
  EXPECT_EQ(page.body.at("coin"), 0);
  EXPECT_EQ(page.body.at("user_games_info").at("winners"), 3.0);
  EXPECT_EQ(page.body.at("user_games_info").at("losers"), 1.0);
  EXPECT_EQ(page.body.at("user_games_info").at("equals"), 2.0);
  ASSERT_EQ(page.body.at("medals").size(), 1u);
  EXPECT_EQ(page.body.at("medals")[0].at("total"), 2);
  // All 16 entries are present even though the test records no mini-game results.
  EXPECT_EQ(page.body.at("minigames_average_time").size(), 16u);

  auto own = srv->get("/user_management/profile/?target_user_id=" + std::to_string(srv->user_id(me)), me);
  // The same route shows the real balance when players open their own page.
  EXPECT_EQ(own.body.at("coin"), 1000);
  EXPECT_EQ(srv->get("/user_management/profile/?target_user_id=999999", me).status, 404);
  EXPECT_EQ(srv->get("/user_management/profile/?target_user_id=abc", me).status, 400);
}

TEST_P(Profile, SearchIsCaseInsensitiveBoundedAndLiteral) {
  const auto token = srv->registered("seeker");
  // Player0 to Player24 make 25 matches for "player", more than the 20 a search may return.
  for (int i = 0; i < 25; ++i) srv->registered("Player" + std::to_string(i));
  // These two names differ only where the underscore stands. If "_" worked as a wildcard, "odd_"
  // would find both.
  srv->registered("odd_name");
  srv->registered("oddxname");
  // Queries go into the URL as written, so they are already percent-encoded: "%25%25%25" is three
  // percent signs, which would match every name if taken as wildcards. "pl%20" counts as three
  // characters and passes the length check that "pl" fails.
  struct Case {
    std::string query;
    int status;
    std::size_t count;
  } cases[] = {
      {"pl", 400, 0},
      {"PLAYER1", 200, 11},  // Player1, Player10 ... Player19
      {"player", 200, 20},   // bounded
      {"odd_", 200, 1},      // "_" is a letter here, not a wildcard
      {"%25%25%25", 200, 0},
      {"nobody", 200, 0},
      // Three characters for the search page, which closes itself on any refusal.
      {"pl%20", 200, 0},
      {"%20%20%20", 200, 0},
      {"%F0%9F%98%80a", 200, 0},  // an emoji counts as two characters there
      {std::string(300, 'p'), 200, 0},
  };
  for (const auto& c : cases) {
    auto a = srv->get("/user_management/search_in_users/?search=" + c.query, token);
    ASSERT_EQ(a.status, c.status) << c.query;
    // A refusal carries no list of players to count.
    if (c.status != 200) continue;
    EXPECT_EQ(a.body.size(), c.count) << c.query;
    for (const auto& u : a.body) {
      EXPECT_EQ(u.at("email"), "");
      EXPECT_GT(u.at("id").get<int>(), 0);
    }
  }
  auto exact = srv->get("/user_management/search_in_users/?search=player1", token);
  EXPECT_EQ(exact.body[0].at("username"), "Player1");  // the exact name comes first
}

TEST_P(Profile, ProfileFieldsAndAgeRange) {
  const auto token = srv->guest();
  EXPECT_EQ(srv->post("/user_management/change_user_info/", {{"age_range", "3"}}, token).status, 200);
  EXPECT_EQ(srv->post("/user_management/change_user_info/", {{"age_range", "x"}}, token).status, 400);
  EXPECT_EQ(srv->post("/user_management/change_user_info/", {}, token).status, 400);
  // Still 3, so the two refused requests after it changed nothing.
  EXPECT_EQ(srv->get("/user_management/get_user_rank/", token).body.at("age_range"), 3);

  auto a = srv->put("/user_management/change_user_info_old/",
                    {{"gender", "1"}, {"education", "2"}, {"province", "7"}, {"age_range", "4"}}, token);
  ASSERT_EQ(a.status, 200);
  EXPECT_EQ(a.body.at("province"), 7);
  EXPECT_EQ(a.body.at("age_range"), 4);
  // The old route wants the whole set of fields; gender alone is refused.
  EXPECT_EQ(srv->put("/user_management/change_user_info_old/", {{"gender", "1"}}, token).status, 400);
}

TEST_P(Profile, InviterCodePaysBothPlayersOnce) {
  const auto inviter = srv->registered("host_player");
  const auto code =
      srv->get("/user_management/get_user_rank/", inviter).body.at("invitation_code").get<std::string>();
  ASSERT_FALSE(code.empty());
  // Both prizes are read from the config. The inviter's is a list, of which the first entry is
  // used here.
  const auto config = srv->get("/api/initial/?&device_unique_id=d", inviter).body.at("config");
  const auto invited_prize = config.at("prize_of_invited").at("coin").get<int>();
  const auto inviter_prize = config.at("prize_of_inviter")[0].at("coin").get<int>();

  const auto guest = srv->guest(0);
  EXPECT_EQ(srv->post("/api/set_inviter/", {{"code", "nosuchcode"}}, guest).status, 400);
  EXPECT_EQ(srv->post("/api/set_inviter/", {{"code", code}}, inviter).status, 400);  // own code
  // This works after an unknown code was refused, so a failed try does not use up the guest's one
  // chance.
  auto a = srv->post("/api/set_inviter/", {{"code", code}}, guest);
  ASSERT_EQ(a.status, 200) << a.raw;
  EXPECT_EQ(a.body.at("username"), "host_player");
  EXPECT_EQ(a.body.at("reward").at("coin"), invited_prize);
  EXPECT_EQ(srv->coins(guest), invited_prize);
  // The inviter began with 1000 coins, so the reward comes on top.
  EXPECT_EQ(srv->coins(inviter), 1000 + inviter_prize);
  EXPECT_EQ(srv->post("/api/set_inviter/", {{"code", code}}, guest).status, 400);
  EXPECT_EQ(srv->coins(guest), invited_prize);
  EXPECT_EQ(srv->get("/api/initial/?&device_unique_id=d", inviter).body.at("extra_data").at("invite_count"),
            1);
  EXPECT_EQ(srv->get("/user_management/get_user_rank/", guest).body.at("inviter"), "host_player");
}

TEST_P(Profile, LevelUpPaysAndUnlocksOnce) {
  const auto token = srv->guest(0);
  // Without enough xp the reply is still 200, with status false and the xp needed for the next
  // level.
  auto none = srv->get("/user_management/add_level/", token);
  ASSERT_EQ(none.status, 200);
  EXPECT_FALSE(none.body.at("status").get<bool>());
  const auto need = none.body.at("next_xp").get<std::int64_t>();

  const auto id = srv->user_id(token);
  // Five more than needed, to see what happens to the surplus: levelling up subtracts the required
  // xp and leaves 5.
  srv->store().write([&](server::Tx& tx) {
    tx.exec("UPDATE users SET xp = ? WHERE id = ?", {need + 5, id});
  });
  auto up = srv->get("/user_management/add_level/", token);
  ASSERT_EQ(up.status, 200);
  EXPECT_TRUE(up.body.at("status").get<bool>());
  EXPECT_EQ(up.body.at("level"), 2);
  EXPECT_EQ(up.body.at("xp"), 5);
  const auto coin = up.body.at("rewards").at("coin").get<std::int64_t>();
  EXPECT_GT(coin, 0);
  // The guest started with nothing, so the balance equals the reward.
  EXPECT_EQ(srv->coins(token), coin);
  // Level 2 unlocks the mini-games whose unlock level is 2, and the catalogue says so.
  auto unlocked = up.body.at("rewards").at("unlocked_games");
  EXPECT_FALSE(unlocked.empty());
  const auto catalogue = srv->get("/api/initial/?&device_unique_id=d", token).body.at("mini_games");
  for (const auto& g : catalogue) {
    if (g.at("unlock_level").get<int>() == 2) {
      EXPECT_TRUE(g.at("is_unlocked").get<bool>());
      EXPECT_NE(std::find(unlocked.begin(), unlocked.end(), g.at("id")), unlocked.end());
    }
  }
  // The remaining 5 xp do not reach the next level, so asking again neither raises the level nor
  // pays.
  auto again = srv->get("/user_management/add_level/", token);
  EXPECT_FALSE(again.body.at("status").get<bool>());
  EXPECT_EQ(srv->coins(token), coin);
}

TEST_P(Profile, AcceleratorMultiplierIsShownExactly) {
  const auto token = srv->guest();
  const auto id = srv->user_id(token);
  // The multiplier is sent as text without trailing zeros: 2.0 becomes "2" while 1.25 stays
  // "1.25". An accelerator that ends exactly now no longer counts and shows as "1".
  struct Case {
    double amount;
    std::int64_t until_offset;  // from now; not after now means the accelerator has run out
    std::string text;
  } cases[] = {
      {2.0, 3600, "2"},
      {1.25, 3600, "1.25"},
      {12.5, 3600, "12.5"},
      {3.0, 0, "1"},
  };
  for (const auto& c : cases) {
    srv->store().write([&](server::Tx& tx) {
      // The end time is worked out from the server's test clock, which can differ from real time.
      tx.exec("UPDATE users SET acc_amount = ?, acc_until = ? WHERE id = ?",
              {c.amount, srv->clock().now() + c.until_offset, id});
    });
    auto a = srv->get("/user_management/get_user_rank/", token);
    ASSERT_EQ(a.status, 200);
    EXPECT_EQ(a.body.at("acc_amount"), c.text) << c.amount;
  }
}

TEST_P(Profile, UnlimitedPeriodIsPaidAndExtends) {
  const auto poor = srv->guest(10);
  auto refused = srv->get("/user_management/unlimited/", poor);
  EXPECT_EQ(refused.status, 202);
  EXPECT_EQ(refused.body.at("coin"), 10);

  const auto token = srv->guest(1000);
  // 1000 coins must cover two periods, because the test buys a second one below.
  auto a = srv->get("/user_management/unlimited/", token);
  ASSERT_EQ(a.status, 200) << a.raw;
  const auto price = srv->get("/api/initial/?&device_unique_id=d", token)
                         .body.at("config")
                         .at("cost_unlimited_game")
                         .get<int>();
  EXPECT_EQ(a.body.at("coin"), 1000 - price);
  EXPECT_EQ(a.body.at("unlimited_time"), server::iso_time(srv->clock().now() + 24 * 3600));
  // The clock has not moved, so 48 hours means that the second day was added to the end of the
  // running period. Counted from now, it would still be 24.
  auto b = srv->get("/user_management/unlimited/", token);
  EXPECT_EQ(b.body.at("unlimited_time"), server::iso_time(srv->clock().now() + 48 * 3600));
}

}  // namespace
}  // namespace norvane::test
