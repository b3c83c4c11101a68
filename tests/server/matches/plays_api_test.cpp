// Recorded plays judged against the questions the server served: impossible
// values are refused with a reply the client settles on, kept with their
// reason and never ranked or rewarded. With them the smaller mends of the
// match side: invitation caps, the averages of the personal page, the daily
// prize without coins, failing background work, the quiz question limits and
// balances under parallel paid requests.
#include <optional>
#include <thread>
#include <vector>

#include "match_driver.hpp"

namespace norvane::test {
namespace {

// Spider: 6 questions, 1.5 s per wrong answer, 12 s to answer in count plays.
constexpr std::int64_t kSpider = 1;

class Plays : public BackendTest {
 protected:
  std::string config() const override {
    return R"({"matches": {"bot_wait_seconds": 100000, "auto_challenges": false}})";
  }

  struct OpenSet {
    std::int64_t game = 0;
    std::int64_t set = 0;
  };
  // A new match whose set 1 the player starts with Spider: an invitation from
  // a new player (the host, or `host` when given), so no random pairing joins
  // the matches of other cases.
  OpenSet open_set(const Player& p, std::optional<Player> inviter = std::nullopt) {
    OpenSet o;
    const auto host = inviter ? *inviter : new_player(*srv);
    o.game = srv->get("/competition/game-handler/?action=start_game&rival_user_id=" + std::to_string(p.id),
                      host.token)
                 .body.at("game_id");
    o.set = current_set(game_of(*srv, p, o.game)).at("id").get<std::int64_t>();
    auto choose = srv->get("/competition/choose/?game_id=" + std::to_string(o.game), p.token);
    EXPECT_EQ(choose.status, 200) << choose.raw;
    auto started =
        srv->put("/competition/start/",
                 {{"game_id", std::to_string(o.game)}, {"mini_game_id", std::to_string(kSpider)}}, p.token);
    EXPECT_EQ(started.status, 200) << started.raw;
    return o;
  }
  Answer set_time(const Player& p, const OpenSet& o, double value, const std::string& extra = "") {
    return srv->get("/competition/set-handler/?action=set_time&game_id=" + std::to_string(o.game) +
                        "&token=" + token_for(value, std::to_string(o.set)) +
                        "&set_id=" + std::to_string(o.set) + "&special_questions=0&mover_item=0" + extra,
                    p.token);
  }
  std::vector<std::string> refusals(std::int64_t user) {
    return srv->store().read([&](server::Tx& tx) {
      std::vector<std::string> out;
      for (const auto& r :
           tx.query("SELECT reason FROM refused_records WHERE user_id = ? ORDER BY id", {user}))
        out.push_back(r.text(0));
      return out;
    });
  }
};
NORVANE_BOTH_BACKENDS(Plays);

TEST_P(Plays, ImpossibleSetValuesAreRefusedAndRecordNothing) {
  struct Case {
    const char* what;
    std::int64_t wait;  // seconds between starting the set and recording
    double value;
    int status;
    const char* reason;  // "" when recorded
  };
  const Case cases[] = {
      {"a play the server can believe", 0, 12.5, 200, ""},
      {"a time of zero", 0, 0, 409, "a time of zero"},
      {"faster than six answers can be given", 0, 2.0, 409, "faster than the quickest possible answers"},
      {"slower than the time since serving", 0, 600, 409,
       "longer than the time since the questions were served"},
      {"a long play that did take that long", 600, 600, 200, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto p = new_player(*srv, 500);
    const auto o = open_set(p);
    ASSERT_EQ(fetch_set_questions(*srv, p, o.set), 200);
    srv->clock().advance(c.wait);
    // A refused play charges no help either.
    const auto coins = srv->coins(p.token);
    const auto r = set_time(p, o, c.value, "&help_freeze_time=True");
    EXPECT_EQ(r.status, c.status) << r.raw;
    const auto g = game_of(*srv, p, o.game);
    const bool recorded = *c.reason == 0;
    EXPECT_EQ(g.at("sets")[0].at("first_player_time"), recorded ? c.value : 0.0);
    EXPECT_EQ(my_turn(g, p), !recorded);
    EXPECT_EQ(srv->coins(p.token) < coins, recorded);
    const auto why = refusals(p.id);
    if (recorded) {
      EXPECT_TRUE(why.empty());
    } else {
      EXPECT_EQ(why, std::vector<std::string>{c.reason});
    }
  }
}

TEST_P(Plays, ARefusedPlaySpendsItsOpeningAndThePlayerStartsAgain) {
  const auto p = new_player(*srv);
  const auto o = open_set(p);
  ASSERT_EQ(fetch_set_questions(*srv, p, o.set), 200);
  EXPECT_EQ(set_time(p, o, 1.0).status, 409);
  // The same play once more, now with a believable value: still refused.
  EXPECT_EQ(set_time(p, o, 12.0).status, 409);
  // Starting the set again opens a new play.
  ASSERT_EQ(srv->put("/competition/start/", {{"game_id", std::to_string(o.game)}}, p.token).status, 200);
  const auto r = set_time(p, o, 12.0);
  ASSERT_EQ(r.status, 200) << r.raw;
  EXPECT_EQ(game_of(*srv, p, o.game).at("sets")[0].at("first_player_time"), 12.0);
  EXPECT_EQ(refusals(p.id), (std::vector<std::string>{"faster than the quickest possible answers",
                                                      "no questions served for it, or recorded already"}));
}

TEST_P(Plays, TheSecondPlayersPlayOpensWhenTheTurnComes) {
  const auto first = new_player(*srv), second = new_player(*srv);
  const auto o = open_set(first, second);
  ASSERT_EQ(fetch_set_questions(*srv, first, o.set), 200);
  ASSERT_EQ(set_time(first, o, 12.0).status, 200);
  // The turn came to the second player with the mini-game fixed: their play is open.
  EXPECT_EQ(set_time(second, o, 1.0).status, 409);   // too fast: spent
  EXPECT_EQ(set_time(second, o, 12.0).status, 409);  // nothing open any more
  ASSERT_EQ(srv->put("/competition/start/", {{"game_id", std::to_string(o.game)}}, second.token).status, 200);
  ASSERT_EQ(set_time(second, o, 13.0).status, 200);
  const auto set = game_of(*srv, second, o.game).at("sets")[0];
  EXPECT_EQ(set.at("first_player_time"), 12.0);
  EXPECT_EQ(set.at("second_player_time"), 13.0);
}

TEST_P(Plays, ARestartIsJudgedAgainstItsOwnQuestions) {
  const auto a = new_player(*srv);
  const auto o = open_set(a);
  ASSERT_EQ(fetch_set_questions(*srv, a, o.set), 200);
  ASSERT_EQ(set_time(a, o, 20.0).status, 200);
  ASSERT_EQ(srv->put("/competition/try_again/", {{"set_id", std::to_string(o.set)}}, a.token).status, 200);
  // Recording the restart before its questions were fetched.
  EXPECT_EQ(set_time(a, o, 10.0).status, 409);
  auto q = srv->get(
      "/minigame/get_question/?mini_game=Spider&count=6&question_mode=Competition&difficulty_level=Easy"
      "&try_again=True",
      a.token);
  ASSERT_EQ(q.status, 200) << q.raw;
  EXPECT_EQ(set_time(a, o, 1.0).status, 409);  // too fast: the first value stands
  EXPECT_EQ(game_of(*srv, a, o.game).at("sets")[0].at("first_player_time"), 20.0);
}

class CountPlays : public Plays {
 protected:
  std::string config() const override {
    return R"({"matches": {"bot_wait_seconds": 100000}, "remote_config": {"scoring_type": "1"}})";
  }
};
NORVANE_BOTH_BACKENDS(CountPlays);

TEST_P(CountPlays, ACountAboveTheQuestionsServedOrWithAFractionIsRefused) {
  struct Case {
    double value;
    int status;
  };
  // Spider serves six questions and gives twelve seconds.
  const Case cases[] = {{4, 200}, {0, 200}, {6, 200}, {7, 409}, {2.5, 409}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const auto p = new_player(*srv);
    const auto o = open_set(p);
    ASSERT_EQ(current_set(game_of(*srv, p, o.game)).at("scoring_type"), 1);
    ASSERT_EQ(fetch_set_questions(*srv, p, o.set), 200);
    const auto r = set_time(p, o, c.value);
    EXPECT_EQ(r.status, c.status) << r.raw;
    EXPECT_EQ(my_turn(game_of(*srv, p, o.game), p), c.status != 200);
  }
}

TEST_P(Plays, PracticeAndChallengeRecordsAreJudgedAndRefusalsShowTheStandingBoard) {
  const auto a = new_player(*srv), b = new_player(*srv);
  auto practice_questions = [&](const Player& p) {
    return srv
        ->get(
            "/minigame/get_question/?mini_game=Spider&count=6&question_mode=Exercise&difficulty_level=Easy"
            "&try_again=False",
            p.token)
        .status;
  };
  auto practice = [&](const Player& p, double value) {
    return srv->post(
        "/minigame/add_exercise_record/",
        {{"token", token_for(value, std::to_string(kSpider))}, {"mini_game", std::to_string(kSpider)}},
        p.token);
  };
  ASSERT_EQ(practice_questions(a), 200);
  ASSERT_EQ(practice(a, 11).status, 200);
  // Refused: too fast, then the same serving again, then no serving at all.
  ASSERT_EQ(practice_questions(b), 200);
  for (double value : {1.0, 9.0, 9.0}) {
    const auto r = practice(b, value);
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(r.body, json::parse(R"([{"time": 11, "place": 1}, {"time": 0, "place": 0}])"));
  }
  EXPECT_EQ(refusals(b.id).size(), 3u);

  // A challenge plays its own questions at its own difficulty, whatever the request asks.
  const auto now = srv->clock().now();
  const auto id = srv->store().write([&](server::Tx& tx) {
    return tx.insert_id(
        "INSERT INTO challenges (game, type, name, start_at, end_at, coin_required, rewards, questions, "
        "difficulty) VALUES (?, 1, '', ?, ?, 50, '[]', 4, 2) RETURNING id",
        {kSpider, now - 10, now + 3600});
  });
  auto q = srv->get(
      "/minigame/get_question/?mini_game=Spider&count=20&question_mode=Challenge&difficulty_level=Easy"
      "&try_again=False",
      a.token);
  ASSERT_EQ(q.status, 200) << q.raw;
  EXPECT_EQ(q.body.size(), 4u);
  auto record = [&](const Player& p, double value) {
    return srv->post(
        "/event/create_challenge_record/",
        {{"token", token_for(value, std::to_string(p.id))}, {"challenge_id", std::to_string(id)}}, p.token);
  };
  // Four questions take at least 1.6 s.
  auto r = record(a, 1.0);
  ASSERT_EQ(r.status, 200) << r.raw;
  EXPECT_EQ(r.body, json::parse(R"({"time": 0, "place": 0})"));
  auto info = srv->get("/event/get_challenge_info/", a.token);
  EXPECT_TRUE(info.body.at("records").empty());
  EXPECT_EQ(info.body.at("user_rank"), 0);
  EXPECT_EQ(refusals(a.id), std::vector<std::string>{"faster than the quickest possible answers"});
}

TEST_P(Plays, PracticeQuestionsLeftUnrecordedForTwoDaysAreDropped) {
  const auto p = new_player(*srv);
  ASSERT_EQ(
      srv->get("/minigame/get_question/?mini_game=Spider&count=6&question_mode=Exercise&difficulty_level=Easy"
               "&try_again=False",
               p.token)
          .status,
      200);
  srv->clock().advance(3 * 86400);  // still on a whole minute, when the old ones are dropped
  const auto r = srv->post(
      "/minigame/add_exercise_record/",
      {{"token", token_for(11, std::to_string(kSpider))}, {"mini_game", std::to_string(kSpider)}}, p.token);
  ASSERT_EQ(r.status, 200) << r.raw;
  EXPECT_EQ(r.body.back(), json::parse(R"({"time": 0, "place": 0})"));
  EXPECT_EQ(refusals(p.id), std::vector<std::string>{"no questions served for it, or recorded already"});
}

TEST_P(Plays, TheAveragesOfAPlayerMoveOnlyOnceBothHavePlayedTheSet) {
  const auto a = new_player(*srv), b = new_player(*srv);
  auto plays = [&](const Player& p) {
    return srv->store().read([&](server::Tx& tx) {
      auto r = tx.one("SELECT plays, total_time FROM user_mini_games WHERE user_id = ? AND mini_game_id = ?",
                      {p.id, kSpider});
      return r ? std::pair{r->i64(0), r->f64(1)} : std::pair{std::int64_t{0}, 0.0};
    });
  };
  const auto game = srv->get("/competition/game-handler/?action=start_game", a.token).body.at("game_id");
  ASSERT_EQ(play_turn(*srv, a, game, 14.0, kSpider).status, 200);
  ASSERT_EQ(srv->get("/competition/game-handler/?action=start_game", b.token).body.at("game_id"), game);
  // b has not played set 1: a's average would tell b the hidden value.
  EXPECT_EQ(plays(a).first, 0);
  ASSERT_EQ(play_turn(*srv, b, game, 16.0).status, 200);
  EXPECT_EQ(plays(a), (std::pair{std::int64_t{1}, 14.0}));
  EXPECT_EQ(plays(b), (std::pair{std::int64_t{1}, 16.0}));
}

class Invitations : public BackendTest {
 protected:
  std::string config() const override {
    return R"({"matches": {"max_invitations_received": 2, "max_invitations_sent": 1}})";
  }
  int invite(const Player& from, const Player& to) {
    return srv
        ->get("/competition/game-handler/?action=start_game&rival_user_id=" + std::to_string(to.id),
              from.token)
        .status;
  }
};
NORVANE_BOTH_BACKENDS(Invitations);

TEST_P(Invitations, OpenInvitationsAreCappedAndNeverLockTheInvitedOut) {
  const auto x = new_player(*srv), a = new_player(*srv), b = new_player(*srv), c = new_player(*srv);
  EXPECT_EQ(invite(a, x), 200);
  EXPECT_EQ(invite(a, b), 403);  // a's one open invitation is out
  EXPECT_EQ(invite(b, x), 200);
  const auto full =
      srv->get("/competition/game-handler/?action=start_game&rival_user_id=" + std::to_string(x.id), c.token);
  EXPECT_EQ(full.status, 403);
  EXPECT_FALSE(full.body.at("description").get<std::string>().empty());
  EXPECT_EQ(srv->coins(c.token), 1000);  // a refused invitation costs nothing
  // The two waiting invitations do not count towards x's running matches.
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(srv->get("/competition/game-handler/?action=start_game", x.token).status, 200) << i;
  EXPECT_EQ(srv->get("/competition/game-handler/?action=start_game", x.token).status, 406);
}

class Mends : public BackendTest {
 protected:
  std::string config() const override { return R"({"economy": {"prize_daily": "coin:0,xp:10"}})"; }
};
NORVANE_BOTH_BACKENDS(Mends);

TEST_P(Mends, ADailyPrizeWithoutCoinsIsStillTakenForTheDay) {
  const auto p = new_player(*srv);
  auto initial = [&] { return srv->get("/api/initial/?&device_unique_id=d", p.token).body; };
  EXPECT_TRUE(initial().at("pay_daily_prize").get<bool>());
  const auto r = srv->get("/store/check_daily_prize/", p.token);
  ASSERT_EQ(r.status, 200) << r.raw;
  EXPECT_FALSE(initial().at("pay_daily_prize").get<bool>());
  EXPECT_EQ(srv->get("/store/check_daily_prize/", p.token).status, 400);
  EXPECT_EQ(srv->coins(p.token), 1000);
}

TEST_P(Mends, AFailureOfTheBackgroundWorkDoesNotFailTheRequestThatRanIt) {
  const auto p = new_player(*srv);
  // The league's week table gone: the rollover of the background work fails.
  srv->store().write([](server::Tx& tx) { tx.exec("DROP TABLE league_weeks", {}); });
  srv->clock().advance(8 * 86400);
  const auto r = srv->get("/api/push/poll/?since=0", p.token);
  EXPECT_EQ(r.status, 200) << r.raw;
  EXPECT_EQ(srv->get("/competition/game-handler/?action=start_game", p.token).status, 200);
  // The board settles ended weeks on its way too.
  const auto board = srv->get("/user_management/ranking_list/?weekly", p.token);
  EXPECT_EQ(board.status, 200) << board.raw;
}

TEST_P(Mends, TheQuizQuestionsTakeAFirstIdOfZeroAndCutALongLimit) {
  const auto p = new_player(*srv);
  struct Case {
    std::string query;
    int status;
    std::size_t count;
    int first_id;
  };
  const Case cases[] = {
      {"limit=5&first_question_id=0", 200, 5, 0},    {"limit=5&first_question_id=7", 200, 5, 7},
      {"limit=500&first_question_id=1", 200, 50, 1}, {"limit=0&first_question_id=1", 200, 1, 1},
      {"limit=5&first_question_id=-1", 400, 0, 0},   {"limit=many", 400, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    const auto r = srv->get("/api/mg/rps/?" + c.query, p.token);
    ASSERT_EQ(r.status, c.status) << r.raw;
    if (c.status != 200) continue;
    ASSERT_EQ(r.body.size(), c.count);
    EXPECT_EQ(r.body[0].at("id"), c.first_id);
  }
}

// Many paid and paying requests of one player at once: the balance always
// equals the sum of the ledger and never goes below zero.
TEST_P(Mends, ParallelPaidRequestsKeepTheBalanceEqualToTheLedger) {
  const auto p = new_player(*srv, 200), rival = new_player(*srv);
  const std::vector<std::string> targets = {
      "/competition/game-handler/?action=start_game&extra_game=ok",
      "/competition/game-handler/?action=start_game&rival_user_id=" + std::to_string(rival.id),
      "/store/check_daily_prize/",
      "/user_management/unlimited/",
  };
  std::vector<std::thread> threads;
  std::vector<int> statuses(32);
  for (std::size_t i = 0; i < statuses.size(); ++i) {
    threads.emplace_back([&, i] {
      httplib::Client c("127.0.0.1", srv->port());
      auto r = c.Get(targets[i % targets.size()], httplib::Headers{{"Authorization", "Token " + p.token}});
      statuses[i] = r ? r->status : 0;
    });
  }
  for (auto& t : threads) t.join();
  for (int s : statuses) EXPECT_TRUE(s == 200 || s == 202 || s == 400 || s == 403 || s == 406) << s;
  const auto [coin, ledger] = srv->store().read([&](server::Tx& tx) {
    return std::pair{tx.one("SELECT coin FROM users WHERE id = ?", {p.id})->i64(0),
                     tx.one("SELECT COALESCE(SUM(delta), 0) FROM ledger WHERE user_id = ?", {p.id})->i64(0)};
  });
  EXPECT_GE(coin, 0);
  EXPECT_EQ(coin, ledger);
  EXPECT_LT(coin, 200);  // something was bought
}

}  // namespace
}  // namespace norvane::test
