/*
 * Checks the client's helpers by running tables of inputs and expected results through them: text
 * and colour formatting, mini-game lookup, match status, analytics names, observable values and
 * remote configuration. The tables concentrate on the places where a result changes, such as the
 * two sides of a threshold or an empty input. The mini-game lookups, and the match status when no
 * player is given, read the shared DataManager::gameData. Tests that fill it therefore reset it at
 * the end, so that later tests start without a store.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "client/core/Observable.h"
#include "client/core/helpers/AnalyticsHelper.h"
#include "client/core/helpers/GameHelper.h"
#include "client/core/helpers/Helper.h"
#include "client/core/store/DataManager.h"
#include "client/core/store/GameData.h"

using Project::Common::Controllers::DataManager;
using Zekora::Helpers::AnalyticsHelper;
using Zekora::Helpers::GameHelper;
using Zekora::Helpers::Helper;
using namespace Zekora::Models;

// Digits are grouped in threes from the right and the sign does not count as a digit, so -999 gets
// no comma. INT64_MIN has no positive counterpart in 64 bits, so an implementation that simply
// negates its input would overflow on that row.
TEST(Helper, SeparatNumber) {
  const std::vector<std::pair<std::int64_t, const char*>> cases = {
      {0, "0"},
      {7, "7"},
      {999, "999"},
      {1000, "1,000"},
      {1234567, "1,234,567"},
      {100000, "100,000"},
      {-999, "-999"},
      {-1000, "-1,000"},
      {-1234567, "-1,234,567"},
      {INT64_MIN, "-9,223,372,036,854,775,808"},
  };
  for (const auto& [n, text] : cases) EXPECT_EQ(Helper::SeparatNumber(n), text) << n;
}

// The parts come in the order coin, xp, sundry, and a part that is zero or empty is left out. A
// negative coin is still shown, so the condition is "not zero" rather than "above zero". The xp
// and sundry parts bring their own leading space, even when nothing stands before them.
TEST(Helper, GetPrizeText) {
  auto reward = [](int coin, int xp, std::string sundry) {
    RewardModel r;
    r.coin = coin;
    r.xp = xp;
    r.sundry = std::move(sundry);
    return r;
  };
  const std::vector<std::pair<RewardModel, std::string>> cases = {
      {reward(50, 0, ""), "<sprite=0><color=orange>50"},
      {reward(0, 20, ""), " <sprite=3><color=blue>20"},
      {reward(0, 0, "مدال"), " <sprite=2><color=black>مدال"},
      {reward(-5, 3, "x"), "<sprite=0><color=orange>-5 <sprite=3><color=blue>3 <sprite=2><color=black>x"},
      {reward(0, 0, ""), ""},
  };
  for (const auto& [r, text] : cases) EXPECT_EQ(Helper::GetPrizeText(r), text);
}

// Accepts 3, 4, 6 or 8 hex digits in either case, with alpha last when present. In the short forms
// each digit is doubled: "FF00" reads as FF, FF, 00, 00, which is yellow with alpha 0. Another
// length, a character that is not hex or a leading # gives white.
TEST(Helper, ConvertStringToColor) {
  using C = Helper::Color;
  const std::vector<std::pair<const char*, C>> cases = {
      {"FF0000", C::FromBytes(255, 0, 0)},
      {"edc000", C::FromBytes(0xED, 0xC0, 0x00)},
      {"00FF0080", C::FromBytes(0, 255, 0, 0x80)},
      {"F00", C::FromBytes(255, 0, 0)},
      {"zz", C::White()},
      {"", C::White()},
      {"#FF0000", C::White()},
      {"FF00", C::FromBytes(255, 255, 0, 0)},
      {"12345", C::White()},
      {"GG0000", C::White()},
  };
  for (const auto& [text, color] : cases) EXPECT_EQ(Helper::ConvertStringToColor(text), color) << text;
}

TEST(Helper, ColorTablesAndRandomPicks) {
  EXPECT_EQ(Helper::colors[0], (Helper::Color{0.18f, 0.93f, 0.16f, 1}));
  EXPECT_EQ(Helper::colors[6], (Helper::Color{0.61f, 0.15f, 0.69f, 1}));
  EXPECT_EQ(Helper::nums[0], "اول");
  EXPECT_EQ(Helper::nums[9], "دهم");

  // The fixed seed makes a failing run repeatable.
  std::mt19937 random(7);
  std::set<int> firstPicks;
  for (int round = 0; round < 200; ++round) {
    for (int howMany : {0, 1, 3, 7}) {
      const auto picked = Helper::GetRandomColor(howMany, random);
      ASSERT_EQ(picked.size(), static_cast<std::size_t>(howMany));
      std::vector<int> indices;
      for (const auto& c : picked) {
        // A pick is traced back to its table index by equality, so two equal entries in the table
        // would be reported as a colour that came twice.
        auto it = std::find(Helper::colors.begin(), Helper::colors.end(), c);
        ASSERT_NE(it, Helper::colors.end());
        indices.push_back(static_cast<int>(it - Helper::colors.begin()));
      }
      // Sorting puts equal indices side by side, the only place adjacent_find looks for them.
      std::sort(indices.begin(), indices.end());
      EXPECT_EQ(std::adjacent_find(indices.begin(), indices.end()), indices.end()) << "a colour came twice";
      // Only single picks count here. Larger sets would hide a colour that can never be drawn on
      // its own.
      if (howMany == 1) firstPicks.insert(indices[0]);
    }
  }
  EXPECT_EQ(firstPicks.size(), 7u);  // every colour can come out
  // Asking for more colours than the table holds gives the whole table, not an error or a repeat.
  EXPECT_EQ(Helper::GetRandomColor(9, random).size(), 7u);
}

// The cases fit a rule applied word by word: each word needs a Persian character, and Latin
// letters or ASCII digits pass only when joined to one. So "abc" attached to a Persian word is
// accepted, but "abc" as a word of its own is refused. Words are separated by exactly one space,
// with none at either end, and punctuation is refused.
TEST(Helper, IsPersianText) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {"سلام", true},         {"سلام دنیا", true},
      {"بازی شماره ۳", true}, {"سلام123", true},
      {"abcسلام", true},      {"می‌روم", true},  // with a zero-width non-joiner
      {"سلام\n", true},                                 // the end anchor also sits before a final line feed
      {"hello", false},       {"", false},
      {"سلام!", false},       {"سلام؟", false},
      {"؟سلام", false},       {" سلام", false},
      {"سلام ", false},       {"سلام  دنیا", false},
      {"abc سلام", false},    {"سلام abc دنیا", false},
      {"hello سلام", false},  {"12", false},
  };
  for (const auto& [text, persian] : cases) EXPECT_EQ(Helper::isPersianText(text), persian) << text;
}

// Text without an underscore comes back untouched, which is why "WELCOME" keeps its capitals while
// "GO_TO" becomes "goTo". Otherwise everything is lowered except the first letter of each later
// part. Empty parts are dropped, so in "_x" the x counts as the first part and stays small.
TEST(Helper, UnderscoreToCamelCase) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"choose_mini_game", "chooseMiniGame"},
      {"GO_TO", "goTo"},
      {"welcome", "welcome"},
      {"WELCOME", "WELCOME"},
      {"", ""},
      {"go_to_ranking", "goToRanking"},
      {"a__b", "aB"},
      {"_x", "x"},
      {"is_played_any_game", "isPlayedAnyGame"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(Helper::underscoreToCamelCase(in), out) << in;
}

// The expected value is the largest divisor not above the square root: for 18 that is 3, giving 3
// columns and 6 rows. When that divisor would be 1, as for 7 or 13, all the cells go in one row
// instead.
TEST(Helper, FindBestColumnSize) {
  const std::vector<std::pair<int, int>> cases = {{7, 7},  {2, 2},  {1, 1},  {0, 0},  {4, 2},
                                                  {6, 2},  {8, 2},  {9, 3},  {12, 3}, {16, 4},
                                                  {18, 3}, {36, 6}, {24, 4}, {13, 13}};
  for (const auto& [cells, columns] : cases) EXPECT_EQ(Helper::FindBestColumnSize(cells), columns) << cells;
}

// Fills the shared store with four mini-games whose ids differ from their list positions, so that
// mixing up the two would show.
class Catalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    GameData d;
    auto add = [&](int id, int brain, int type) {
      MiniGameTypeModel m;
      m.id = id;
      m.brainType = brain;
      m.miniGameType = type;
      d.miniGameTypes.push_back(m);
    };
    add(1, 2, 3);
    add(5, 1, 1);
    add(7, 2, 3);  // same pair as the first
    add(9, 4, 4);
    DataManager::gameData = std::move(d);
  }
  void TearDown() override { DataManager::gameData.reset(); }
  // Turns "not found" into 0, which works because no entry has the id 0.
  static int IdOf(const MiniGameTypeModel* m) { return m ? m->id : 0; }
};

TEST_F(Catalogue, LookupsWalkTheListInOrder) {
  // In the arguments -1 means "not given". An entry matches by its id or by the complete brain and
  // type pair, and the walk stops at the first entry that matches either way.
  struct Case {
    int id, brain, type, expected;
  };
  const std::vector<Case> cases = {
      {-1, 2, 3, 1},   // pair only: the first of two matches
      {5, -1, -1, 5},  // id only
      {9, 2, 3, 1},    // both given: whichever matches first in list order
      {7, 1, 1, 5},    // entry 5 matches by pair before entry 7 by id
      {-1, 2, -1, 0},  // half a pair is no pair
      {42, -1, -1, 0}, {-1, -1, -1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IdOf(GameData::getMiniGameTypeInfo(c.id, c.brain, c.type)), c.expected)
        << c.id << " " << c.brain << " " << c.type;

  EXPECT_EQ(IdOf(Helper::FindMiniGameByID(7)), 7);
  EXPECT_EQ(IdOf(Helper::FindMiniGameByID(8)), 0);
  EXPECT_EQ(IdOf(Helper::FindMiniGameByBrainAndMiniGameType(2, 3)), 1);
  // Brain type 4 and game type 1 both occur, but in different entries, so the pair matches
  // nothing.
  EXPECT_EQ(IdOf(Helper::FindMiniGameByBrainAndMiniGameType(4, 1)), 0);
  // The lookup hands out the stored entry itself, so callers can change it in place.
  GameData::getMiniGameTypeInfo(9, -1, -1)->isUnlocked = true;
  // Index 3 is the entry with id 9, the last one added.
  EXPECT_TRUE(DataManager::gameData->miniGameTypes[3].isUnlocked);

  // With no store the lookups must return null instead of failing. The reset also ends the life of
  // the entries, so a pointer obtained earlier must not be used after it.
  DataManager::gameData.reset();
  EXPECT_EQ(GameData::getMiniGameTypeInfo(5, -1, -1), nullptr);
  EXPECT_EQ(Helper::FindMiniGameByID(5), nullptr);
}

TEST(GameHelper, StatusAsTheSignedInPlayerSeesIt) {
  struct Case {
    const char* name;
    const char* player;
    // `turn` is false while the first player is to move and true for the second. In a match
    // finished by time, the player whose turn it is has lost.
    bool friendly, finished, byTime, turn;
    // The scores decide only when time did not: the first player loses by time at 3 to 0.
    // `currentSet` matters for an unfinished friendly match, which waits for acceptance only in
    // set 1 with `turn` false.
    int currentSet, firstScore, secondScore;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"friendly, first set, nobody accepted yet", "ali", true, false, false, false, 1, 0, 0,
       "waiting_for_acceptance"},
      {"friendly, first set, rival's turn", "ali", true, false, false, true, 1, 0, 0, "not_finished"},
      {"friendly, later set", "ali", true, false, false, false, 2, 0, 0, "not_finished"},
      {"running match", "ali", false, false, false, false, 3, 1, 1, "not_finished"},
      {"first player let the time run out", "ali", false, true, true, false, 2, 3, 0, "rival_win_by_time"},
      {"rival (second) let the time run out", "ali", false, true, true, true, 2, 0, 3, "user_win_by_time"},
      {"second player let the time run out", "sara", false, true, true, true, 2, 0, 3, "rival_win_by_time"},
      {"first player won on score", "ali", false, true, false, false, 4, 3, 1, "user_win_by_score"},
      {"second player lost on score", "sara", false, true, false, false, 4, 3, 1, "rival_win_by_score"},
      {"second player won on score", "SARA", false, true, false, true, 4, 1, 3, "user_win_by_score"},
      {"draw for the first player", "ali", false, true, false, false, 4, 2, 2, "draws"},
      {"draw for the second player", "sara", false, true, false, false, 4, 2, 2, "draws"},
      {"a player who is in neither seat", "reza", false, true, false, false, 4, 3, 1, "draws"},
      {"finished friendly match past its first set", "ali", true, true, false, false, 4, 0, 2,
       "rival_win_by_score"},
  };
  for (const Case& c : cases) {
    GameModel g;
    // Spelled with a capital while the cases say "ali", and one case says "SARA", so seats must be
    // matched without regard to case. A player who matches neither seat gets "draws", even at 3 to
    // 1.
    g.firstPlayer = "Ali";
    g.secondPlayer = "sara";
    g.isFriendly = c.friendly;
    g.isFinished = c.finished;
    g.finishedByTime = c.byTime;
    g.turn = c.turn;
    g.currentSet = c.currentSet;
    g.firstPlayerScore = c.firstScore;
    g.secondPlayerScore = c.secondScore;
    UserModel me;
    me.username = c.player;
    EXPECT_EQ(GameHelper::GetGameStatus(g, me), c.expected) << c.name;
  }

  // Without an argument the player is the signed-in user of the store.
  GameData d;
  d.user.username = "ali";
  DataManager::gameData = std::move(d);
  GameModel g;
  g.firstPlayer = "ali";
  g.secondPlayer = "sara";
  g.isFinished = true;
  // The second score keeps its default, which must be below 2 for the win expected here.
  g.firstPlayerScore = 2;
  EXPECT_EQ(GameHelper::GetGameStatus(g), "user_win_by_score");
  DataManager::gameData.reset();
}

TEST(UserModel, IsSameUserIgnoresCaseAndMissingNames) {
  UserModel u;
  u.username = "Sara_1";
  EXPECT_TRUE(u.IsSameUser("sara_1"));
  EXPECT_TRUE(u.IsSameUser("SARA_1"));
  EXPECT_FALSE(u.IsSameUser("sara"));
  EXPECT_FALSE(u.IsSameUser(""));
  // Two missing names are not the same user, so a player without a name does not match an empty
  // seat.
  UserModel nobody;
  EXPECT_FALSE(nobody.IsSameUser(""));
  EXPECT_FALSE(nobody.IsSameUser("x"));
}

// Each limit belongs to the upper group. Games played change group at 5 and 20, days at 3 and 8,
// and the score at 10, 20, 50 and 100. For example, 19.9 is still "Normal" and 20 is "Adroit",
// while a negative score falls into the lowest group.
TEST(AnalyticsHelper, CustomDimensions) {
  struct Case {
    int played, days;
    float score;
    const char *d1, *d2, *d3;
  };
  const std::vector<Case> cases = {
      {4, 3, 75, "Lazy", "StableUser", "Clever"},    {5, 2, 100, "Active", "NewUser", "Witted"},
      {19, 7, 50, "Active", "StableUser", "Clever"}, {20, 8, 10, "Addicted", "ConstantUser", "Normal"},
      {0, 0, 9.99f, "Lazy", "NewUser", "Stupid"},    {100, 30, 19.9f, "Addicted", "ConstantUser", "Normal"},
      {1, 1, 20, "Lazy", "NewUser", "Adroit"},       {1, 1, 49.9f, "Lazy", "NewUser", "Adroit"},
      {1, 1, 99.9f, "Lazy", "NewUser", "Clever"},    {1, 1, -3, "Lazy", "NewUser", "Stupid"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AnalyticsHelper::Dimension1(c.played), c.d1) << c.played;
    EXPECT_EQ(AnalyticsHelper::Dimension2(c.days), c.d2) << c.days;
    EXPECT_EQ(AnalyticsHelper::Dimension3(c.score), c.d3) << c.score;
  }
}

// The ids are compared letter by letter because a changed spelling is a different event. Tutorial
// steps go through the camel-case conversion first, so "go_to_ranking" ends as "goToRanking". The
// parts are joined with colons, except that the two Item ids append their number directly.
TEST(AnalyticsHelper, EventIdsBuiltAtRunTime) {
  namespace E = Zekora::Helpers::AnalyticsEvents;
  const std::vector<std::pair<std::string, const char*>> cases = {
      {E::GuiClick(E::PageMenuExerciseGame), "GuiClick:MenuExerciseGame"},
      {E::GuiClickUserAvatar("FromMainPage"), "GuiClick:UserAvatar:FromMainPage"},
      {E::GuiClickRestartMiniGame("spider"), "GuiClick:RestartMiniGame:spider"},
      {E::Tutorial("go_to_ranking"), "Tutorial:goToRanking"},
      {E::Tutorial2("welcome"), "Tutorial2:welcome"},
      {E::GameSettingsMusic(false), "GameSettings:Music:Off"},
      {E::AvatarSelectItem("eye", 12), "Avatar:SelectItem:eye:12"},
      {E::AvatarByeItemNotEnoughCoin("7"), "Avatar:ByeItem:NotEnoughCoin:7"},
      {E::GameStart(true), "GameStart:WithBot"},
      {E::SetReaction("smile"), "SetReaction:smile"},
      {E::MiniGameScore(E::ModeCompetition, "spider", "hard"), "MiniGame:Competition:Score:spider:hard"},
      {E::MiniGameTime(E::ModeExercise, "trash", "easy"), "MiniGame:Exercise:Time:trash:easy"},
      {E::MiniGameQuestionCount(E::ModeCompetition, "pairs", "normal"),
       "MiniGame:Competition:QuestionCount:pairs:normal"},
      {E::NumbersOfPlayedSets(12), "NumbersOfPlayedSets:12"},
      {E::GameResult(true, E::ResultLoseByTime), "GameResult:FriendlyGame:LoseByTime"},
      {E::GameResult(false, E::ResultDraw), "GameResult:RandomGame:Draw"},
      {E::GameResultVsBots(E::ResultWinByScore), "GameResultVsBots:WinByScore"},
      {E::FirstGameResult(E::ResultWinByTime), "FirstGameResult:WinByTime"},
      {E::FirstGameTimes(3), "FirstGameTimes:3"},
      {E::GameFinish(5), "GameFinish:5"},
      {E::StoreAcceleratorPurchased("x2"), "Store:Accelerator:Purchased:x2"},
      {E::StoreAcceleratorNotEnoughCoin("x2"), "Store:Accelerator:NotEnoughCoin:x2"},
      {E::ItemLevelUpToLevel(5), "LevelUpToLevel5"},
      {E::ItemEventRewardsRank(3), "EventRewardsRank3"},
      {E::GameInitializingFailed("500", "Internal", "sara"),
       "Game Initializing failed: 500 Internal user: sara"},
  };
  for (const auto& [id, expected] : cases) EXPECT_EQ(id, expected);
  // Whole numbers must come out without a decimal point, and a fraction without trailing zeros.
  EXPECT_EQ(AnalyticsHelper::ValueText(1), "1");
  EXPECT_EQ(AnalyticsHelper::ValueText(-20), "-20");
  EXPECT_EQ(AnalyticsHelper::ValueText(0.25f), "0.25");
}

TEST(Observable, NotifiesEveryListenerOnEverySet) {
  Observable<std::string> status = std::string("notStarted");
  std::vector<std::string> heard;
  // Listeners run in the order they were added, after the new value is stored. The holder
  // therefore already shows "disconnected" in the first call, and the previous value is available
  // only through the `old` argument.
  status.OnChanged.push_back(
      [&](Observable<std::string>& holder, const std::string& old, const std::string& now) {
        heard.push_back(old + ">" + now + "@" + holder.value);
      });
  status.OnChanged.push_back(
      [&](auto&, const std::string&, const std::string& now) { heard.push_back("2:" + now); });
  status.Value("disconnected");
  status.Value("disconnected");  // same value: still told
  EXPECT_EQ(heard, (std::vector<std::string>{"notStarted>disconnected@disconnected", "2:disconnected",
                                             "disconnected>disconnected@disconnected", "2:disconnected"}));
  EXPECT_EQ(static_cast<std::string>(status), "disconnected");
  EXPECT_EQ(status.ToString(), "disconnected");

  // Equality looks at the held values, not at object identity. The hash must follow the same rule,
  // or equal observables would land in different buckets of a hash table.
  Observable<int> a = 3, b = 3, c = 4;
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == c);
  EXPECT_EQ(std::hash<Observable<int>>{}(a), std::hash<int>{}(3));
  EXPECT_EQ(a.ToString(), "3");
  Observable<int> empty;
  EXPECT_EQ(empty.value, 0);
}

TEST(RemoteConfigModel, ReadsTheNineRemoteKeysWithTheirDefaults) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> remote;
    // A function rather than a table of values, because the fields differ in type and some cases
    // look at only one or two of them.
    std::function<void(const RemoteConfigModel&)> check;
  };
  const std::vector<Case> cases = {
      {"nothing delivered: the built-in defaults",
       {},
       [](const RemoteConfigModel& m) {
         EXPECT_EQ(m.startCoin, 1000);
         EXPECT_EQ(m.miniGamesOrder, "no_order");
         EXPECT_EQ(m.miniGamesTutorial, "with_text");
         EXPECT_EQ(m.freezeTime, "a");
         EXPECT_EQ(m.productItems, "a");
         EXPECT_EQ(m.botMethod, "new");
         EXPECT_EQ(m.tutorialType, "new");
         EXPECT_FALSE(m.ageClassify);
         EXPECT_EQ(m.scoringMethod, 0);
       }},
      {"every key delivered",
       {{"start_coin", "250"},
        {"games_order", "by_level"},
        {"game_tutoril", "video"},
        {"freeze_time", "b"},
        {"product_item", "c"},
        {"bot_method", "old"},
        {"tutorial_typ", "old"},
        {"age_classify", "true"},
        {"scoring_type", "2"}},
       [](const RemoteConfigModel& m) {
         EXPECT_EQ(m.startCoin, 250);
         EXPECT_EQ(m.miniGamesOrder, "by_level");
         EXPECT_EQ(m.miniGamesTutorial, "video");
         EXPECT_EQ(m.freezeTime, "b");
         EXPECT_EQ(m.productItems, "c");
         EXPECT_EQ(m.botMethod, "old");
         EXPECT_EQ(m.tutorialType, "old");
         EXPECT_TRUE(m.ageClassify);
         EXPECT_EQ(m.scoringMethod, 2);
       }},
      {"age_classify is true only for the exact text",
       {{"age_classify", "True"}},
       [](const RemoteConfigModel& m) { EXPECT_FALSE(m.ageClassify); }},
      {"numbers that are not numbers keep the default",
       {{"start_coin", "lots"}, {"scoring_type", "1.5"}},
       [](const RemoteConfigModel& m) {
         // "1.5" must be refused as a whole; reading the leading 1 and ignoring the rest would
         // give 1 instead of the default 0.
         EXPECT_EQ(m.startCoin, 1000);
         EXPECT_EQ(m.scoringMethod, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Collects the requested keys in order. Each of the nine must be asked for exactly once, even
    // when nothing is delivered, and in the exact spelling the remote side uses, such as
    // "game_tutoril".
    std::vector<std::string> asked;
    const RemoteConfigModel m =
        RemoteConfigModel::FromRemote([&](std::string_view key, std::string_view fallback) {
          asked.emplace_back(key);
          auto it = c.remote.find(std::string(key));
          // An undelivered key returns the fallback that the model passed in, so in the first case
          // the defaults make the round trip as text.
          return it == c.remote.end() ? std::string(fallback) : it->second;
        });
    EXPECT_EQ(asked, (std::vector<std::string>{"start_coin", "games_order", "game_tutoril", "freeze_time",
                                               "product_item", "bot_method", "tutorial_typ", "age_classify",
                                               "scoring_type"}));
    c.check(m);
  }
  RemoteConfigModel m;
  // Properties go by the field's name, not by the remote key: "tutorialType" here, "tutorial_typ"
  // there.
  EXPECT_TRUE(m.SetProperty("tutorialType", "old"));
  EXPECT_EQ(m.GetProperty("tutorialType"), "old");
  EXPECT_EQ(m.GetProperty("ageClassify"), "false");
  EXPECT_EQ(m.GetProperty("startCoin"), "1000");
  EXPECT_FALSE(m.SetProperty("noSuchThing", "1"));
  // Text that does not parse as a number is reported with false, like an unknown name.
  EXPECT_FALSE(m.SetProperty("startCoin", "x"));
  // An unknown name reads as empty text, so GetProperty alone cannot tell it from a field that is
  // empty.
  EXPECT_EQ(m.GetProperty("noSuchThing"), "");
}
