/*
 * Checks the saved game state as an XML document and as a file on disk. The StoreFile tests stay
 * mostly in memory: text goes through GameData::LoadFromText, members are compared, and ToXmlText
 * writes the state back. The StoreDisk tests go through DataManager, whose gameData is shared by
 * the whole process, and compare that state with what GameData::Load reads from the data folder.
 * The last tests fix the text forms of numbers, times and local days that the document depends on.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "StoreTestSupport.h"
#include "client/core/serial/Numbers.h"
#include "client/core/store/AtomicFile.h"
#include "client/core/store/DataManager.h"
#include "client/core/store/GameData.h"

using Project::Common::Controllers::DataManager;
using Zekora::Models::GameData;
using Zekora::Serial::DateTime;
using namespace store_test;

namespace {

// Reports a failed load without stopping the test, since ASSERT cannot be used in a function that
// returns a value. The caller then gets the state as the failed load left it.
GameData LoadOrFail(const std::string& text) {
  GameData data;
  std::string error;
  EXPECT_TRUE(GameData::LoadFromText(text, data, error)) << error;
  return data;
}

// The declaration and the opening root tag with its namespaces, left open on purpose. Doc adds the
// body and the closing tag, so a test spells out just the elements it cares about.
const char* kHead =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<GameData xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">";

std::string Doc(const std::string& body) {
  return std::string(kHead) + body + "</GameData>";
}

}  // namespace

// The fixture was written by hand by the file rules, not by our writer.
TEST(StoreFile, HandWrittenFileLoadsEveryValue) {
  // The same text serves twice: it is loaded and checked member by member, then compared with what
  // the writer produces from the loaded state.
  const std::string fixture = FixtureText();
  GameData d = LoadOrFail(fixture);

  EXPECT_TRUE(d.information.welcomeTutorial);
  EXPECT_FALSE(d.information.goToCompetition);
  EXPECT_EQ(d.information.inviteCount, 7);
  EXPECT_TRUE(d.information.reaction);
  EXPECT_EQ(d.localData.lastLoginDate, "1402/10/06");
  EXPECT_FALSE(d.localData.isMusicOn);
  // The last number counts ticks of 100 nanoseconds, so 1234567 stands for .1234567 of a second.
  // The final true marks the time as UTC.
  EXPECT_EQ(d.localData.nextTimeToSeeVideoAd, DateTime::FromCivil(2024, 3, 5, 7, 8, 9, 1234567, true));
  EXPECT_EQ(d.localData.notFinishedSets, (std::vector<int>{102, -103}));
  EXPECT_TRUE(d.localData.withoutRivalGames.empty());
  EXPECT_EQ(d.user.username, "Sara_1");
  EXPECT_EQ(d.user.color, "FF8800");
  ASSERT_TRUE(d.user.AvatarItems.has_value());
  EXPECT_EQ(d.user.AvatarItems->Brain, 3);
  EXPECT_FALSE(d.user.AvatarItems->Eye.has_value());
  EXPECT_EQ(d.user.AvatarItems->Glass, 0);  // a value of 0, not "no value"
  EXPECT_FALSE(d.user.AvatarItems->Mustache.has_value());
  EXPECT_EQ(d.user.AvatarItems->MmouthColor, "00FF00");
  EXPECT_FLOAT_EQ(d.user.score, 75.5f);
  // Guards the dereferences below, because both the reward and its medal may be absent.
  ASSERT_TRUE(d.user.reward && d.user.reward->medal);
  EXPECT_EQ(d.user.reward->medal->extraData, "{\"a\":1}");
  EXPECT_EQ(d.user.reward->sundry, "یک مدال");
  ASSERT_TRUE(d.challenge.has_value());
  EXPECT_EQ(d.challenge->help, "قوانین <b>چالش</b> & جایزه");
  EXPECT_FALSE(d.challenge->currentScore.has_value());
  EXPECT_FLOAT_EQ(d.challenge->rewards.at(0).score, -3.5f);
  EXPECT_EQ(d.remoteConfigs.startCoin, 750);
  EXPECT_TRUE(d.remoteConfigs.ageClassify);
  ASSERT_EQ(d.GameList.size(), 2u);
  ASSERT_EQ(d.GameList[0].size(), 1u);
  EXPECT_TRUE(d.GameList[1].empty());
  const auto& set = d.GameList[0][0].sets.at(0);
  // Compared exactly and not with EXPECT_FLOAT_EQ: the parsed value has to be the very float that
  // the literal 1e20f gives.
  EXPECT_EQ(set.secondPlayerTime, 1e20f);
  EXPECT_EQ(set.reaction->secondPlayer, "angry");
  EXPECT_EQ(set.miniGamesTypes.at(0).name, "memory");
  EXPECT_FALSE(d.GameList[0][0].firstPlayerAvatar->Glass.has_value());
  EXPECT_FALSE(d.GameList[0][0].secondPlayerAvatar.has_value());
  ASSERT_EQ(d.EventHistory.size(), 2u);
  // The UTC mark belongs to the value and differs between the two entries. Losing it would change
  // how the time is written back, as the ToIso checks in NumberForms show.
  EXPECT_TRUE(d.EventHistory[0].date.utc);
  EXPECT_FALSE(d.EventHistory[1].date.utc);
  EXPECT_EQ(d.EventHistory[0].users.at(0).color, "");  // written empty, so not the default
  EXPECT_EQ(d.Products.at(0).products.at(0).itemsObjects->accAmount, 1.5f);
  EXPECT_EQ(d.config.bannerLink, "http://example.com/?a=1&b=2");
  EXPECT_EQ(d.config.costOfChangingMiniGameSuggestion, (std::vector<int>{15, 30}));
  EXPECT_EQ(d.config.prizeOfSetInviter->sundry, "هدیه");
  EXPECT_EQ(d.RankingWeekly.rewards.at(0).sundry, "Line one\nline two");
  ASSERT_EQ(d.miniGameTypes.size(), 2u);
  EXPECT_FLOAT_EQ(d.miniGameTypes[0].wrongDelay, 0.1f);
  EXPECT_EQ(d.gameRules.at(1), "<color=red>قانون دوم</color>");
  EXPECT_EQ(d.savedMiniGameAverage.at(0).miniGameAverages.at(0).average_time, 2.5f);
  EXPECT_EQ(d.friendlyGames, (std::vector<int>{501, INT_MAX}));
  ASSERT_EQ(d.AvatarObj.size(), 2u);
  EXPECT_EQ(d.AvatarObj[0].size(), 2u);
  EXPECT_EQ(d.AvatarObj[1].at(0).Part, "eye");

  // Writing it again gives the same elements, values and order: nothing was lost on the way.
  EXPECT_EQ(DocumentDifference(fixture, d.ToXmlText()), "");
}

TEST(StoreFile, FreshStateHasTheDefaultsAndKeepsThemThroughAFile) {
  // The video ad time defaults to the current time, which no test can know beforehand. Reading the
  // clock on both sides of the constructor gives a range it must fall into.
  const DateTime before = DateTime::UtcNow();
  GameData fresh;
  const DateTime after = DateTime::UtcNow();
  EXPECT_EQ(fresh.remoteConfigs.startCoin, 1000);
  EXPECT_EQ(fresh.remoteConfigs.miniGamesOrder, "no_order");
  EXPECT_EQ(fresh.remoteConfigs.miniGamesTutorial, "with_text");
  EXPECT_EQ(fresh.remoteConfigs.tutorialType, "new");
  EXPECT_FALSE(fresh.remoteConfigs.ageClassify);
  EXPECT_TRUE(fresh.localData.isMusicOn);
  EXPECT_TRUE(fresh.localData.readFromAnalytics);
  EXPECT_EQ(fresh.user.color, "EDC000");
  EXPECT_TRUE(fresh.user.username.empty());
  EXPECT_EQ(fresh.information.inviteCount, 0);
  EXPECT_TRUE(fresh.localData.nextTimeToSeeVideoAd.utc);
  EXPECT_GE(fresh.localData.nextTimeToSeeVideoAd.ticks, before.ticks);
  EXPECT_LE(fresh.localData.nextTimeToSeeVideoAd.ticks, after.ticks);

  const std::string text = fresh.ToXmlText();
  // rfind with position 0 can match at the very start and nowhere else, so a result of 0 means the
  // text begins with the declaration.
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u);
  EXPECT_NE(text.find("xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""), std::string::npos);
  EXPECT_NE(text.find("<color>EDC000</color>"), std::string::npos);
  // An empty list is still written as an element and not left out.
  EXPECT_NE(text.find("<GameRules />"), std::string::npos);
  GameData back = LoadOrFail(text);
  // Compares bytes and not just values, so loading and saving a fresh state must not change the
  // file.
  EXPECT_EQ(back.ToXmlText(), text);
}

TEST(StoreFile, PasswordIsNeverWrittenNorRead) {
  GameData d;
  d.user.username = "u";
  d.user.password = "hunter2-secret";
  ASSERT_TRUE(d.challenge.has_value());
  // A second password sits in a challenge record, not just in the user. Both contain the word
  // "secret", so the single search below covers the two places.
  d.challenge->records.emplace_back("rival", "rival-secret", "", "");
  const std::string text = d.ToXmlText();
  EXPECT_EQ(text.find("secret"), std::string::npos);
  EXPECT_EQ(text.find("<password"), std::string::npos);

  // A file that does contain a password still loads. The element is passed over and the member
  // stays empty, while the username beside it is read.
  GameData read = LoadOrFail(Doc("<User><username>u</username><password>x</password></User>"));
  EXPECT_EQ(read.user.username, "u");
  EXPECT_TRUE(read.user.password.empty());
}

TEST(StoreFile, NullableAvatarPartSurvivesWithoutValue) {
  GameData d;
  // Creates the record with its parts unset. Brain is then set to 0, so the test can tell a zero
  // from a part that has no value, such as Glass.
  d.user.AvatarItems.emplace();
  d.user.AvatarItems->Brain = 0;
  d.user.AvatarItems->Eye = 7;
  const std::string text = d.ToXmlText();
  // A part without a value is written as an element marked nil. This needs the xsi namespace
  // declared on the root.
  EXPECT_NE(text.find("<Glass xsi:nil=\"true\" />"), std::string::npos);
  GameData back = LoadOrFail(text);
  ASSERT_TRUE(back.user.AvatarItems.has_value());
  EXPECT_EQ(back.user.AvatarItems->Brain, 0);
  EXPECT_EQ(back.user.AvatarItems->Eye, 7);
  EXPECT_FALSE(back.user.AvatarItems->Glass.has_value());
  EXPECT_FALSE(back.user.AvatarItems->Mouth.has_value());
}

// Files that older versions or other writers may have left: each must load, with defaults for
// what is missing.
TEST(StoreFile, ReadsOtherShapesOfTheFile) {
  struct Case {
    const char* name;
    std::string text;
    // Each check gets the loaded state as const and looks at just the members its file is about.
    std::function<void(const GameData&)> check;
  };
  const std::vector<Case> cases = {
      {"older file lacking most elements", Doc("<User><username>old</username><coin>5</coin></User>"),
       [](const GameData& d) {
         EXPECT_EQ(d.user.username, "old");
         EXPECT_EQ(d.user.coin, 5);
         EXPECT_EQ(d.user.color, "EDC000");
         EXPECT_EQ(d.remoteConfigs.startCoin, 1000);
         EXPECT_TRUE(d.localData.isMusicOn);
         EXPECT_TRUE(d.gameRules.empty());
       }},
      {"unknown elements and attributes are ignored",
       Doc("<Future a=\"1\"><x>1</x></Future><User extra=\"y\"><nickname>n</nickname><level>4</level></User>"
           "<LocalData><isMusicOn>false</isMusicOn><newCounter>3</newCounter></LocalData>"),
       [](const GameData& d) {
         // level comes after the unknown nickname inside an element with an unknown attribute, so
         // skipping must not lose the known element that follows.
         EXPECT_EQ(d.user.level, 4);
         EXPECT_FALSE(d.localData.isMusicOn);
       }},
      {"no declaration, no indentation, elements out of order",
       "<GameData><RemoteConfigs><scoringMethod>2</scoringMethod><startCoin>10</startCoin></RemoteConfigs>"
       "<User><coin>3</coin><username>z</username></User></GameData>",
       [](const GameData& d) {
         // Here scoringMethod comes before startCoin and RemoteConfigs before User. Elements are
         // found by name, so a reader that expected a fixed order would lose values.
         EXPECT_EQ(d.remoteConfigs.scoringMethod, 2);
         EXPECT_EQ(d.remoteConfigs.startCoin, 10);
         EXPECT_EQ(d.user.username, "z");
         EXPECT_EQ(d.user.coin, 3);
       }},
      {"byte-order mark and CRLF line ends",
       "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<GameData>\r\n  <User>\r\n"
       "    <username>bom</username>\r\n  </User>\r\n</GameData>\r\n",
       [](const GameData& d) { EXPECT_EQ(d.user.username, "bom"); }},
      {"empty lists, nil challenge score and a zero one",
       Doc("<GameList /><GameRules /><challenge><currentScore>0</currentScore></challenge>"
           "<LocalData><PlayedMiniGames /></LocalData>"),
       [](const GameData& d) {
         EXPECT_TRUE(d.GameList.empty());
         ASSERT_TRUE(d.challenge.has_value());
         // A zero score has to load as a value of 0 and not as "no score", just as on the JSON
         // side.
         EXPECT_EQ(d.challenge->currentScore, 0);
       }},
      {"list items of other names are skipped",
       Doc("<FriendlyGames><GameID>4</GameID><int>5</int><GameID>6</GameID></FriendlyGames>"),
       [](const GameData& d) {
         // List items are matched by element name: the <int> holding 5 is dropped, and 4 and 6
         // keep their order.
         EXPECT_EQ(d.friendlyGames, (std::vector<int>{4, 6}));
       }},
      {"offset date-time is taken as the same instant in UTC",
       Doc("<LocalData><nextTimeToSeeVideoAd>2024-03-05T10:38:09.5+03:30</nextTimeToSeeVideoAd></LocalData>"),
       [](const GameData& d) {
         // 10:38:09.5 at three and a half hours ahead of UTC is 07:08:09.5 in UTC, and half a
         // second is 5000000 ticks.
         EXPECT_EQ(d.localData.nextTimeToSeeVideoAd, DateTime::FromCivil(2024, 3, 5, 7, 8, 9, 5000000, true));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameData d;
    std::string error;
    // Stops at the first file that does not load, since some checks below would read lists and
    // records that were never filled.
    ASSERT_TRUE(GameData::LoadFromText(c.text, d, error)) << error;
    c.check(d);
  }
}

TEST(StoreFile, DamagedFilesAreRefusedWithAReason) {
  const std::string fixture = FixtureText();
  // Some texts are cut from the good fixture, so the missing end is their sole defect. 2147483648
  // is one above the largest 32-bit integer. The binary text begins with a zero byte, so its
  // length of 8 is given explicitly; without it the string would come out empty.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty file", ""},
      {"cut off in the middle", fixture.substr(0, fixture.size() / 2)},
      {"cut off before the last tag", fixture.substr(0, fixture.rfind("</GameData>"))},
      {"cut off inside the declaration", fixture.substr(0, 12)},
      {"not XML at all", "hello, world"},
      {"another document", "<?xml version=\"1.0\"?><Settings><a>1</a></Settings>"},
      {"a number that is not one", Doc("<User><coin>12a</coin></User>")},
      {"an integer too large for 32 bits", Doc("<User><coin>2147483648</coin></User>")},
      {"a boolean that is not one", Doc("<LocalData><isMusicOn>yes</isMusicOn></LocalData>")},
      {"a date that is not one",
       Doc("<LocalData><nextTimeToSeeVideoAd>tomorrow</nextTimeToSeeVideoAd></LocalData>")},
      {"binary noise", std::string("\0\x01\xFF<Game", 8)},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    GameData d;
    d.user.username = "left over";
    std::string error;
    EXPECT_FALSE(GameData::LoadFromText(text, d, error));
    EXPECT_FALSE(error.empty());
  }
}

// Adds the data folder helpers to the tests that touch the disk. These tests need to start with no
// data file and no installed state, as the first checks on gameData and the folder show.
class StoreDisk : public DataFolderTest {};

TEST_F(StoreDisk, FirstStartCreatesTheFreshFileAtOnce) {
  // True means a fresh state was created. It has to be in memory and on disk when the call
  // returns, without a separate save.
  EXPECT_TRUE(DataManager::LoadOrCreate());
  ASSERT_TRUE(DataManager::gameData.has_value());
  EXPECT_EQ(DataManager::gameData->remoteConfigs.startCoin, 1000);
  ASSERT_TRUE(std::filesystem::exists(DataPath()));
  // The word struct is needed because a function named stat hides the type of the same name.
  struct stat st {};
  ASSERT_EQ(::stat(DataPath().c_str(), &st), 0);
  // st_mode also holds the file type, so the mask keeps just the permission bits. 0600 lets the
  // owner read and write and gives others nothing.
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // it holds the sign-in token
  GameData loaded;
  std::string error;
  ASSERT_TRUE(GameData::Load(loaded, error)) << error;
  EXPECT_EQ(loaded.user.color, "EDC000");
}

TEST_F(StoreDisk, CutOffFileAtStartIsReplacedByAFreshState) {
  const std::string fixture = FixtureText();
  // Keeps the first third of a valid file, as an interrupted write might. LoadOrCreate must treat
  // it like a missing file and write a fresh state over it.
  WriteText(DataPath(), fixture.substr(0, fixture.size() / 3));
  EXPECT_TRUE(DataManager::LoadOrCreate());
  EXPECT_TRUE(DataManager::gameData->user.username.empty());
  GameData loaded;
  std::string error;
  ASSERT_TRUE(GameData::Load(loaded, error)) << error;
  EXPECT_TRUE(loaded.user.username.empty());
  EXPECT_EQ(loaded.remoteConfigs.startCoin, 1000);
}

TEST_F(StoreDisk, StartLoadsAGoodFileAndLeavesTheStateAloneOnFailure) {
  // Unlike LoadOrCreate, this call never makes a new state. It installs a file that loads and
  // otherwise leaves memory and disk as they were.
  DataManager::LoadAtStart();
  EXPECT_FALSE(DataManager::gameData.has_value());  // no file: nothing installed, nothing written
  EXPECT_FALSE(std::filesystem::exists(DataPath()));

  WriteText(DataPath(), FixtureText());
  DataManager::LoadAtStart();
  ASSERT_TRUE(DataManager::gameData.has_value());
  EXPECT_EQ(DataManager::gameData->user.username, "Sara_1");
  // False means no fresh state was made, so the loaded user must still be there afterwards.
  EXPECT_FALSE(DataManager::LoadOrCreate());
  EXPECT_EQ(DataManager::gameData->user.username, "Sara_1");

  // The damaged file replaces the good one on disk while the state is already in memory. A failed
  // load must not clear or half overwrite that state.
  WriteText(DataPath(), "<GameData><User>");
  DataManager::LoadAtStart();
  EXPECT_EQ(DataManager::gameData->user.username, "Sara_1");
}

TEST_F(StoreDisk, SetDbSavesAtOnceAndResetDbStartsOver) {
  GameData d;
  d.user.username = "someone";
  d.user.token = "t0k";
  d.localData.playedMiniGames = {"spider"};
  // Makes the state current and writes it in one call. The result tells whether the write
  // succeeded, and the load below proves it from the file.
  ASSERT_TRUE(DataManager::SetDb(d));
  GameData loaded;
  std::string error;
  ASSERT_TRUE(GameData::Load(loaded, error)) << error;
  EXPECT_EQ(loaded.user.token, "t0k");
  EXPECT_EQ(loaded.localData.playedMiniGames, (std::vector<std::string>{"spider"}));

  // Changed in place, then saved: the file mirrors memory.
  DataManager::gameData->user.coin = 99;
  // Changing a member touches memory alone; the file follows when Save is called.
  ASSERT_TRUE(DataManager::gameData->Save());
  ASSERT_TRUE(GameData::Load(loaded, error)) << error;
  EXPECT_EQ(loaded.user.coin, 99);

  ASSERT_TRUE(DataManager::ResetDb());
  EXPECT_TRUE(DataManager::gameData->user.username.empty());
  ASSERT_TRUE(GameData::Load(loaded, error)) << error;
  EXPECT_TRUE(loaded.user.username.empty());
  // loaded still held the earlier user and the token "t0k" before this load, so empty texts show
  // that Load replaces old values as well as that the reset reached the file.
  EXPECT_TRUE(loaded.user.token.empty());
}

TEST_F(StoreDisk, FullStateRoundTripsThroughTheFile) {
  GameData d = LoadOrFail(FixtureText());
  d.user.coin = -5;
  // One third has no exact decimal form. The writer has to give enough digits, 0.33333334, for the
  // reader to return the same float, which is why the check below is exact.
  d.user.score = 1.0f / 3.0f;
  // Contains characters that are markup in XML. Written unescaped, the & and < would make the
  // document unreadable.
  d.localData.SvAddress = "http://a&b<c>\"d\"";
  d.gameRules.push_back("  padded  ");
  // An XML parser turns a raw carriage return into a line feed, so \r survives only if the writer
  // escapes it. The padded rule above tests that spaces at the ends are not trimmed.
  d.gameRules.push_back("tab\there\rreturn");
  // The last tick before the year 2000. Any rounding of the fraction would carry into the second
  // and change every field of the date.
  d.localData.nextTimeToSeeVideoAd = DateTime::FromCivil(1999, 12, 31, 23, 59, 59, 9999999, true);
  ASSERT_TRUE(DataManager::SetDb(d));
  GameData back;
  std::string error;
  ASSERT_TRUE(GameData::Load(back, error)) << error;
  EXPECT_EQ(back.user.score, 1.0f / 3.0f);
  EXPECT_EQ(back.localData.SvAddress, "http://a&b<c>\"d\"");
  EXPECT_EQ(back.gameRules.back(), "tab\there\rreturn");
  EXPECT_EQ(back.gameRules[back.gameRules.size() - 2], "  padded  ");
  EXPECT_EQ(back.localData.nextTimeToSeeVideoAd, d.localData.nextTimeToSeeVideoAd);
  EXPECT_EQ(back.ToXmlText(), d.ToXmlText());
}

TEST_F(StoreDisk, FailedSaveLeavesTheOldFileWhole) {
  GameData old;
  old.user.username = "kept";
  ASSERT_TRUE(DataManager::SetDb(old));
  const std::string before = ReadText(DataPath());

  GameData big = LoadOrFail(FixtureText());
  // Makes the new file much longer than the limit set below, so that the write has to break off
  // partway.
  for (int i = 0; i < 200; ++i) big.gameRules.push_back("rule " + std::to_string(i));
  // The disk "fills up" after a few bytes of the new file.
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Writing past the file size limit raises SIGXFSZ, which ends the process by default. With the
  // signal ignored, the write returns an error that Save can report.
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Lowers the soft limit alone. The hard limit stays as it was, so an ordinary process may raise
  // the soft one again afterwards.
  small.rlim_cur = static_cast<rlim_t>(before.size() + 10);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  // The result is kept and checked later. The limit applies to the whole process, and a failed
  // ASSERT here would leave the test before the limit and the signal handler were restored.
  const bool saved_ok = big.Save(&error);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  EXPECT_FALSE(saved_ok);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(ReadText(DataPath()), before);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder_)) names.push_back(e.path().filename());
  // Listing the whole folder catches a leftover under any name, which a check for one known name
  // would not.
  EXPECT_EQ(names, (std::vector<std::string>{"data.xml"}));  // no temporary file left behind
  GameData loaded;
  ASSERT_TRUE(GameData::Load(loaded, error)) << error;
  EXPECT_EQ(loaded.user.username, "kept");
}

TEST_F(StoreDisk, SaveIntoAMissingFolderReportsTheError) {
  // Save must not create the missing folder, and its reason has to contain the path so that the
  // cause can be found.
  DataManager::SetDataFolder(folder_ + "/not-there");
  GameData d;
  std::string error;
  EXPECT_FALSE(d.Save(&error));
  EXPECT_NE(error.find("not-there"), std::string::npos);
  // The return value speaks for the disk alone: the write fails and SetDb returns false, yet the
  // new state is installed in memory.
  EXPECT_FALSE(DataManager::SetDb(d));
  ASSERT_TRUE(DataManager::gameData.has_value());  // current all the same
}

#ifdef NORVANE_TOOL
// Built just when NORVANE_TOOL is defined, as it holds the command to run. The other store tests
// do not depend on it.
TEST_F(StoreDisk, ToolRoundTripsAFile) {
  const std::string in = std::string(NORVANE_CORE_FIXTURES) + "/data.xml";
  const std::string out = folder_ + "/out.xml";
  // The paths are in single quotes because the command goes through a shell, which would split a
  // path at its spaces.
  const std::string command = std::string(NORVANE_TOOL) + " store-roundtrip '" + in + "' '" + out + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(DocumentDifference(FixtureText(), ReadText(out)), "");

  WriteText(folder_ + "/bad.xml", "<GameData><User>");
  const std::string bad = std::string(NORVANE_TOOL) + " store-roundtrip '" + folder_ + "/bad.xml' '" +
                          folder_ + "/bad-out.xml' 2>/dev/null";
  EXPECT_NE(std::system(bad.c_str()), 0);
  // Input that cannot be loaded must not leave an output file behind, so a caller cannot mistake a
  // partial result for a good one.
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/bad-out.xml"));
  EXPECT_NE(std::system((std::string(NORVANE_TOOL) + " 2>/dev/null").c_str()), 0);
}
#endif

TEST(StoreFile, NumberForms) {
  // Floats take the fewest digits that read back the same: 0.1 and not 0.100000001. Plain digits
  // are used from 0.0001 up to below 1e9, as with 123456790. Outside that range an exponent with
  // at least two digits appears, as in 1E-05 and 1E+09.
  const std::vector<std::pair<float, const char*>> floats = {
      {0.0f, "0"},
      {1.0f, "1"},
      {-20.0f, "-20"},
      {0.1f, "0.1"},
      {75.5f, "75.5"},
      {1.0f / 3.0f, "0.33333334"},
      {0.0001f, "0.0001"},
      {0.00001f, "1E-05"},
      {1e-7f, "1E-07"},
      {123456790.0f, "123456790"},
      {1e9f, "1E+09"},
      {1.5e20f, "1.5E+20"},
      {-3.4028235e38f, "-3.4028235E+38"},
      {16777216.0f, "16777216"},
      {1e8f, "100000000"},
  };
  for (const auto& [value, text] : floats) {
    EXPECT_EQ(Zekora::Serial::FormatFloat(value), text);
    float back = 0;
    ASSERT_TRUE(Zekora::Serial::ParseFloat(text, back)) << text;
    EXPECT_EQ(back, value) << text;
  }
  // Well-formed numbers beyond the float range are read as the nearest float value there is,
  // as the JSON side does, so one of them cannot make a whole file unreadable.
  const float inf = std::numeric_limits<float>::infinity();
  // The size of the whole number decides, not the exponent alone: 0.0001e43 is 1e39 and overflows,
  // while 1000e-50 is 1e-47 and falls below the smallest float, about 1.4e-45. The two longest
  // exponents do not fit a 64-bit integer and must not wrap round.
  const std::vector<std::pair<const char*, float>> outOfRange = {
      {"1E+39", inf},
      {"-1E+39", -inf},
      {"123456e400", inf},
      {"1e-50", 0.0f},
      {"-0.5E-60", -0.0f},
      {"0.000001e-45", 0.0f},
      {"1000e-50", 0.0f},
      {"0.0001e43", inf},
      {"1e99999999999999999999", inf},
      {"1e-99999999999999999999", 0.0f},
  };
  for (const auto& [text, value] : outOfRange) {
    // Starts at 1, a value that no row expects, so a parser that returned true without storing a
    // result would be noticed.
    float back = 1;
    ASSERT_TRUE(Zekora::Serial::ParseFloat(text, back)) << text;
    EXPECT_EQ(back, value) << text;
    // 0.0f and -0.0f compare equal, so the sign needs its own check for the row with "-0.5E-60".
    EXPECT_EQ(std::signbit(back), std::signbit(value)) << text;
  }
  GameData d = LoadOrFail(Doc("<User><score>1E+39</score><coin>7</coin></User>"));
  EXPECT_EQ(d.user.score, inf);
  // coin comes after the score that is out of range, which shows that reading went on past it.
  EXPECT_EQ(d.user.coin, 7);
  // An exponent without digits, digits missing before it, a second point or sign, and hexadecimal
  // are all malformed, so they are refused and not rounded.
  for (const char* bad : {"1e", "e5", "1.2.3", "--1", "1e+", "0x10"}) {
    float back = 0;
    EXPECT_FALSE(Zekora::Serial::ParseFloat(bad, back)) << bad;
  }
  // These are the spellings XML Schema uses for special floats.
  EXPECT_EQ(Zekora::Serial::FormatFloat(std::numeric_limits<float>::infinity()), "INF");
  EXPECT_EQ(Zekora::Serial::FormatFloat(-std::numeric_limits<float>::infinity()), "-INF");
  EXPECT_EQ(Zekora::Serial::FormatFloat(std::numeric_limits<float>::quiet_NaN()), "NaN");
  // Seven fraction digits are written even when they are zero. The Z appears for a UTC time and is
  // left off otherwise.
  EXPECT_EQ(DateTime::FromCivil(2024, 3, 5, 7, 8, 9, 1234567, true).ToIso(), "2024-03-05T07:08:09.1234567Z");
  EXPECT_EQ(DateTime::FromCivil(2024, 3, 5, 7, 8, 9, 0, false).ToIso(), "2024-03-05T07:08:09.0000000");
}

// Day marks follow the device's local clock: the same local day gives the same text, the next
// local day another one, also where the day changes at a different hour than in UTC.
TEST(StoreFile, DayMarksFollowTheLocalDay) {
  const char* savedZone = std::getenv("TZ");
  // Copied at once, because the setenv calls below may change or free the text that getenv pointed
  // to.
  const std::string saved = savedZone ? savedZone : "";
  // Takes its fields as UTC, so the instants in the table do not depend on the time zone of the
  // machine running the test.
  auto at = [](int y, int mo, int d, int h, int mi) {
    return DateTime::FromCivil(y, mo, d, h, mi, 0, 0, true).ToSystem();
  };
  struct Case {
    // In this form of TZ the sign is the reverse of the usual one: IRST-3:30 is three and a half
    // hours ahead of UTC, and EST5 is five hours behind. So 04:00 UTC on 5 March is 23:00 on 4
    // March under EST5.
    const char* zone;
    std::chrono::system_clock::time_point when;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"UTC0", at(2024, 3, 5, 0, 0), "03/05/2024"},
      {"UTC0", at(2024, 3, 5, 23, 59), "03/05/2024"},
      {"UTC0", at(2024, 12, 31, 23, 59), "12/31/2024"},
      {"IRST-3:30", at(2024, 3, 5, 20, 29), "03/05/2024"},  // 23:59 in Tehran
      {"IRST-3:30", at(2024, 3, 5, 20, 30), "03/06/2024"},  // past midnight there, still the 5th in UTC
      {"EST5", at(2024, 3, 5, 4, 0), "03/04/2024"},
  };
  for (const Case& c : cases) {
    setenv("TZ", c.zone, 1);
    // Makes the C library read TZ again; without it the conversion could go on using the previous
    // zone.
    tzset();
    EXPECT_EQ(Zekora::Models::LocalDataModel::DateText(c.when), c.text) << c.zone;
  }
  // Tests the pointer and not the copy, since an unset TZ and an empty one both give an empty copy
  // but are different settings. The environment is shared by the process, so later tests would
  // otherwise run in the last zone of the table.
  if (savedZone)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
  const std::string today = Zekora::Models::LocalDataModel::TodayText();
  // The mark is a date alone, with no time part after a space.
  EXPECT_EQ(today.find(' '), std::string::npos);
  EXPECT_EQ(today, Zekora::Models::LocalDataModel::DateText(std::chrono::system_clock::now()));
}
