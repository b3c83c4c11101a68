// The rank badge and the medal levels of the personal page.
#include <gtest/gtest.h>

#include "client/social/profile/PersonalPageController.h"

namespace social_test {
namespace {

using Zekora::Controllers::MedalController;
using Zekora::Controllers::PersonalPageController;

TEST(RankBadge, PictureByRankAndPlainBoxAboveAThousand) {
  PersonalPageController page;
  struct Case {
    int rank;
    bool medal;
    std::string picture;
    bool grey;
  };
  const Case cases[] = {
      {1, true, page.goldMedal, true},     {2, true, page.silverMedal, true},
      {3, true, page.bronzMedal, false},   {4, true, page.woodMedal, false},
      {1000, true, page.woodMedal, false}, {1001, false, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rank);
    const auto badge = page.RankBadge(c.rank);
    EXPECT_EQ(badge.medal, c.medal);
    EXPECT_EQ(badge.picture, c.picture);
    EXPECT_EQ(badge.greyNumber, c.grey);
  }
}

TEST(MedalLevels, LastPictureCarriesTheLevelsBeyondIt) {
  struct Case {
    int game, total, pictures;
    int index, badge;
  };
  const Case cases[] = {
      {7, 5, 3, 2, 2},   // beyond the last level: its picture and the rest as a number
      {7, 3, 3, 2, 0},   // exactly the last level: no number
      {7, 1, 3, 0, 0},   //
      {7, 0, 3, 0, 0},   // no level yet: the first picture, no number
      {0, 0, 3, -1, 0},  // a picture medal counts from its second copy
      {0, 1, 3, -1, 0},  //
      {0, 4, 3, -1, 3},  //
  };
  for (const Case& c : cases) {
    Zekora::Models::MedalModel m;
    m.game = c.game;
    m.total = c.total;
    EXPECT_EQ(MedalController::LevelAndBadge(m, c.pictures), std::make_pair(c.index, c.badge))
        << "game " << c.game << " total " << c.total;
  }
  EXPECT_EQ(MedalController::TooltipText("عنکبوت", 5), "اول شدن در چالش عنکبوت   <color=blue> سطح 5</color>");
}

}  // namespace
}  // namespace social_test
