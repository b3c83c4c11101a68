// Whole matches through HTTP on both stores: pairing, turns, points, time-outs,
// bots, rewards delivered once, paid actions and their refusals.
#include <set>
#include <thread>
#include <vector>

#include "match_driver.hpp"

namespace norvane::test {
namespace {

// The bot tests count on these numbers: 29 seconds is too early for a bot, 31 is enough, and 5
// more let it play. Changing either value means changing the clock steps in those tests too.
constexpr const char* kConfig = R"({"matches": {"bot_wait_seconds": 30, "bot_delay_seconds": 5}})";

class Matches : public BackendTest {
 protected:
  std::string config() const override { return kConfig; }

  // Returns the id of the match the player ends up in, which may be one that another player left
  // waiting; tests compare ids to prove the pairing. The extra text must begin with "&". ASSERT
  // macros need a function returning void, so a bad status is only noted here, and a reply without
  // game_id then throws at the lookup.
  std::int64_t start(const Player& p, const std::string& extra = "") {
    auto a = srv->get("/competition/game-handler/?action=start_game" + extra, p.token);
    EXPECT_EQ(a.status, 200) << a.raw;
    return a.body.at("game_id").get<std::int64_t>();
  }
  // Counts the rows in the store itself, so a reward booked twice shows up even where a test does
  // not look at the balance. COUNT(*) gives a row also when nothing matches, so the result is
  // dereferenced without a check.
  std::int64_t ledger_count(std::int64_t user, const std::string& reason) {
    return srv->store().read([&](server::Tx& tx) {
      return tx.one("SELECT COUNT(*) FROM ledger WHERE user_id = ? AND reason = ?", {user, reason})->i64(0);
    });
  }
  // The since value is a message id, not a time. Tests pass 0 to read from the beginning, or the
  // id of the last message seen to look only at what came later.
  json push_after(const Player& p, std::int64_t since) {
    auto a = srv->get("/api/push/poll/?since=" + std::to_string(since), p.token);
    EXPECT_EQ(a.status, 200) << a.raw;
    return a.body;
  }
  // Both the kind and the match id must agree, because a player's messages can belong to several
  // matches.
  static bool has_kind(const json& messages, const std::string& kind, std::int64_t game) {
    for (const auto& m : messages)
      if (m.at("kind") == kind && m.at("game_id") == game) return true;
    return false;
  }
};
NORVANE_BOTH_BACKENDS(Matches);

// Plays a whole match with fixed values, where the lower one wins the set: 10 against 12 goes to
// a, 8 against 8 gives each a point, 5 against 4 goes to b, and 20 against 15 goes to a, which
// makes 3 : 2. The player who finishes a set also starts the next, so the turns run a, b, b, a, a,
// b, b, a.
TEST_P(Matches, TwoPlayersPlayFourSetsWithTurnsPointsAndRewardsDeliveredOnce) {
  const auto a = new_player(*srv), b = new_player(*srv);
  const auto game = start(a);
  auto g = game_of(*srv, a, game);
  // Id 0 stands for an empty second seat.
  EXPECT_EQ(g.at("second_player_id"), 0);
  EXPECT_TRUE(my_turn(g, a));

  // The first player may play set 1 before anyone joined.
  const auto a1 = play_turn(*srv, a, game, 10.0);
  ASSERT_EQ(a1.status, 200) << a1.reply;
  EXPECT_TRUE(a1.reply.at("can_try_again").get<bool>());

  // The next random match takes the waiting one.
  EXPECT_EQ(start(b), game);
  g = game_of(*srv, b, game);
  EXPECT_EQ(g.at("second_player_id"), b.id);
  EXPECT_TRUE(my_turn(g, b));
  EXPECT_FALSE(my_turn(game_of(*srv, a, game), a));
  // Until the second player has played set 1, its value stays hidden from them.
  EXPECT_EQ(current_set(g).at("first_player_time"), -1);
  EXPECT_TRUE(has_kind(push_after(a, 0), "rival", game));

  // Not on turn: the first player cannot record the current set; set 1 again is a conflict.
  auto early = srv->get("/competition/set-handler/?action=set_time&game_id=" + std::to_string(game) +
                            "&token=" + token_for(3, std::to_string(a1.set_id)) +
                            "&set_id=" + std::to_string(a1.set_id),
                        a.token);
  EXPECT_EQ(early.status, 409) << early.raw;

  // Set 1: the second player gets the very same questions.
  const auto b1 = play_turn(*srv, b, game, 12.0);
  ASSERT_EQ(b1.status, 200) << b1.reply;
  EXPECT_EQ(b1.set_id, a1.set_id);
  EXPECT_EQ(b1.questions, a1.questions);
  EXPECT_FALSE(b1.reply.at("can_try_again").get<bool>());  // the set is complete
  // A set's questions go only to the player on turn.
  EXPECT_EQ(srv->get("/minigame/get_question/?question_mode=Competition&set_id=" + std::to_string(a1.set_id),
                     a.token)
                .status,
            400);

  // Set 2 is started by the second player, who played set 1 second.
  g = game_of(*srv, b, game);
  EXPECT_EQ(g.at("current_set"), 2);
  EXPECT_TRUE(my_turn(g, b));
  // Remembers the newest message, so that the "turn" message found below can only come from the
  // play that follows. The list is not empty here, as the "rival" message was found in it before.
  const auto since = push_after(a, 0).back().at("id").get<std::int64_t>();
  ASSERT_EQ(play_turn(*srv, b, game, 8.0).status, 200);
  EXPECT_TRUE(has_kind(push_after(a, since), "turn", game));
  ASSERT_EQ(play_turn(*srv, a, game, 8.0).status, 200);  // a draw: a point each
  // Set 3 by the first player, set 4 by the second.
  EXPECT_TRUE(my_turn(game_of(*srv, a, game), a));
  ASSERT_EQ(play_turn(*srv, a, game, 5.0).status, 200);
  ASSERT_EQ(play_turn(*srv, b, game, 4.0).status, 200);
  EXPECT_TRUE(my_turn(game_of(*srv, b, game), b));
  ASSERT_EQ(play_turn(*srv, b, game, 20.0).status, 200);
  const auto last = play_turn(*srv, a, game, 15.0);
  ASSERT_EQ(last.status, 200);
  EXPECT_FALSE(last.reply.at("can_try_again").get<bool>());

  // 3 : 2 for the first player; the rewards come once, in the first reply that shows the end.
  g = game_of(*srv, a, game);
  EXPECT_TRUE(g.at("is_finished").get<bool>());
  EXPECT_FALSE(g.at("finished_by_time").get<bool>());
  EXPECT_EQ(g.at("first_player_score"), 3);
  EXPECT_EQ(g.at("second_player_score"), 2);
  EXPECT_EQ(g.at("user_rewards"), "coin:20,xp:30,score:10,double_coin:true");
  EXPECT_EQ(game_of(*srv, a, game).at("user_rewards"), "");
  // The loser learns of the end through the games list and not the match details, so the other way
  // of delivering rewards is covered too. The first list holds running matches, the second
  // finished ones.
  const auto lists = games_of(*srv, b);
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_TRUE(lists[0].empty());
  ASSERT_EQ(lists[1].size(), 1u);
  EXPECT_EQ(lists[1][0].at("user_rewards"), "coin:0,xp:10,score:0,double_coin:false");
  EXPECT_EQ(games_of(*srv, b)[1][0].at("user_rewards"), "");

  // The winner had 1000 coins and gains 20. The loser's reward holds 0 coins, so the balance stays
  // at 1000 and no match_reward row is written for it.
  EXPECT_EQ(srv->coins(a.token), 1020);
  EXPECT_EQ(srv->coins(b.token), 1000);
  EXPECT_EQ(ledger_count(a.id, "match_reward"), 1);
  EXPECT_EQ(ledger_count(b.id, "match_reward"), 0);
  EXPECT_TRUE(has_kind(push_after(b, 0), "finished", game));

  // A finished match takes no more values.
  EXPECT_EQ(srv->get("/competition/set-handler/?action=set_time&game_id=" + std::to_string(game) + "&token=" +
                         token_for(1, std::to_string(last.set_id)) + "&set_id=" + std::to_string(last.set_id),
                     a.token)
                .status,
            409);
}

TEST_P(Matches, ABotJoinsAfterTheWaitAndPlaysItsTurnsAfterItsDelay) {
  const auto a = new_player(*srv);
  const auto game = start(a);
  ASSERT_EQ(play_turn(*srv, a, game, 9.0).status, 200);

  // The wait is 30 seconds: 29 is just short of it, and the 2 added below make 31.
  srv->clock().advance(29);
  EXPECT_EQ(game_of(*srv, a, game).at("second_player_id"), 0);
  srv->clock().advance(2);
  auto g = game_of(*srv, a, game);
  ASSERT_NE(g.at("second_player_id"), 0);
  EXPECT_TRUE(g.at("with_bot").get<bool>());
  // A value of 0 means that the bot has not played yet, unlike -1, which hides a value already
  // recorded.
  EXPECT_TRUE(current_set(g).at("second_player_time") == 0);  // still thinking

  // After its delay the bot plays set 1 and starts set 2 with a value of its own.
  srv->clock().advance(5);
  // One delay covers both of the bot's turns in a row: it finishes set 1 and opens set 2, so the
  // match comes back in set 2 with the player on turn.
  g = game_of(*srv, a, game);
  EXPECT_EQ(g.at("current_set"), 2);
  EXPECT_TRUE(my_turn(g, a));
  const double bot1 = g.at("sets")[0].at("second_player_time").get<double>();
  EXPECT_GT(bot1, 0.0);
  EXPECT_LT(bot1, 600.0);
  EXPECT_NE(g.at("sets")[1].at("brain_type"), 0);           // the bot chose set 2's mini-game
  EXPECT_EQ(g.at("sets")[1].at("second_player_time"), -1);  // and its value stays hidden for now
  EXPECT_TRUE(has_kind(push_after(a, 0), "turn", game));

  // The same call does two different things here: the first finishes set 2 and the second starts
  // set 3, since play_turn reads the match again and takes whichever set is current. After that
  // the bot is on turn.
  ASSERT_EQ(play_turn(*srv, a, game, 9.0).status, 200);
  ASSERT_EQ(play_turn(*srv, a, game, 9.0).status, 200);  // set 3, first player starts
  g = game_of(*srv, a, game);
  EXPECT_FALSE(my_turn(g, a));
  // The bot again plays twice after one delay, finishing set 3 and opening set 4, so a single turn
  // by the player ends the match.
  srv->clock().advance(5);
  g = game_of(*srv, a, game);
  EXPECT_EQ(g.at("current_set"), 4);
  ASSERT_TRUE(my_turn(g, a));
  ASSERT_EQ(play_turn(*srv, a, game, 9.0).status, 200);

  g = game_of(*srv, a, game);
  EXPECT_TRUE(g.at("is_finished").get<bool>());
  // The bot's values are not known beforehand, so only the range of the sum can be checked. A won
  // set gives one point and a drawn set two, one each: four sets make 4 points without a draw and
  // 8 if all are drawn.
  const int points = g.at("first_player_score").get<int>() + g.at("second_player_score").get<int>();
  EXPECT_GE(points, 4);
  EXPECT_LE(points, 8);
  EXPECT_FALSE(g.at("user_rewards").get<std::string>().empty());
  // Bots never collect rewards.
  EXPECT_EQ(ledger_count(g.at("second_player_id").get<std::int64_t>(), "match_reward"), 0);
}

// The server's own timer runs what came due: no match request is needed for
// the bot to join and play.
TEST_P(Matches, TheServersTimerBringsTheBotWithoutAnyMatchRequest) {
  const auto a = new_player(*srv);
  const auto game = start(a);
  ASSERT_EQ(play_turn(*srv, a, game, 9.0).status, 200);
  // Reads the store directly, so that no match request can take part in bringing the bot. COALESCE
  // turns an empty second seat into 0, and second_done tells whether the second side of set 1 has
  // been played.
  auto bot_value = [&] {
    return srv->store().read([&](server::Tx& tx) {
      auto r = tx.one(
          "SELECT COALESCE(m.second_user, 0), s.second_done FROM matches m "
          "JOIN match_sets s ON s.match_id = m.id AND s.number = 1 WHERE m.id = ?",
          {game});
      return std::pair{r->i64(0), r->i64(1)};
    });
  };
  // Moving the server's clock does not wait for its timer to run, so the condition is polled in
  // real time, for up to 200 pauses of 50 ms, about 10 seconds. done() is asked once more at the
  // end, so a condition met during the last pause still counts.
  auto wait_until = [&](auto done) {
    for (int i = 0; i < 200 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return done();
  };
  srv->clock().advance(31);
  EXPECT_TRUE(wait_until([&] { return bot_value().first != 0; }));
  EXPECT_EQ(bot_value().second, 0);  // still thinking
  srv->clock().advance(5);
  EXPECT_TRUE(wait_until([&] { return bot_value().second == 1; }));
}

TEST_P(Matches, ThePlayerOnTurnLosesByTimeWhenTheTurnClockRunsOut) {
  const auto a = new_player(*srv), b = new_player(*srv);
  const auto game = start(a);
  ASSERT_EQ(play_turn(*srv, a, game, 9.0).status, 200);
  ASSERT_EQ(start(b), game);

  // Walks up to the turn limit of 86400 seconds. After 3600 seconds 82800 are left, shown as
  // 23:00:00. The next step stops at 86399, where the match must still be running, and one more
  // second reaches the limit and ends it.
  srv->clock().advance(3600);
  EXPECT_EQ(game_of(*srv, a, game).at("remind_time"), "23:00:00");
  srv->clock().advance(86400 - 3600 - 1);
  EXPECT_FALSE(game_of(*srv, a, game).at("is_finished").get<bool>());
  srv->clock().advance(1);
  const auto g = game_of(*srv, a, game);
  EXPECT_TRUE(g.at("is_finished").get<bool>());
  EXPECT_TRUE(g.at("finished_by_time").get<bool>());
  EXPECT_TRUE(g.at("turn").get<bool>());  // the second player was on turn
  EXPECT_EQ(g.at("user_rewards"), "coin:20,xp:30,score:10,double_coin:true");
  // Winning by time pays the same as winning on points, but the loser gets no xp here, while the
  // loser of a match played to its end gets 10.
  EXPECT_EQ(game_of(*srv, b, game).at("user_rewards"), "coin:0,xp:0,score:0,double_coin:false");
  EXPECT_EQ(srv->coins(a.token), 1020);
}

// Starts the set and fetches its questions step by step, because play_turn would record a value at
// once and leave no open set to try the refused tokens on.
TEST_P(Matches, TheSetTimeTokenIsVerifiedAndARecordedValueIsFinal) {
  const auto a = new_player(*srv);
  const auto game = start(a);
  const auto g = game_of(*srv, a, game);
  const auto set = current_set(g).at("id").get<std::int64_t>();
  const auto other_set = g.at("sets")[1].at("id").get<std::int64_t>();
  auto choose = srv->get("/competition/choose/?game_id=" + std::to_string(game), a.token);
  ASSERT_EQ(choose.status, 200) << choose.raw;
  EXPECT_EQ(choose.body.at("free_game").size(), 3u);
  ASSERT_EQ(srv->put("/competition/start/",
                     {{"game_id", std::to_string(game)},
                      {"mini_game_id", std::to_string(choose.body.at("free_game")[0].at("id").get<int>())}},
                     a.token)
                .status,
            200);
  ASSERT_EQ(fetch_set_questions(*srv, a, set), 200);

  auto good = token_for(12.5, std::to_string(set));
  auto tampered = good;
  // The replacement differs from the original whatever it was: a final 5 becomes 4 and any other
  // character becomes 5.
  tampered.back() = tampered.back() == '5' ? '4' : '5';  // another value than the digests say
  // The order matters. The refused tokens come first and must leave the set open, or the good one
  // could not get its 200 afterwards. Sent again, the same token meets the recorded value and gets
  // 409. The token for -3 is built by the same helper for the right set, so it is the negative
  // number that is refused.
  const std::pair<std::string, int> cases[] = {
      {token_for(12.5, std::to_string(other_set)), 400},  // made for another set
      {tampered, 400},
      {"abc", 400},
      {good.substr(0, 128), 400},  // no value part
      {token_for(-3, std::to_string(set)), 400},
      {good, 200},
      {good, 409},  // recorded before
  };
  for (const auto& [token, status] : cases) {
    auto r = srv->get("/competition/set-handler/?action=set_time&game_id=" + std::to_string(game) +
                          "&token=" + token + "&set_id=" + std::to_string(set),
                      a.token);
    EXPECT_EQ(r.status, status) << token << " " << r.raw;
  }
  EXPECT_EQ(game_of(*srv, a, game).at("sets")[0].at("first_player_time"), 12.5);
}

// The helps are paid as the play is recorded; a balance that does not cover
// one never keeps the play from being recorded (the client reads any 2xx as recorded).
TEST_P(Matches, PaidHelpsAreChargedAsThePlayIsRecordedAndNeverStopIt) {
  // Each help costs 20 coins: from 100, one leaves 80 and two leave 60. With 25 the first is paid,
  // which leaves 5, and the second is not charged; with 5 nothing is charged. The recording must
  // succeed in each case. The query begins with "&" because play_turn appends it to its own.
  struct Case {
    int coins;
    std::string query;
    std::int64_t left;
  } cases[] = {
      {100, "", 100},
      {100, "&help_freeze_time=True", 80},
      {100, "&help_freeze_time=True&help_wrong_time=True", 60},
      {25, "&help_freeze_time=True&help_wrong_time=True", 5},  // covers the first only
      {5, "&help_freeze_time=True", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query + " with " + std::to_string(c.coins));
    const auto a = new_player(*srv, c.coins);
    const auto game = start(a);
    const auto turn = play_turn(*srv, a, game, 12.5, std::nullopt, c.query);
    EXPECT_EQ(turn.status, 200) << turn.reply;
    // Cases pair up with each other's waiting matches: read this player's side of the set played.
    const auto g = game_of(*srv, a, game);
    const auto side = g.at("first_player_id") == a.id ? "first_player_time" : "second_player_time";
    // The set is found by its id and not through current_set: when this player has the second
    // seat, the play completes the set and the match has already moved on to the next one.
    for (const auto& st : g.at("sets"))
      if (st.at("id") == turn.set_id) {
        EXPECT_EQ(st.at(side), 12.5);
      }
    EXPECT_EQ(srv->coins(a.token), c.left);
  }
}

TEST_P(Matches, TryAgainIsPaidOnceAndReplacesTheValue) {
  const auto poor = new_player(*srv, 30), rich = new_player(*srv, 1000);
  const auto game = start(poor);
  const auto first = play_turn(*srv, poor, game, 20.0);
  ASSERT_EQ(first.status, 200);
  // Another try costs 40 coins, so 30 are too few. The refusal is a 202 that carries the unchanged
  // balance, not an error status, so a test must compare the exact code to tell it from success.
  auto refused = srv->put("/competition/try_again/", {{"set_id", std::to_string(first.set_id)}}, poor.token);
  EXPECT_EQ(refused.status, 202);
  EXPECT_EQ(refused.body.at("coin"), 30);

  // The rich player's first match takes the poor one's waiting match; the next is its own.
  EXPECT_EQ(start(rich), game);
  const auto own = start(rich);
  EXPECT_NE(own, game);
  const auto mine = play_turn(*srv, rich, own, 20.0);
  ASSERT_EQ(mine.status, 200) << mine.reply;
  auto bought = srv->put("/competition/try_again/", {{"set_id", std::to_string(mine.set_id)}}, rich.token);
  ASSERT_EQ(bought.status, 200) << bought.raw;
  EXPECT_EQ(bought.body.at("coin"), 1000 - 40);
  // The balance of 960 would cover another 40, so this 400 comes from the rule of one new try per
  // set and not from a lack of coins.
  EXPECT_EQ(srv->put("/competition/try_again/", {{"set_id", std::to_string(mine.set_id)}}, rich.token).status,
            400);

  // The restart's questions differ from the first play's; its value replaces the first one.
  auto again = srv->get("/minigame/get_question/?mini_game=" + mine.mini_game +
                            "&count=5&question_mode=Competition&difficulty_level=Easy&try_again=True",
                        rich.token);
  ASSERT_EQ(again.status, 200) << again.raw;
  EXPECT_NE(again.body, mine.questions);
  // A second value for a recorded set is normally a conflict, 409. The purchase opens the set once
  // more, so this one is accepted and 11 takes the place of 20. The reply must then offer no
  // further try.
  auto second = srv->get("/competition/set-handler/?action=set_time&game_id=" + std::to_string(own) +
                             "&token=" + token_for(11.0, std::to_string(mine.set_id)) +
                             "&set_id=" + std::to_string(mine.set_id),
                         rich.token);
  ASSERT_EQ(second.status, 200) << second.raw;
  EXPECT_FALSE(second.body.at("can_try_again").get<bool>());
  EXPECT_EQ(game_of(*srv, rich, own).at("sets")[0].at("first_player_time"), 11.0);
}

TEST_P(Matches, TheRunningLimitExtraMatchesAndFriendlyInvitations) {
  // The 60 coins are enough for one extra match at 50. The 10 left over cannot pay for the next,
  // which gives the 202 case below without touching the store.
  const auto a = new_player(*srv, 60), b = new_player(*srv, 1000);
  // max_active_games is 5; the limit dialog promises one more.
  for (int i = 0; i < 6; ++i) start(a);
  // A player's own waiting matches are not handed back to them, so six starts make six running
  // matches and the seventh is refused.
  EXPECT_EQ(srv->get("/competition/game-handler/?action=start_game", a.token).status, 406);
  auto extra = srv->get("/competition/game-handler/?action=start_game&extra_game=ok", a.token);
  ASSERT_EQ(extra.status, 200) << extra.raw;
  EXPECT_EQ(srv->coins(a.token), 10);
  auto short_extra = srv->get("/competition/game-handler/?action=start_game&extra_game=ok", a.token);
  EXPECT_EQ(short_extra.status, 202);
  EXPECT_EQ(short_extra.body.at("coin"), 10);
  // With extra_with_video added, the extra match is granted without coins, so the balance stays at
  // 10.
  EXPECT_EQ(
      srv->get("/competition/game-handler/?action=start_game&extra_game=ok&extra_with_video=ok", a.token)
          .status,
      200);
  EXPECT_EQ(srv->coins(a.token), 10);

  // Refused friendly matches.
  EXPECT_EQ(
      srv->get("/competition/game-handler/?action=start_game&rival_user_id=" + std::to_string(b.id), a.token)
          .status,
      406);
  // The invitation by a above fails with 406 like any plain start past the limit. Inviting oneself
  // is 403 and must come with a text, and an unknown user id is 404.
  auto self =
      srv->get("/competition/game-handler/?action=start_game&rival_user_id=" + std::to_string(b.id), b.token);
  EXPECT_EQ(self.status, 403);
  EXPECT_FALSE(self.body.at("description").get<std::string>().empty());
  EXPECT_EQ(srv->get("/competition/game-handler/?action=start_game&rival_user_id=999999", b.token).status,
            404);

  // b invites a: b is the second player, a the first, and a is told.
  auto invite =
      srv->get("/competition/game-handler/?action=start_game&rival_user_id=" + std::to_string(a.id), b.token);
  // Although a is past the limit, it can still be invited: the limit holds for the player who
  // starts a match. The invitation costs b 20 coins, 1000 down to 980, and turning it down must
  // bring them back.
  ASSERT_EQ(invite.status, 200) << invite.raw;
  const auto game = invite.body.at("game_id").get<std::int64_t>();
  EXPECT_TRUE(invite.body.at("is_friendly").get<bool>());
  EXPECT_EQ(invite.body.at("first_player_id"), a.id);
  EXPECT_EQ(invite.body.at("second_player_id"), b.id);
  EXPECT_EQ(srv->coins(b.token), 980);
  EXPECT_TRUE(has_kind(push_after(a, 0), "invite", game));

  // Nobody else sees it; a turns it down and b gets the price back.
  const auto c = new_player(*srv);
  EXPECT_EQ(
      srv->get("/competition/game-handler/?action=get_game_details&game_id=" + std::to_string(game), c.token)
          .status,
      404);
  auto cancelled = srv->get("/competition/cancel_friendly_game/?game_id=" + std::to_string(game), a.token);
  ASSERT_EQ(cancelled.status, 200) << cancelled.raw;
  ASSERT_EQ(cancelled.body.size(), 2u);
  // The other matches of a are still running, so the entries are checked one by one instead of
  // expecting an empty list.
  for (const auto& m : cancelled.body[0]) EXPECT_NE(m.at("game_id"), game);
  EXPECT_EQ(srv->coins(b.token), 1000);
  // The match is gone for the inviter as well, not only for the player who turned it down.
  EXPECT_EQ(
      srv->get("/competition/game-handler/?action=get_game_details&game_id=" + std::to_string(game), b.token)
          .status,
      404);
}

TEST_P(Matches, AFriendlyMatchIsPlayedByTheInvitedPlayerFirst) {
  const auto a = new_player(*srv), b = new_player(*srv);
  auto invite =
      srv->get("/competition/game-handler/?action=start_game&rival_user_id=" + std::to_string(a.id), b.token);
  ASSERT_EQ(invite.status, 200);
  const auto game = invite.body.at("game_id").get<std::int64_t>();
  // The inviter has the second seat, so the usual turn order gives set 1 to the invited player,
  // whose first play is what accepts the match.
  EXPECT_FALSE(my_turn(game_of(*srv, b, game), b));
  ASSERT_EQ(play_turn(*srv, a, game, 7.0).status, 200);
  // Accepted by playing: no more cancelling, and the bot never comes.
  EXPECT_EQ(srv->get("/competition/cancel_friendly_game/?game_id=" + std::to_string(game), b.token).status,
            400);
  // 120 seconds is well past the 30 of the wait and the 5 of the delay, so a bot would have joined
  // and played by now.
  srv->clock().advance(120);
  const auto g = game_of(*srv, b, game);
  EXPECT_FALSE(g.at("with_bot").get<bool>());
  EXPECT_TRUE(my_turn(g, b));
}

TEST_P(Matches, AnUnansweredInvitationLapsesAndIsPaidBack) {
  const auto a = new_player(*srv), b = new_player(*srv);
  auto invite =
      srv->get("/competition/game-handler/?action=start_game&rival_user_id=" + std::to_string(a.id), b.token);
  ASSERT_EQ(invite.status, 200);
  const auto game = invite.body.at("game_id").get<std::int64_t>();
  EXPECT_EQ(srv->coins(b.token), 980);
  // One second more than a day. A started match would now be lost by the player on turn, but an
  // invitation that was never played drops out of both lists, pays no rewards and returns the 20
  // coins to the inviter.
  srv->clock().advance(86401);
  const auto lists = games_of(*srv, b);
  EXPECT_TRUE(lists[0].empty());
  EXPECT_TRUE(lists[1].empty());  // nobody won or lost
  EXPECT_EQ(srv->coins(b.token), 1000);
  EXPECT_TRUE(has_kind(push_after(b, 0), "cancel", game));
  EXPECT_EQ(ledger_count(a.id, "match_reward") + ledger_count(b.id, "match_reward"), 0);
}

TEST_P(Matches, DoubleCoinsOnceForAWinnerOnly) {
  const auto a = new_player(*srv), b = new_player(*srv);
  const auto game = start(a);
  ASSERT_EQ(play_turn(*srv, a, game, 9.0).status, 200);
  ASSERT_EQ(start(b), game);
  // The match is still running, so there is no win to double yet.
  EXPECT_EQ(srv->put("/competition/catch_double_coin/", {{"game_id", std::to_string(game)}}, a.token).status,
            400);
  srv->clock().advance(86401);  // b loses by time
  // The reply itself is not needed. This read shows a the end of the match and so delivers the 20
  // coins of the win, which makes 1020 before the doubling.
  game_of(*srv, a, game);
  auto d = srv->put("/competition/catch_double_coin/", {{"game_id", std::to_string(game)}}, a.token);
  ASSERT_EQ(d.status, 200) << d.raw;
  // Here coin is the amount added, not the balance as in the 202 refusals: 1020 and 20 more make
  // 1040.
  EXPECT_EQ(d.body.at("coin"), 20);
  EXPECT_EQ(srv->coins(a.token), 1040);
  // Neither a second request by the winner nor one by the loser is accepted, and the balance must
  // still be 1040 after both.
  EXPECT_EQ(srv->put("/competition/catch_double_coin/", {{"game_id", std::to_string(game)}}, a.token).status,
            400);
  EXPECT_EQ(srv->put("/competition/catch_double_coin/", {{"game_id", std::to_string(game)}}, b.token).status,
            400);
  EXPECT_EQ(srv->coins(a.token), 1040);
}

TEST_P(Matches, SuggestionsChangeForCoinsOrAVideoAndTheRivalValueCanBeBought) {
  const auto a = new_player(*srv, 1000), b = new_player(*srv, 25);
  const auto game = start(a);
  auto s = srv->get("/competition/choose/?method=random_multistage&game_id=" + std::to_string(game), a.token);
  ASSERT_EQ(s.status, 200) << s.raw;
  EXPECT_EQ(s.body.at("current_step"), 0);
  EXPECT_TRUE(s.body.at("can_change").get<bool>());
  const auto first = s.body.at("mini_games");
  auto video = srv->put("/competition/choose/",
                        {{"game_id", std::to_string(game)}, {"change_method", "video"}}, a.token);
  ASSERT_EQ(video.status, 200) << video.raw;
  EXPECT_EQ(video.body.at("current_step"), 1);
  EXPECT_NE(video.body.at("mini_games"), first);
  EXPECT_EQ(srv->coins(a.token), 1000);
  // Prices 10, 20, 40 by step; the video pays for the first change only.
  EXPECT_EQ(srv->put("/competition/choose/", {{"game_id", std::to_string(game)}, {"change_method", "video"}},
                     a.token)
                .status,
            400);
  // The video moved the offer to step 1 for free, so the price of 10 for step 0 is never charged
  // here. Coins then pay 20 at step 1 and 40 at step 2: 1000, 980, 940.
  ASSERT_EQ(srv->put("/competition/choose/", {{"game_id", std::to_string(game)}, {"change_method", "coin"}},
                     a.token)
                .status,
            200);
  EXPECT_EQ(srv->coins(a.token), 980);
  auto last = srv->put("/competition/choose/", {{"game_id", std::to_string(game)}, {"change_method", "coin"}},
                       a.token);
  EXPECT_FALSE(last.body.at("can_change").get<bool>());
  EXPECT_EQ(srv->coins(a.token), 940);
  // 940 coins would be enough, but after three changes the offer is final, as can_change already
  // said.
  EXPECT_EQ(srv->put("/competition/choose/", {{"game_id", std::to_string(game)}, {"change_method", "coin"}},
                     a.token)
                .status,
            400);
  // Start with one of the suggestions; another mini-game is refused in this variant.
  const auto pick = last.body.at("mini_games")[0].at("id").get<std::int64_t>();
  auto started = srv->put("/competition/start/",
                          {{"game_id", std::to_string(game)},
                           {"method", "random_multistage"},
                           {"mini_game_id", std::to_string(pick)}},
                          a.token);
  ASSERT_EQ(started.status, 200) << started.raw;
  // The started set names what was offered and comes with both helps; a set not chosen yet has neither.
  auto ids = [](const json& list) {
    // Only the ids are compared, in their order, so other fields of the entries may differ between
    // the two replies.
    std::vector<std::int64_t> out;
    for (const auto& g : list) out.push_back(g.at("id").get<std::int64_t>());
    return out;
  };
  EXPECT_EQ(ids(started.body.at("mini_games")), ids(last.body.at("mini_games")));
  EXPECT_TRUE(started.body.at("can_use_help_freeze_time").get<bool>());
  EXPECT_TRUE(started.body.at("can_use_help_wrong_time").get<bool>());
  const auto later = game_of(*srv, a, game).at("sets")[1];
  EXPECT_TRUE(later.at("mini_games").empty());
  EXPECT_FALSE(later.at("can_use_help_freeze_time").get<bool>());
  EXPECT_FALSE(later.at("can_use_help_wrong_time").get<bool>());
  // Plays the rest of the turn step by step: the questions first, then the value 8, which b pays
  // to see further down.
  ASSERT_EQ(fetch_set_questions(*srv, a, current_set(game_of(*srv, a, game)).at("id").get<std::int64_t>()),
            200);
  ASSERT_EQ(srv->get("/competition/set-handler/?action=set_time&game_id=" + std::to_string(game) + "&token=" +
                         token_for(8, std::to_string(
                                          current_set(game_of(*srv, a, game)).at("id").get<std::int64_t>())) +
                         "&set_id=" +
                         std::to_string(current_set(game_of(*srv, a, game)).at("id").get<std::int64_t>()),
                     a.token)
                .status,
            200);

  // Seeing the rival's hidden value needs the level and the coins.
  ASSERT_EQ(start(b), game);
  // At this point b lacks both the level and the coins, and the answer is 400 and not 202: the
  // missing level decides before the price is looked at.
  EXPECT_EQ(srv->put("/competition/see_rival_time/", {{"game_id", std::to_string(game)}}, b.token).status,
            400);
  // Level and coins are raised one after the other, so that each refusal is seen by itself. At
  // level 3 with 25 coins the answer is 202; with 100 coins the price of 30 is paid and 70 remain.
  srv->store().write([&](server::Tx& tx) { tx.exec("UPDATE users SET level = 3 WHERE id = ?", {b.id}); });
  auto seen = srv->put("/competition/see_rival_time/", {{"game_id", std::to_string(game)}}, b.token);
  EXPECT_EQ(seen.status, 202);
  EXPECT_EQ(seen.body.at("coin"), 25);
  srv->store().write([&](server::Tx& tx) { tx.exec("UPDATE users SET coin = 100 WHERE id = ?", {b.id}); });
  seen = srv->put("/competition/see_rival_time/", {{"game_id", std::to_string(game)}}, b.token);
  ASSERT_EQ(seen.status, 200) << seen.raw;
  // The reply is the match itself, now with the real value where b would otherwise read -1.
  EXPECT_EQ(current_set(seen.body).at("first_player_time"), 8);
  EXPECT_TRUE(current_set(seen.body).at("can_see_rival_time").get<bool>());
  EXPECT_EQ(srv->coins(b.token), 70);

  // Reactions on a played set, removed with "0".
  const auto set = current_set(seen.body).at("id").get<std::int64_t>();
  // b has the second seat, so its reaction appears under second_player. The id "0" empties that
  // field again, and a text that is no emoji id is refused with 400.
  auto r = srv->post("/competition/create_reaction/", {{"set_id", std::to_string(set)}, {"emoji_id", "3"}},
                     b.token);
  ASSERT_EQ(r.status, 200) << r.raw;
  EXPECT_EQ(r.body.at("second_player"), "3");
  r = srv->post("/competition/create_reaction/", {{"set_id", std::to_string(set)}, {"emoji_id", "0"}},
                b.token);
  EXPECT_EQ(r.body.at("second_player"), "");
  EXPECT_EQ(srv->post("/competition/create_reaction/", {{"set_id", std::to_string(set)}, {"emoji_id", "<b>"}},
                      b.token)
                .status,
            400);
}

// A long-lived server's set ids outgrow a thousand times the client's integers.
TEST_P(Matches, QuestionIdsStayWithinTheClientsIntegers) {
  const auto a = new_player(*srv);
  const auto game = start(a);
  // The ids are moved before the first turn, so play_turn reads the new ones. Adding the same
  // number to each keeps the sets distinct. The results no longer fit in 32 bits, 5000000000
  // against a maximum of 2147483647, so set ids need 64-bit variables.
  srv->store().write([&](server::Tx& tx) {
    tx.exec("UPDATE match_sets SET id = id + 5000000000 WHERE match_id = ?", {game});
  });
  const auto turn = play_turn(*srv, a, game, 8.0);
  ASSERT_EQ(turn.status, 200) << turn.reply;
  EXPECT_GT(turn.set_id, 5000000000);
  const auto first = current_set(game_of(*srv, a, game)).at("first_question_id").get<std::int64_t>();
  EXPECT_GT(first, 0);
  // A question id made as set id times 1000 would be about 5000000000000 here. The bound also
  // leaves room for 1000 ids counted up from the first one without passing 2147483647.
  EXPECT_LE(first + 1000, std::int64_t{INT32_MAX});
  ASSERT_FALSE(turn.questions.empty());
  // The match details and the question list must name the same first id.
  EXPECT_EQ(turn.questions[0].at("id"), first);
}

// Requests that race each other: one value per set, one delivery of the rewards.
TEST_P(Matches, RacingRequestsRecordOnceAndDeliverRewardsOnce) {
  const auto a = new_player(*srv), b = new_player(*srv);
  const auto game = start(a);
  ASSERT_EQ(play_turn(*srv, a, game, 9.0).status, 200);
  ASSERT_EQ(start(b), game);
  const auto g = game_of(*srv, b, game);
  const auto set = current_set(g).at("id").get<std::int64_t>();
  // Prepares b's turn up to its last step, so that the racing requests compete for the recording
  // alone. No mini_game_id is sent because a chose the mini-game when starting set 1.
  ASSERT_EQ(srv->put("/competition/start/", {{"game_id", std::to_string(game)}}, b.token).status, 200);
  ASSERT_EQ(fetch_set_questions(*srv, b, set), 200);

  constexpr int kRacers = 8;
  // Sends the same request from 8 threads and collects the replies. Each thread has its own
  // client, because one httplib client sends its requests one after another. The vectors get their
  // full size before the threads start and each thread writes only to its own index, so no lock is
  // needed. Status 0 marks a request that got no reply.
  auto race = [&](const std::string& target, const std::string& token) {
    std::vector<int> statuses(kRacers);
    std::vector<std::string> bodies(kRacers);
    std::vector<std::thread> threads;
    for (int i = 0; i < kRacers; ++i) {
      threads.emplace_back([&, i] {
        httplib::Client c("127.0.0.1", srv->port());
        auto r = c.Get(target, httplib::Headers{{"Authorization", "Token " + token}});
        statuses[static_cast<std::size_t>(i)] = r ? r->status : 0;
        bodies[static_cast<std::size_t>(i)] = r ? r->body : "";
      });
    }
    for (auto& t : threads) t.join();
    return std::pair{statuses, bodies};
  };
  const auto [statuses, bodies] =
      race("/competition/set-handler/?action=set_time&game_id=" + std::to_string(game) +
               "&token=" + token_for(7, std::to_string(set)) + "&set_id=" + std::to_string(set),
           b.token);
  // One racer records the value and the other seven must get 409, which shows that they met the
  // recorded value and did not fail in some other way.
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 200), 1) << testing::PrintToString(statuses);
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 409), kRacers - 1)
      << testing::PrintToString(statuses);

  // b leads at this point, having won set 1 with 7 against 9, but the loss by time decides the
  // match, so the rewards go to a.
  srv->clock().advance(86401);  // b, who starts set 2, loses by time
  const auto [looks, replies] =
      race("/competition/game-handler/?action=get_game_details&game_id=" + std::to_string(game), a.token);
  int with_rewards = 0;
  for (int i = 0; i < kRacers; ++i) {
    ASSERT_EQ(looks[static_cast<std::size_t>(i)], 200) << replies[static_cast<std::size_t>(i)];
    // Adds 1 for each reply that carries rewards. A sum of 1 means that a single one of the eight
    // readers got them, and the ledger count below confirms that they were also booked once.
    with_rewards +=
        !json::parse(replies[static_cast<std::size_t>(i)]).at("user_rewards").get<std::string>().empty();
  }
  EXPECT_EQ(with_rewards, 1);
  EXPECT_EQ(ledger_count(a.id, "match_reward"), 1);
}

}  // namespace
}  // namespace norvane::test
