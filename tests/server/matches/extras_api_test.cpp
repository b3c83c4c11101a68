// The weekly league, challenges, practice records, the store, the daily prize,
// the video reward and the quiz questions, on both stores.
#include "match_driver.hpp"
#include "server/game/calendar_rules.hpp"

namespace norvane::test {
namespace {

// A win by time: the quickest way to a finished match with a known result.
// Gives the winner's rewards text, which that first look at the end carries.
std::string win_by_time(TestServer& srv, const Player& winner, const Player& loser) {
  auto a = srv.get("/competition/game-handler/?action=start_game", winner.token);
  const auto game = a.body.at("game_id").get<std::int64_t>();
  EXPECT_EQ(play_turn(srv, winner, game, 9.0).status, 200);
  // The second player's start must land in the same game, or there would be no opponent to win
  // against.
  EXPECT_EQ(srv.get("/competition/game-handler/?action=start_game", loser.token).body.at("game_id"), game);
  // One day and one second pass without a move from the loser. This shifts the server's clock for
  // everything else in the test, so callers must allow for it.
  srv.clock().advance(86401);
  // The rewards are taken from this first look at the finished game, so a caller should not expect
  // to read them again later.
  const auto g = game_of(srv, winner, game);
  EXPECT_TRUE(g.at("is_finished").get<bool>());
  return g.at("user_rewards").get<std::string>();
}

// More than a plain read: this call also pays out prizes that are due and reports them in
// event_rewards, so a second call finds that list empty.
json initial(TestServer& srv, const Player& p) {
  auto a = srv.get("/api/initial/?&device_unique_id=d", p.token);
  EXPECT_EQ(a.status, 200) << a.raw;
  return a.body;
}

class League : public BackendTest {};
NORVANE_BOTH_BACKENDS(League);

TEST_P(League, WeeklyBoardRolloverPaysThePrizeOnceAndKeepsTheWinners) {
  // The third player never plays, which gives a view of the board from someone without a score.
  const auto a = new_player(*srv), b = new_player(*srv), c = new_player(*srv);
  EXPECT_EQ(win_by_time(*srv, a, b), "coin:20,xp:30,score:10,double_coin:true");

  auto board = srv->get("/user_management/ranking_list/?weekly", c.token);
  ASSERT_EQ(board.status, 200) << board.raw;
  // Only the winner is listed: the loser gained no score and so has no place among the best.
  ASSERT_EQ(board.body.at("best").size(), 1u);
  EXPECT_EQ(board.body.at("best")[0].at("id"), a.id);
  // A player without score stands below the others.
  ASSERT_EQ(board.body.at("around_me").size(), 2u);
  EXPECT_EQ(board.body.at("around_me")[1].at("id"), c.id);
  EXPECT_EQ(board.body.at("rewards").size(), 10u);
  EXPECT_EQ(board.body.at("rewards")[0].at("coin"), 500);
  // The expected end comes from the server's own clock and week rule, not from the machine's date,
  // so the test does not depend on the day it runs.
  const auto week = server::game::week_of(srv->clock().now());
  EXPECT_EQ(board.body.at("date_of_weekend"), server::game::utc_minutes_text(week.end));
  EXPECT_EQ(srv->get("/user_management/get_user_rank/", a.token).body.at("weekly_rank"), 1);

  // The balance is noted before the week turns, so the later difference is the weekly prize alone
  // and not the coins from the match.
  const auto coins = srv->coins(a.token);
  // One minute into the next week is enough for the old board to be settled.
  srv->clock().set(week.end + 60);
  // The answer is kept in a variable because several checks need it and asking again would give an
  // empty list.
  const auto first = initial(*srv, a);
  ASSERT_EQ(first.at("event_rewards").size(), 1u) << first.at("event_rewards");
  EXPECT_EQ(first.at("event_rewards")[0].at("type"), 0);
  EXPECT_EQ(first.at("event_rewards")[0].at("rank"), 1);
  EXPECT_EQ(first.at("event_rewards")[0].at("score"), 10);
  EXPECT_EQ(srv->coins(a.token), coins + 500);
  // The second look pays nothing more, which is the "once" in the test's name.
  EXPECT_TRUE(initial(*srv, a).at("event_rewards").empty());
  EXPECT_TRUE(initial(*srv, b).at("event_rewards").empty());  // no score, no prize

  // The new week starts empty; the all-time board and the history remember.
  EXPECT_TRUE(srv->get("/user_management/ranking_list/?weekly", c.token).body.at("best").empty());
  const auto all_time = srv->get("/user_management/ranking_list/?", c.token).body;
  EXPECT_EQ(all_time.at("best")[0].at("id"), a.id);
  EXPECT_EQ(all_time.at("date_of_weekend"), "");  // the client counts down only a weekly board's end
  auto history = srv->get("/event/ranking_history/?event=weekly", c.token);
  ASSERT_EQ(history.status, 200);
  ASSERT_EQ(history.body.size(), 1u);
  EXPECT_EQ(history.body[0].at("users")[0].at("id"), a.id);
  // A past week's row shows that week's score and the prize paid for the place, whatever the player has
  // since.
  srv->store().write([&](server::Tx& tx) { tx.exec("UPDATE users SET score = 99 WHERE id = ?", {a.id}); });
  // The user's score is now 99, yet the row must still say 10, so the history cannot be taken from
  // the current user record.
  const auto winner = srv->get("/event/ranking_history/?event=weekly", c.token).body.at(0).at("users").at(0);
  EXPECT_EQ(winner.at("score"), 10);
  EXPECT_EQ(winner.at("reward").at("coin"), 500);
  // Neither the extra looks nor the history requests have added another prize.
  EXPECT_EQ(srv->coins(a.token), coins + 500);
}

// Scores are written straight into the table, which allows an exact tie that would be awkward to
// reach by playing.
TEST_P(League, TheBoardRanksByScoreThenByWhoGotThereFirst) {
  std::vector<Player> p;
  for (int i = 0; i < 7; ++i) p.push_back(new_player(*srv));
  const auto week = server::game::week_of(srv->clock().now()).start;
  // Scores 70, 60, 50, 50 (reached later), 30, 20, 10.
  const double scores[] = {70, 60, 50, 50, 30, 20, 10};
  // The time grows with the index, so the two players on 50 reach it at week + 102 and week + 103,
  // and the earlier one must stand first.
  srv->store().write([&](server::Tx& tx) {
    for (int i = 0; i < 7; ++i)
      tx.exec("INSERT INTO league_scores (week_start, user_id, score, reached_at) VALUES (?, ?, ?, ?)",
              {week, p[static_cast<std::size_t>(i)].id, scores[i], week + 100 + i});
  });
  // The order is kept, so comparing the result checks the ranking as well as who is in it.
  auto ids = [](const json& list) {
    std::vector<std::int64_t> out;
    for (const auto& u : list) out.push_back(u.at("id").get<std::int64_t>());
    return out;
  };
  // The board is asked for as the fourth player, who has enough neighbours on both sides.
  const auto board = srv->get("/user_management/ranking_list/?weekly", p[3].token).body;
  EXPECT_EQ(ids(board.at("best")),
            (std::vector<std::int64_t>{p[0].id, p[1].id, p[2].id, p[3].id, p[4].id, p[5].id, p[6].id}));
  // The window is two places up and two down: around index 3 that gives indexes 1 to 5.
  EXPECT_EQ(ids(board.at("around_me")),
            (std::vector<std::int64_t>{p[1].id, p[2].id, p[3].id, p[4].id, p[5].id}));
  // Rows carry the week's score and their place on the board (the players' all-time scores are 0 here).
  auto column = [](const json& list, const char* key) {
    std::vector<double> out;
    for (const auto& u : list) out.push_back(u.at(key).get<double>());
    return out;
  };
  EXPECT_EQ(column(board.at("best"), "score"), (std::vector<double>{70, 60, 50, 50, 30, 20, 10}));
  EXPECT_EQ(column(board.at("best"), "rank"), (std::vector<double>{1, 2, 3, 4, 5, 6, 7}));
  // Places are counted on the whole board and not within the window, so the first row here is 2.
  EXPECT_EQ(column(board.at("around_me"), "rank"), (std::vector<double>{2, 3, 4, 5, 6}));
  // A player without a score this week stands after everyone who has one.
  const auto newcomer = new_player(*srv);
  // Seven players have a score, so the newcomer comes eighth with 0.
  const auto last = srv->get("/user_management/ranking_list/?weekly", newcomer.token).body.at("around_me");
  ASSERT_FALSE(last.empty());
  EXPECT_EQ(last.back().at("id"), newcomer.id);
  EXPECT_EQ(last.back().at("score"), 0);
  EXPECT_EQ(last.back().at("rank"), 8);
  // At the top there is nobody above.
  EXPECT_EQ(ids(srv->get("/user_management/ranking_list/?weekly", p[0].token).body.at("around_me")),
            (std::vector<std::int64_t>{p[0].id, p[1].id, p[2].id}));
}

class Challenges : public BackendTest {
 protected:
  // The automatic weekly challenge is switched off, so the only challenge is the one a test opens
  // and the 404 checks hold.
  std::string config() const override { return R"({"matches": {"auto_challenges": false}})"; }
  // The start lies 10 seconds in the past so that the challenge is already running, and it ends
  // length seconds from now. The fee is 50, and the rewards list is left empty.
  std::int64_t open_challenge(std::int64_t game, std::int64_t length) {
    const auto now = srv->clock().now();
    return srv->store().write([&](server::Tx& tx) {
      return tx.insert_id(
          "INSERT INTO challenges (game, type, name, start_at, end_at, coin_required, rewards) VALUES (?, 1, "
          "'', ?, ?, "
          "50, '[]') RETURNING id",
          {game, now - 10, now + length});
    });
  }
  // In Challenge mode, fetching questions opens a try. This helper therefore changes state and can
  // cost the player the fee.
  Answer questions(const Player& p) {
    return srv->get(
        "/minigame/get_question/?mini_game=Spider&count=6&question_mode=Challenge&difficulty_level=Normal"
        "&try_again=False",
        p.token);
  }
  // The token ties the value to the player's id, which the server compares with the caller.
  Answer record(const Player& p, std::int64_t challenge, double value) {
    return srv->post(
        "/event/create_challenge_record/",
        {{"token", token_for(value, std::to_string(p.id))}, {"challenge_id", std::to_string(challenge)}},
        p.token);
  }
};
NORVANE_BOTH_BACKENDS(Challenges);

TEST_P(Challenges, FreeTriesThenTheFeeBestValueRankedAndPrizesAtTheEnd) {
  // The second player's 30 coins are less than the fee of 50, so only the free try is open to
  // them.
  const auto a = new_player(*srv, 1000), poor = new_player(*srv, 30);
  EXPECT_EQ(srv->get("/event/get_challenge_info/", a.token).status, 404);
  const auto id = open_challenge(1, 3600);

  auto info = srv->get("/event/get_challenge_info/", a.token);
  ASSERT_EQ(info.status, 200) << info.raw;
  // The stored fee is 50, but the player sees 0 as long as the free try is unused.
  EXPECT_EQ(info.body.at("coin_required"), 0);
  EXPECT_EQ(info.body.at("num_of_try"), 0);
  EXPECT_EQ(initial(*srv, a).at("challenge").at("id"), id);

  // Recording needs an opened try, and each opened try records once; a record
  // without one is answered with the standing best (none yet: place 0), so the
  // client shows it instead of asking again.
  auto early = record(a, id, 12);
  ASSERT_EQ(early.status, 200) << early.raw;
  EXPECT_EQ(early.body, json::parse(R"({"time": 0, "place": 0})"));
  auto q = questions(a);
  ASSERT_EQ(q.status, 200) << q.raw;
  EXPECT_EQ(q.body.size(), 6u);
  auto r = record(a, id, 12);
  ASSERT_EQ(r.status, 200) << r.raw;
  EXPECT_EQ(r.body.at("time"), 12);
  EXPECT_EQ(r.body.at("place"), 1);
  const auto again = record(a, id, 11);  // the same try once more: not recorded
  EXPECT_EQ(again.status, 200) << again.raw;
  // Lower is better here, so 11 would have replaced 12 had it counted; the unchanged 12 proves
  // that the repeat was ignored.
  EXPECT_EQ(again.body.at("time"), 12);
  EXPECT_EQ(srv->post("/event/create_challenge_record/",
                      {{"token", token_for(5, "999")}, {"challenge_id", std::to_string(id)}}, a.token)
                .status,
            400);  // a token made for someone else

  // After the free try each try costs the fee; a worse value keeps the best.
  info = srv->get("/event/get_challenge_info/", a.token);
  EXPECT_EQ(info.body.at("coin_required"), 50);
  EXPECT_EQ(info.body.at("num_of_try"), 1);
  ASSERT_EQ(questions(a).status, 200);
  // The second try was paid when its questions were fetched: 1000 - 50 = 950.
  EXPECT_EQ(srv->coins(a.token), 950);
  // This record belongs to a paid try and is accepted, but 20 is worse than 12, so the best stays.
  EXPECT_EQ(record(a, id, 20).body.at("time"), 12);

  ASSERT_EQ(questions(poor).status, 200);
  // 8 beats the other player's 12, which moves that player down to the second place checked below.
  ASSERT_EQ(record(poor, id, 8).body.at("place"), 1);
  auto refused = questions(poor);
  // Too few coins is answered with 202 and the current balance, not with an error status, and
  // nothing is taken.
  EXPECT_EQ(refused.status, 202);
  EXPECT_EQ(refused.body.at("coin"), 30);
  info = srv->get("/event/get_challenge_info/", a.token);
  EXPECT_EQ(info.body.at("user_rank"), 2);
  ASSERT_EQ(info.body.at("records").size(), 2u);
  EXPECT_EQ(info.body.at("records")[0].at("id"), poor.id);

  // At the end the best players get their prizes once, with the challenge as it stood.
  srv->clock().advance(3600);
  // The clock has moved by the full length of the challenge, so it is over and this first look
  // pays the prize.
  const auto rewards = initial(*srv, poor).at("event_rewards");
  ASSERT_EQ(rewards.size(), 1u);
  EXPECT_EQ(rewards[0].at("type"), 1);
  EXPECT_EQ(rewards[0].at("rank"), 1);
  // The challenge is stored as JSON text inside the JSON reply, so it has to be parsed a second
  // time.
  EXPECT_EQ(json::parse(rewards[0].at("extra_data").get<std::string>()).at("id"), id);
  // The 30 coins were untouched by the refused try, and first place adds 300.
  EXPECT_EQ(srv->coins(poor.token), 30 + 300);
  EXPECT_EQ(initial(*srv, a).at("event_rewards")[0].at("rank"), 2);
  EXPECT_TRUE(initial(*srv, poor).at("event_rewards").empty());
  EXPECT_EQ(srv->get("/event/get_challenge_info/", a.token).status, 404);
  EXPECT_EQ(questions(a).status, 404);
}

// These tests keep the default configuration, so a weekly challenge is present without being
// opened by hand.
class Extras : public BackendTest {};
NORVANE_BOTH_BACKENDS(Extras);

TEST_P(Extras, AChallengeRunsEveryWeekByItself) {
  const auto a = new_player(*srv);
  auto info = srv->get("/event/get_challenge_info/", a.token);
  ASSERT_EQ(info.status, 200) << info.raw;
  EXPECT_EQ(info.body.at("type"), 1);
  // The automatic challenge ends together with the league week.
  EXPECT_EQ(info.body.at("end_date"),
            server::game::utc_seconds_z_text(server::game::week_of(srv->clock().now()).end));
  // Seven full days lead into the following week from any starting moment, so the id must have
  // changed.
  srv->clock().advance(7 * 86400);
  auto next = srv->get("/event/get_challenge_info/", a.token);
  ASSERT_EQ(next.status, 200);
  EXPECT_NE(next.body.at("id"), info.body.at("id"));
}

TEST_P(Extras, PracticeRecordsKeepTheBestAndGiveThePlace) {
  const auto a = new_player(*srv), b = new_player(*srv);
  // Fetches questions and then posts a record, as the client would. Any game but 1 fetches Colors
  // questions, so with 999 the fetch still succeeds and the refusal comes from the post.
  auto rec = [&](const Player& p, std::int64_t game, double value) {
    // Each practice play fetches its questions first.
    const auto name = game == 1 ? "Spider" : "Colors";
    EXPECT_EQ(srv->get(std::string("/minigame/get_question/?mini_game=") + name +
                           "&count=6&question_mode=Exercise&difficulty_level=Easy&try_again=False",
                       p.token)
                  .status,
              200);
    return srv->post("/minigame/add_exercise_record/",
                     {{"token", token_for(value, std::to_string(game))}, {"mini_game", std::to_string(game)}},
                     p.token);
  };
  auto r = rec(a, 1, 10.5);
  ASSERT_EQ(r.status, 200) << r.raw;
  // The reply lists the board and then repeats the caller's own entry at the end. A lone player
  // therefore appears twice, and later checks can look at back().
  EXPECT_EQ(r.body, json::parse(R"([{"time": 10.5, "place": 1}, {"time": 10.5, "place": 1}])"));
  r = rec(b, 1, 12);
  EXPECT_EQ(
      r.body,
      json::parse(R"([{"time": 10.5, "place": 1}, {"time": 12, "place": 2}, {"time": 12, "place": 2}])"));
  r = rec(a, 1, 15);  // worse: the best stays
  EXPECT_EQ(r.body.back(), json::parse(R"({"time": 10.5, "place": 1})"));
  r = rec(b, 1, 9);
  // 9 is better than the other player's 10.5, so the second player moves up to first place.
  EXPECT_EQ(r.body.back(), json::parse(R"({"time": 9, "place": 1})"));
  // The token names the mini-game it was made for.
  EXPECT_EQ(
      srv->post("/minigame/add_exercise_record/", {{"token", token_for(3, "2")}, {"mini_game", "1"}}, a.token)
          .status,
      400);
  // The token matches the number 999 here, so the answer is 404 for an unknown game and not the
  // 400 for a mismatched token.
  EXPECT_EQ(rec(a, 999, 3).status, 404);

  auto q = srv->get(
      "/minigame/get_question/?mini_game=Colors&count=7&question_mode=Exercise&difficulty_level=Hard"
      "&try_again=False",
      a.token);
  ASSERT_EQ(q.status, 200) << q.raw;
  EXPECT_EQ(q.body.size(), 7u);
  EXPECT_EQ(
      srv->get("/minigame/get_question/?mini_game=Chess&count=7&question_mode=Exercise&difficulty_level=Hard",
               a.token)
          .status,
      400);
  EXPECT_EQ(srv->get("/minigame/get_question/"
                     "?mini_game=Colors&count=7&question_mode=Exercise&difficulty_level=Extreme",
                     a.token)
                .status,
            400);

  auto rps = srv->get("/api/mg/rps/?limit=5&first_question_id=7", a.token);
  ASSERT_EQ(rps.status, 200) << rps.raw;
  ASSERT_EQ(rps.body.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    // Ids run on from the requested first one: 7 to 11 for a limit of 5.
    EXPECT_EQ(rps.body[static_cast<std::size_t>(i)].at("id"), 7 + i);
    EXPECT_GE(rps.body[static_cast<std::size_t>(i)].at("hand_type").get<int>(), 0);
    EXPECT_LE(rps.body[static_cast<std::size_t>(i)].at("hand_type").get<int>(), 2);
  }
}

TEST_P(Extras, DailyPrizeOncePerDayAndVideoRewardOncePerInterval) {
  const auto a = new_player(*srv, 100);
  // Looking at the flag does not collect the prize; the separate request below does, taking 100 to
  // 150.
  EXPECT_TRUE(initial(*srv, a).at("pay_daily_prize").get<bool>());
  auto d = srv->get("/store/check_daily_prize/", a.token);
  ASSERT_EQ(d.status, 200) << d.raw;
  EXPECT_EQ(d.body.at("prize"), "coin:50,xp:10");
  EXPECT_EQ(srv->coins(a.token), 150);
  EXPECT_FALSE(initial(*srv, a).at("pay_daily_prize").get<bool>());
  auto again = srv->get("/store/check_daily_prize/", a.token);
  EXPECT_EQ(again.status, 400);
  EXPECT_FALSE(again.body.at("description").get<std::string>().empty());
  EXPECT_EQ(srv->coins(a.token), 150);
  // A whole day later the calendar date has changed whatever the hour was, so the prize is open
  // again: 150 + 50 = 200.
  srv->clock().advance(86400);
  EXPECT_EQ(srv->get("/store/check_daily_prize/", a.token).status, 200);
  EXPECT_EQ(srv->coins(a.token), 200);

  // The video reward is 30 coins, paid at once the first time: 200 + 30 = 230.
  auto v = srv->put("/store/earn_coin_with_video/", {}, a.token);
  ASSERT_EQ(v.status, 200) << v.raw;
  EXPECT_EQ(srv->coins(a.token), 230);
  EXPECT_EQ(srv->put("/store/earn_coin_with_video/", {}, a.token).status, 400);
  // One second short of four hours is still refused. The next second is accepted, which also shows
  // that a refused request does not restart the wait.
  srv->clock().advance(4 * 3600 - 1);
  EXPECT_EQ(srv->put("/store/earn_coin_with_video/", {}, a.token).status, 400);
  srv->clock().advance(1);
  EXPECT_EQ(srv->put("/store/earn_coin_with_video/", {}, a.token).status, 200);
  EXPECT_EQ(srv->coins(a.token), 260);
}

TEST_P(Extras, ACoinProductBuysAnAcceleratorOr202WithTheBalance) {
  const auto poor = new_player(*srv, 100), rich = new_player(*srv, 1000);
  auto refused = srv->get("/store/validate_purchase/?produce_id=1", poor.token);
  EXPECT_EQ(refused.status, 202);
  // The refusal reports the balance so that the client can show it, and the check below confirms
  // that nothing was spent.
  EXPECT_EQ(refused.body.at("coin"), 100);
  EXPECT_EQ(srv->coins(poor.token), 100);

  // Three days of double experience for 400 coins.
  auto bought = srv->get("/store/validate_purchase/?produce_id=2", rich.token);
  ASSERT_EQ(bought.status, 200) << bought.raw;
  EXPECT_EQ(bought.body.at("coin"), 600);
  EXPECT_EQ(bought.body.at("acc_amount"), "2");
  // An unknown product is a bad request, not a 202, even though the player still has 600 coins.
  EXPECT_EQ(srv->get("/store/validate_purchase/?produce_id=77", rich.token).status, 400);

  // The accelerator doubles the experience of a match won a day later.
  const auto other = new_player(*srv);
  // The helper moves the clock on by a day and a second, well within the three days bought.
  // Experience rises from the usual 30 to 60, while coins and score stay as in a match without the
  // accelerator.
  EXPECT_EQ(win_by_time(*srv, rich, other), "coin:20,xp:60,score:10,double_coin:true");
}

}  // namespace
}  // namespace norvane::test
