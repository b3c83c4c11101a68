// The ranking list's rows, the count-down and the texts of the boards, on small boards.
#include <gtest/gtest.h>

#include "client/core/store/DataManager.h"
#include "client/social/ranking/RankingController.h"

namespace social_test {
namespace {

using namespace Zekora::Controllers;
using Project::Common::Controllers::DataManager;
using Zekora::Models::RankingModel;
using Zekora::Models::UserModel;

// Checks how RankingScroller turns a board into rows, and how RankingController forms its texts
// and reads the week's end, without a server or a screen. LoadData() joins the best list and the
// players around the user into one row list and records the user's place in static fields of
// RankingController. The row tests therefore need a signed-in name in DataManager::gameData before
// they load a board. The text tests call static functions and need no set-up.
UserModel Entry(const std::string& name, int rank, float score = 0) {
  UserModel u;
  u.username = name;
  u.rank = rank;
  u.score = score;
  u.userId = rank * 10;
  return u;
}

class RankingRows : public ::testing::Test {
 protected:
  // LoadData() looks for this name among the players, and the cases below show that letter case
  // does not matter.
  void SetUp() override {
    DataManager::gameData = Zekora::Models::GameData{};
    DataManager::gameData->user.username = "Sara";
  }
  void TearDown() override { DataManager::gameData.reset(); }
  RankingScroller scroller;
  engine::RecyclingList list;  // not on screen: the sizes only
};

TEST_F(RankingRows, FindsThePlayerAndPlacesTheSeparator) {
  struct Case {
    const char* what;
    std::vector<UserModel> best, around;
    size_t rows;
    int index, rank;
    std::vector<bool> header;  // which rows are the separator
  };
  // A filled around list adds one separator, so 3 best and 2 around give 3+1+2 = 6 rows. The user
  // is second in the around list, at index 3+1+1 = 5.
  const std::vector<Case> cases = {
      {"empty board", {}, {}, 0, -1, -1, {}},
      {"fewer than three, player absent", {Entry("a", 1), Entry("b", 2)}, {}, 2, -1, -1, {false, false}},
      {"player in the best only, other letter case",
       {Entry("a", 1), Entry("SARA", 2)},
       {},
       2,
       1,
       2,
       {false, false}},
      {"player in both lists: the row around the player wins",
       {Entry("sara", 1), Entry("b", 2), Entry("c", 3)},
       {Entry("b", 2), Entry("Sara", 1)},
       6,
       5,
       1,
       {false, false, false, true, false, false}},
      {"player only around: after k best rows and the separator",
       {Entry("a", 1)},
       {Entry("Sara", 40), Entry("z", 41)},
       4,
       2,
       40,
       {false, true, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A stale index must not survive: LoadData() has to set it to -1 when the player is absent.
    RankingController::userRankIndex = 7;  // left from an earlier board
    RankingController::userRank = -1;
    RankingModel m;
    m.best = c.best;
    m.around_me = c.around;
    scroller.LoadData(m);
    ASSERT_EQ(scroller.rows.size(), c.rows);
    EXPECT_EQ(RankingController::userRankIndex, c.index);
    // The rank is compared only when the player was found; for other boards the index alone is the
    // signal.
    if (c.index != -1) {
      EXPECT_EQ(RankingController::userRank, c.rank);
    }
    for (size_t i = 0; i < c.rows; ++i) {
      // The cast gives null for a player's row, so it tells the two row types apart. The separator
      // is also lower, 106 against 130.
      const bool isHeader = dynamic_cast<HeaderData*>(scroller.rows[i].get()) != nullptr;
      EXPECT_EQ(isHeader, c.header[i]) << i;
      EXPECT_EQ(scroller.GetCellViewSize(list, static_cast<int>(i)), isHeader ? 106.f : 130.f);
    }
  }
}

TEST_F(RankingRows, ListScoresAreTruncatedAndHistoryScoresKeptWhole) {
  RankingModel m;
  // The value -0.5 separates truncation from rounding down: cutting toward zero gives 0, while a
  // floor would give -1.
  m.best = {Entry("a", 1, 1234.9f), Entry("b", 2, -0.5f)};
  scroller.LoadData(m);
  EXPECT_EQ(static_cast<UserData*>(scroller.rows[0].get())->Iq, 1234);
  EXPECT_EQ(static_cast<UserData*>(scroller.rows[1].get())->Iq, 0);
  EXPECT_EQ(RankingController::ScoreText(1234.9f), "با1234.9 امتیاز");
  EXPECT_EQ(RankingController::ScoreText(20.f), "با20 امتیاز");
}

TEST(RankingTexts, CountDownParts) {
  struct Case {
    std::int64_t seconds;
    std::array<std::string, 4> parts;  // seconds, minutes, hours, days
  };
  // For 3661 seconds the parts are 3661%60 = 1, 61%60 = 1 minute, 1 hour and 0 days.
  const Case cases[] = {
      {0, {"0", "0", "0", "0"}},
      {59, {"59", "0", "0", "0"}},
      {3600 + 61, {"1", "1", "1", "0"}},
      {86400 + 5 * 3600, {"0", "0", "5", "1"}},
      {6 * 86400 + 23 * 3600 + 59 * 60 + 59, {"59", "59", "23", "6"}},
  };
  for (const Case& c : cases) EXPECT_EQ(RankingController::TimerParts(c.seconds), c.parts) << c.seconds;
}

TEST(RankingTexts, WeekEndIsReadInItsOneFormAsUtc) {
  Zekora::Serial::DateTime t;
  ASSERT_TRUE(RankingController::ParseWeekEnd("2026-12-27T20:30", t));
  EXPECT_EQ(t, Zekora::Serial::DateTime::FromCivil(2026, 12, 27, 20, 30, 0));
  // 2028 is a leap year, so 29 February is accepted, while the same day in 2027 is refused below.
  ASSERT_TRUE(RankingController::ParseWeekEnd("2028-02-29T00:00", t));
  // These cover missing or extra parts, a wrong separator, a letter among digits, and days, months
  // or hours out of range, such as hour 24.
  for (const char* bad : {"", "2026-12-27", "2026-12-27T20:30:00", "2026-12-27 20:30", "2026-02-30T10:00",
                          "2027-02-29T10:00", "2026-13-01T10:00", "2026-12-27T24:00", "2026-1a-27T20:30"})
    EXPECT_FALSE(RankingController::ParseWeekEnd(bad, t)) << bad;
}

TEST(RankingTexts, PrizePlacesUseTheOrdinalWords) {
  // The argument counts from zero, so 0 is the first place. Words reach index 9, the tenth place;
  // index 10 falls back to the number 10+1 = 11.
  EXPECT_EQ(RankingController::PlaceTitle(0), "نفر اول");
  EXPECT_EQ(RankingController::PlaceTitle(9), "نفر دهم");
  EXPECT_EQ(RankingController::PlaceTitle(10), "نفر 11");
}

}  // namespace
}  // namespace social_test
