// The match screen's rules from the signed-in player's side: turns, set starters, set
// winners, the texts of the set cells (hidden rival values included) and the current set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/matches/CompetationController.h"

namespace {

using Zekora::Controllers::CompetationController;
using Zekora::Models::GameModel;
using Zekora::Models::SetModel;
using Zekora::Models::UserModel;

UserModel Named(const std::string& name) {
  UserModel u;
  u.username = name;
  return u;
}

// "Ali" against "Sara"; four sets nobody has played, set 1 current.
GameModel Match() {
  GameModel g;
  g.id = 7;
  g.firstPlayer = "Ali";
  g.secondPlayer = "Sara";
  g.currentSet = 1;
  g.sets.resize(4);
  for (int i = 0; i < 4; ++i) g.sets[static_cast<size_t>(i)].id = 100 + i;
  return g;
}

TEST(CompetitionRules, TurnAndStarterFollowPlayerOrderAndSetNumber) {
  struct Case {
    const char* user;
    bool turn;
    int currentSet;
    int brainType;  // of the current set
    bool userTurn;
    bool starter;
  };
  const Case cases[] = {
      {"Ali", false, 1, 0, true, true},      // first player, set 1: starts it
      {"ali", false, 1, 0, true, true},      // names compared without case
      {"Ali", true, 1, 0, false, false},     // second player's turn
      {"Sara", true, 1, 2, true, false},     // second player plays set 1 after the starter
      {"Sara", true, 2, 0, true, true},      // second player starts set 2
      {"Ali", false, 2, 3, true, false},     // first player plays set 2 second
      {"Ali", false, 3, 0, true, true},      // and starts set 3
      {"Sara", true, 4, 0, true, true},      // second player starts set 4
      {"Sara", true, 3, 0, true, false},     // set 3 is not the second player's to start
      {"Nobody", false, 1, 0, false, false}  // not a player of this match
  };
  for (const Case& c : cases) {
    GameModel g = Match();
    g.turn = c.turn;
    g.currentSet = c.currentSet;
    g.sets[static_cast<size_t>(c.currentSet - 1)].brainType = c.brainType;
    g.sets[static_cast<size_t>(c.currentSet - 1)].miniGameType = c.brainType == 0 ? 0 : 1;
    const UserModel u = Named(c.user);
    SCOPED_TRACE(std::string(c.user) + " set " + std::to_string(c.currentSet));
    EXPECT_EQ(CompetationController::IsUserTurn(g, u), c.userTurn);
    EXPECT_EQ(CompetationController::IsUserStarter(g, u), c.starter);
  }
  GameModel finished = Match();
  finished.isFinished = true;
  EXPECT_FALSE(CompetationController::IsUserStarter(finished, Named("Ali")));
}

TEST(CompetitionRules, SetWinnerByScoringMethodFromEitherSide) {
  struct Case {
    int scoring;
    float first, second;
    const char* forFirst;   // told to "Ali"
    const char* forSecond;  // told to "Sara"
  };
  const Case cases[] = {
      {0, 12.5f, 14.f, "user", "rival"},                                     // the smaller time wins
      {0, 20.f, 9.f, "rival", "user"},      {1, 7.f, 9.f, "rival", "user"},  // the larger count wins
      {1, 11.f, 4.f, "user", "rival"},      {0, 10.f, 10.f, "draws", "draws"},
      {1, 6.f, 6.f, "draws", "draws"},      {0, 10.f, 0.f, "unknown", "unknown"},  // the rival has not played
      {0, 0.f, -1.f, "unknown", "unknown"},  // a hidden value is never compared
      {1, -1.f, 0.f, "unknown", "unknown"},
  };
  for (const Case& c : cases) {
    GameModel g = Match();
    g.sets[0].scoringMethod = c.scoring;
    g.sets[0].firstPlayerTime = c.first;
    g.sets[0].secondPlayerTime = c.second;
    SCOPED_TRACE(std::to_string(c.first) + " vs " + std::to_string(c.second));
    EXPECT_EQ(CompetationController::GetSetWinner(Named("Ali"), g, 1), c.forFirst);
    EXPECT_EQ(CompetationController::GetSetWinner(Named("Sara"), g, 1), c.forSecond);
  }
}

TEST(CompetitionRules, SetCellTexts) {
  struct Case {
    const char* name;
    const char* user;
    float first, second;
    int scoring;
    bool canSee;
    int currentSet;
    bool userTurn;
    const char* userCell;
    const char* rivalCell;
  };
  const Case cases[] = {
      {"current set, user to play", "Ali", 0, 0, 0, false, 1, true, "نوبت توئه", "0"},
      {"current set, rival to play", "Ali", 12.5f, 0, 0, false, 1, false, "12.5 ثانیه", "نوبت حریف"},
      {"rival played, user not: hidden", "Ali", 0, 9.25f, 0, false, 2, true, "0", "پنهان شده"},
      {"server hides it as -1", "Ali", 0, -1, 0, false, 2, true, "0", "پنهان شده"},
      {"hidden from the second player too", "Sara", -1, 0, 0, false, 2, true, "0", "پنهان شده"},
      {"paid to see it", "Ali", 0, 9.25f, 0, true, 2, true, "0", "9.25 ثانیه"},
      {"both played", "Ali", 11, 9.25f, 0, false, 2, true, "11 ثانیه", "9.25 ثانیه"},
      {"counts carry no unit", "Ali", 7, 9, 1, false, 2, true, "7", "9"},
      {"all four complete: no turn texts", "Ali", 11, 12, 0, false, 5, true, "11 ثانیه", "12 ثانیه"},
  };
  for (const Case& c : cases) {
    GameModel g = Match();
    g.sets[0].firstPlayerTime = c.first;
    g.sets[0].secondPlayerTime = c.second;
    g.sets[0].scoringMethod = c.scoring;
    g.sets[0].canSeeRivalTime = c.canSee;
    SCOPED_TRACE(c.name);
    auto [mine, theirs] = CompetationController::GetSetScore(g, Named(c.user), 1, c.currentSet, c.userTurn);
    EXPECT_EQ(mine, c.userCell);
    EXPECT_EQ(theirs, c.rivalCell);
  }
}

TEST(CompetitionRules, NamesAndTotalsFromTheUsersSide) {
  GameModel g = Match();
  g.firstPlayerScore = 3;
  g.secondPlayerScore = 1;
  EXPECT_EQ(CompetationController::GetUsername(g, Named("SARA"), true), "Sara");
  EXPECT_EQ(CompetationController::GetUsername(g, Named("SARA"), false), "Ali");
  EXPECT_EQ(CompetationController::GetTotalScore(g, Named("Sara"), true), "1");
  EXPECT_EQ(CompetationController::GetTotalScore(g, Named("Sara"), false), "3");
  GameModel waiting = Match();
  waiting.secondPlayer.clear();
  EXPECT_EQ(CompetationController::GetUsername(waiting, Named("Ali"), false), "?");
}

TEST(CompetitionRules, CurrentSetIsTheFirstOneNotPlayedByBoth) {
  GameModel g = Match();
  Zekora::Models::CurrentSetModel info = CompetationController::GetCurrentSetInfo(g);
  EXPECT_EQ(info.setNumber, 1);
  EXPECT_TRUE(info.icon.empty());

  // Set 1 done; set 2 not chosen yet takes set 1's brain type.
  g.sets[0].firstPlayerTime = 10;
  g.sets[0].secondPlayerTime = 12;
  g.sets[0].brainType = 3;
  info = CompetationController::GetCurrentSetInfo(g);
  EXPECT_EQ(info.setNumber, 2);
  EXPECT_EQ(info.name, "ﻪﻈﻓﺎﺣ");
  EXPECT_FALSE(info.icon.empty());

  // A hidden rival value counts as played.
  g.sets[1].firstPlayerTime = 8;
  g.sets[1].secondPlayerTime = -1;
  g.sets[1].brainType = 1;
  EXPECT_EQ(CompetationController::GetCurrentSetInfo(g).setNumber, 3);

  for (SetModel& s : g.sets) s.firstPlayerTime = s.secondPlayerTime = 5;
  EXPECT_EQ(CompetationController::GetCurrentSetInfo(g).setNumber, 5);
}

}  // namespace
