// The ranking page on the home screen against a real norvane-server: boards drawn from the
// server or, when it cannot be reached, from the stored copies; the weekly league's parts.
#include "client/social/ranking/RankingController.h"
#include "tests/client/social/SocialFlowFixture.h"

namespace social_test {
namespace {

using RankingFlow = SocialFlow;
using Zekora::Models::RankingModel;
using Zekora::Models::UserModel;

// Checks the ranking page from the opened home screen down to its podium, list rows, count-down
// and prize dialog. A board reaches the page by SetRankingType() followed by GetRankingList(), or
// directly through initializeRanking() with a model made from Entry() players. The boards are kept
// in DataManager::gameData, with separate copies for the all-time and weekly types. Each test
// calls Open() first, because it sets the controller pointer that the other steps use.
UserModel Entry(const std::string& name, int rank, int id) {
  UserModel u;
  u.username = name;
  u.rank = rank;
  u.userId = id;
  u.score = static_cast<float>(1000 - rank);
  return u;
}

class RankingPage : public RankingFlow {
 protected:
  // A failed ASSERT here returns only from Open(), so callers wrap it in ASSERT_NO_FATAL_FAILURE
  // to stop before using a null rc.
  void Open() {
    token = NewGuest(0);
    ASSERT_NO_FATAL_FAILURE(OpenHome(token));
    ASSERT_TRUE(d.Tap("Canvas/scrollMenu/navBar/navBarButtons/btn_ranking")) << d.lastError();
    d.Advance(1.5);
    Node* page = d.Find("Canvas")->FindDescendant("page_ranking");
    ASSERT_NE(page, nullptr);
    rc = page->GetComponentInChildren<RankingController>();
    ASSERT_NE(rc, nullptr);
  }
  // The flags follow the places, first to third, so a board of two players gives true, true,
  // false.
  std::vector<bool> PodiumShown() {
    return {rc->winners[0]->activeSelf(), rc->winners[1]->activeSelf(), rc->winners[2]->activeSelf()};
  }
  // The no-connection sign shown for a failed request that offers no retry.
  size_t NoConnectionSigns() { return Shown("No_Connection_Icon").size(); }
  std::string token;
  RankingController* rc = nullptr;
};

TEST_F(RankingPage, StoredBoardIsDrawnWhenTheServerCannotBeReached) {
  ASSERT_NO_FATAL_FAILURE(Open());
  const std::string me = DataManager::gameData->user.username;
  struct Case {
    const char* what;
    std::vector<UserModel> best, around;
    std::vector<bool> podium;
    bool jump;
  };
  // The podium flags follow the size of the best list, and the jump button needs a row for the
  // player.
  const std::vector<Case> cases = {
      {"two players, me around",
       {Entry("a", 1, 11), Entry("b", 2, 12)},
       {Entry(me, 40, 99)},
       {true, true, false},
       true},
      {"four players, me absent",
       {Entry("a", 1, 11), Entry("b", 2, 12), Entry("c", 3, 13), Entry("d", 4, 14)},
       {},
       {true, true, true},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Messages left from the previous case would spoil the check for exactly one sign.
    MessageController::ClearQueue();
    d.Advance(3.5);  // the sign of the previous case goes
    RankingModel stored;
    stored.best = c.best;
    stored.around_me = c.around;
    DataManager::gameData->RankingAll = stored;
    // Nothing is expected to answer at this local address, so the request fails and the stored
    // copy is used.
    Zekora::Web::WebService::BASE_URL = "http://127.0.0.1:9";
    // The type must be set before the request, since it decides which stored board is the
    // fallback: RankingAll here, RankingWeekly further down.
    rc->SetRankingType(RankingController::kAllTime);
    rc->GetRankingList();
    ASSERT_TRUE(Settled());
    d.Advance(1);
    EXPECT_EQ(PodiumShown(), c.podium);
    EXPECT_EQ(engine::TestDriver::TextOf(rc->winners[1]->Child(1)), "b");
    EXPECT_EQ(rc->MoveItemBtn->node()->activeSelf(), c.jump);
    if (c.jump) {
      // The rows are a at 0, b at 1, the separator at 2 and the player at 3. The label shows the
      // rank, 40, and not this index.
      EXPECT_EQ(RankingController::userRankIndex, 3);
      EXPECT_EQ(engine::TestDriver::TextOf(rc->MoveItemBtn->node()->FindChild("label")),
                "برو به رتبه شما: 40");
    }
    EXPECT_EQ(NoConnectionSigns(), 1u);
  }
  // Nothing stored for the weekly board: the page keeps what it shows and still says why.
  d.Advance(3.5);
  DataManager::gameData->RankingWeekly = RankingModel{};
  rc->SetRankingType(RankingController::kWeekly);
  rc->GetRankingList();
  ASSERT_TRUE(Settled());
  d.Advance(1);
  // These three places are still those of the four-player board, because an empty stored model is
  // not drawn over it.
  EXPECT_EQ(PodiumShown(), (std::vector<bool>{true, true, true}));
  EXPECT_EQ(NoConnectionSigns(), 1u);
}

TEST_F(RankingPage, WeeklyBoardCountsDownAndShowsItsPrizeTable) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_TRUE(d.Tap(rc->rankingBtnWeekly->node())) << d.lastError();
  ASSERT_TRUE(Settled());
  d.Advance(1.2);
  Shot("ranking_weekly");
  ASSERT_FALSE(DataManager::gameData->RankingWeekly.date_of_weekend.empty());
  EXPECT_TRUE(rc->weeklyParts->activeSelf());
  // The player is on the board and the stored copy was saved.
  EXPECT_NE(RankingController::userRankIndex, -1);
  // Loading into a separate object proves that the board was written to storage and not only held
  // in memory.
  Zekora::Models::GameData saved;
  std::string error;
  ASSERT_TRUE(Zekora::Models::GameData::Load(saved, error)) << error;
  EXPECT_EQ(saved.RankingWeekly.date_of_weekend, DataManager::gameData->RankingWeekly.date_of_weekend);
  // The count-down reads the time left to the week's end.
  Zekora::Serial::DateTime end;
  ASSERT_TRUE(RankingController::ParseWeekEnd(saved.RankingWeekly.date_of_weekend, end));
  const std::int64_t left =
      (end.ticks - Zekora::Serial::DateTime::UtcNow().ticks) / Zekora::Serial::DateTime::kTicksPerSecond;
  // With 104400 seconds left this gives 104400/86400 = 1 day and 104400/3600%24 = 5 hours. Minutes
  // and seconds are not compared, as they can change between drawing and reading.
  EXPECT_EQ(rc->TimerTexts[3]->text(), std::to_string(left / 86400));
  EXPECT_EQ(rc->TimerTexts[2]->text(), std::to_string(left / 3600 % 24));

  const auto& rewards = DataManager::gameData->RankingWeekly.rewards;
  ASSERT_GE(rewards.size(), 2u);
  // The second opening shows that the rows are not added to those of the first.
  for (int opening = 0; opening < 2; ++opening) {
    rc->renderRewards();
    d.Advance(1);
    std::vector<Node*> rows = Shown("rewardRow");
    ASSERT_EQ(rows.size(), rewards.size()) << "opening " << opening;
    EXPECT_EQ(engine::TestDriver::TextOf(rows[1]->FindChild("title")), "نفر دوم");
    EXPECT_TRUE(rows[0]->FindChild("highlight")->activeSelf());
    EXPECT_FALSE(rows[1]->FindChild("highlight")->activeSelf());
    // The coin part is hidden when a prize has no coins.
    EXPECT_EQ(rows[0]->FindDescendant("coin")->activeSelf(), rewards[0].coin != 0);
    Shot("ranking_prizes");
    ASSERT_TRUE(d.Tap(rc->rewardDialog->node()->FindDescendant("btn_close"))) << d.lastError();
    d.Advance(1);
  }
}

TEST_F(RankingPage, WeeklyBoardWithoutAnEndDateTurnsToTheAllTimeBoard) {
  ASSERT_NO_FATAL_FAILURE(Open());
  // The model has no date_of_weekend, which is what makes the weekly board give way.
  RankingModel noLeague;
  noLeague.best = {Entry("a", 1, 11)};
  rc->SetRankingType(RankingController::kWeekly);
  rc->initializeRanking(noLeague);
  // The type has changed by the time initializeRanking() returns, before the all-time answer
  // arrives.
  EXPECT_EQ(rc->rankingType, RankingController::kAllTime);
  ASSERT_TRUE(Settled());
  d.Advance(0.5);
  EXPECT_FALSE(rc->weeklyParts->activeSelf());
  // The all-time board came from the server and was kept.
  EXPECT_FALSE(DataManager::gameData->RankingAll.best.empty() &&
               DataManager::gameData->RankingAll.around_me.empty());
}

TEST_F(RankingPage, TappingAPlayerOpensTheirPage) {
  ASSERT_NO_FATAL_FAILURE(Open());
  std::vector<std::pair<int, std::string>> opened;
  // The recorder keeps id and origin in tap order, so the test can tell a podium tap from a list
  // tap.
  HomeController::openProfileDialog = [&opened](int id, const std::string& from) {
    opened.emplace_back(id, from);
  };
  RankingModel board;
  board.best = {Entry("a", 1, 11), Entry("b", 2, 12)};
  rc->SetRankingType(RankingController::kAllTime);
  rc->initializeRanking(board);
  d.Advance(0.5);
  Shot("ranking_podium");
  ASSERT_TRUE(d.Tap(rc->winners[1])) << d.lastError();
  std::vector<Node*> rows = Shown("userRow");
  // Players on the podium also have rows in the list, so row 0 is the first-placed player with id
  // 11.
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_TRUE(d.Tap(rows[0])) << d.lastError();
  // The static handler must not outlive the local vector it refers to.
  HomeController::openProfileDialog = nullptr;
  EXPECT_EQ(opened, (std::vector<std::pair<int, std::string>>{{12, "FromTopPlayersInRankingPage"},
                                                              {11, "FromRankingList"}}));
}

}  // namespace
}  // namespace social_test
