// The match screen against a real norvane-server: a player against a bot and two scripted
// players. The screen is opened on its own through the testing driver; the rival's turns (and,
// where a test is about the screen rather than the play, the user's own plays) are recorded
// straight through the server's endpoints, as the game screen records them.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <thread>

#include "ServerProcess.h"
#include "client/core/serial/Json.h"
#include "client/core/store/DataManager.h"
#include "client/core/web/WebService.h"
#include "client/matches/ADController.h"
#include "client/matches/CompetationController.h"
#include "client/matches/FinishDialogController.h"
#include "client/matches/GameCardController.h"
#include "client/matches/GameController.h"
#include "client/matches/GamesListController.h"
#include "client/matches/MatchRows.h"
#include "client/matches/PlayRules.h"
#include "client/platform/ads/LocalAdService.h"
#include "client/shell/MessageController.h"
#include "client/shell/SmallControllers.h"
#include "client/shell/Startup.h"
#include "client/shell/welcome/WelcomeController.h"
#include "engine/core/node.h"
#include "engine/core/world.h"
#include "engine/platform/audio.h"
#include "engine/render/sdl/media_install.h"
#include "engine/render/sdl/offscreen_shot.h"
#include "engine/testing/driver.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace play_test {
namespace {

using namespace Zekora::Controllers;
using nlohmann::json;
using Project::Common::Controllers::DataManager;

// Bots join a waiting match after a second and play a second after their turn comes.
// Three running matches at most.
constexpr const char* kServerConfig =
    R"({"password_hash": "fast", "economy": {"max_active_games": 2, "rival_time_level": 1},
  "matches": {"bot_wait_seconds": 1, "bot_delay_seconds": 1}})";

// One random server account: the token authorises its requests, and the username is what match
// details are compared with.
struct Account {
  std::string token;
  std::string username;
};

// Joins two clocks: the server runs in real time, the client world only when the driver advances
// it. Tests change the match through the HTTP helpers, then let the screen catch up with RunUntil.
// The client state is static, so SetUp fills it anew for each test and TearDown empties it.
class CompetitionFlow : public ::testing::Test {
 protected:
  // Port() reads the server's address, so `server` has to be constructed before `http`. The order
  // of the member declarations ensures this.
  CompetitionFlow() : server(kServerConfig), http("127.0.0.1", Port()) {}

  void SetUp() override {
    // Without a server nothing below can work; a fatal failure in SetUp also keeps the test body
    // from running.
    ASSERT_TRUE(server.ready()) << "norvane-server did not start";
    // The process id keeps test programs running at the same time out of each other's folders.
    // Tests within one process reuse the name, which TearDown has removed by then.
    dir_ = std::filesystem::temp_directory_path() / ("norvane-match-client-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    DataManager::SetDataFolder(dir_.string());
    DataManager::gameData = Zekora::Models::GameData{};
    DataManager::gameData->information.startSet = true;  // tutorials are not what these tests are about
    DataManager::gameData->information.howToFinishGame = true;
    DataManager::gameData->information.gameRules = true;
    DataManager::gameData->information.chooseMiniGame = true;
    MessageController::ClearQueue();
    Zekora::Web::WebService::BASE_URL = server.url();
    Zekora::Web::WebService::baseUrlFixed = true;
    // The media layer is installed only when screenshots are asked for; without the variable Shot
    // does nothing.
    if (std::getenv("NORVANE_PLAY_SHOTS") != nullptr) engine::media::Install();
    engine::SetAudioDevice(audio);
    DataManager::gameData->localData.isMusicOn = true;
    RegisterShellComponents();
    RegisterGameScreenComponents();
    RegisterGameCardController();
    RegisterMatchComponents();
    Zekora::Web::WebService::EnsurePumped(d.world());
    // Static, so it would carry over from an earlier test. A value still 0 later proves that no
    // set was started.
    PlaySettings::setID = 0;
    auto local = std::make_unique<Zekora::Platform::LocalAdService>(d.world());
    // Taken before the ownership moves to the controller; the tests need it to find the video's
    // close button.
    ads = local.get();
    ADController::Install(d.world(), std::move(local));
  }
  void TearDown() override {
    MessageController::ClearQueue();
    DataManager::gameData.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Takes the digits after the last colon: an address ending in ":8123" gives 8123.
  int Port() const {
    const std::string u = server.url();
    return std::stoi(u.substr(u.rfind(':') + 1));
  }
  // Without an answer the status is 0 and the result is a null value; a body that is not JSON
  // gives a discarded value instead of an exception. Check the status before reading fields. An
  // empty token sends no Authorization header, as needed to create an account.
  json Get(const std::string& path, const std::string& token, int* status = nullptr) {
    httplib::Headers h;
    if (!token.empty()) h.emplace("Authorization", "Token " + token);
    auto r = http.Get(path, h);
    if (status != nullptr) *status = r ? r->status : 0;
    if (!r) return json();
    return json::parse(r->body, nullptr, false);
  }
  // Follows the same rules as Get for a missing or unreadable answer, but sends the token header
  // in every case and the parameters as a form.
  json Put(const std::string& path, const httplib::Params& form, const std::string& token,
           int* status = nullptr) {
    httplib::Headers h{{"Authorization", "Token " + token}};
    auto r = http.Put(path, h, form);
    if (status != nullptr) *status = r ? r->status : 0;
    if (!r) return json();
    return json::parse(r->body, nullptr, false);
  }

  // The default of 200 coins is part of the expectations: the suggestions test computes the
  // remaining balance from it.
  Account NewAccount(int coins = 200) {
    int status = 0;
    json user = Get("/user_management/create_random_user/?start_coin=" + std::to_string(coins), "", &status);
    EXPECT_EQ(status, 200) << user.dump();
    Account a{user.value("auth_token", ""), user.value("username", "")};
    EXPECT_FALSE(a.token.empty());
    return a;
  }
  // Makes `a` the signed-in player with the server's initial data (user, catalogue, prices).
  void SignIn(const Account& a) {
    auto& data = *DataManager::gameData;
    data.user.token = a.token;
    httplib::Headers h{{"Authorization", "Token " + a.token}};
    auto r = http.Get(InitialDataPath(data, "", "test-device", "0.1.0"), h);
    // A fatal assertion leaves only this helper; the calling test goes on and fails at its own
    // checks.
    ASSERT_TRUE(r && r->status == 200) << (r ? r->body : "no answer");
    Zekora::Models::InitialModel initial;
    std::string error;
    ASSERT_TRUE(Zekora::Serial::Decode(r->body, initial, error)) << error;
    ApplyInitialData(data, std::move(initial));
    // Set again after the server's data has been applied to the same record, so that later client
    // requests carry this account's token.
    data.user.token = a.token;
    // Confirms that the server answered for this account and that its data arrived in the client
    // state.
    ASSERT_EQ(data.user.username, a.username);
  }
  // A new random match of `a`, with its sets noted as not yet seen started or finished,
  // as the games list notes them when it creates a match.
  json StartMatch(const Account& a) {
    int status = 0;
    json g = Get("/competition/game-handler/?action=start_game", a.token, &status);
    EXPECT_EQ(status, 200) << g.dump();
    auto& local = DataManager::gameData->localData;
    // Both lists are kept by set id. The expectations on newlyStartedSet and newlyFinishedSet
    // build on these notes.
    for (const json& s : g.value("sets", json::array())) {
      local.notStartedSets.push_back(s.at("id").get<int>());
      local.notFinishedSets.push_back(s.at("id").get<int>());
    }
    // An empty second player means that nobody has joined yet. The bot test checks that the screen
    // clears this note once a rival is there.
    if (g.value("second_player", "").empty()) local.withoutRivalGames.push_back(g.at("game_id").get<int>());
    return g;
  }
  json Details(const Account& a, int game) {
    return Get("/competition/game-handler/?action=get_game_details&game_id=" + std::to_string(game), a.token);
  }
  // Records `value` for `a`'s turn in the current set; the starter takes the first free mini-game.
  void PlayTurn(const Account& a, int game, float value) {
    // The match is read afresh for each turn, so consecutive calls move through the sets by
    // themselves. The caller has to keep to the order of turns, as the time goes to whichever set
    // is current.
    json g = Details(a, game);
    // The server counts sets from 1 and the array from 0, so current_set 2 is read at index 1.
    const json set = g.at("sets").at(static_cast<size_t>(g.at("current_set").get<int>() - 1));
    const int setId = set.at("id").get<int>();
    httplib::Params start{{"game_id", std::to_string(game)}};
    // A brain type of 0 is taken as "no mini-game yet": the starter sends a choice with the start.
    // For the second player the set already has its mini-game and none is sent.
    if (set.at("brain_type").get<int>() == 0) {
      json choose = Get("/competition/choose/?game_id=" + std::to_string(game), a.token);
      start.emplace("mini_game_id", std::to_string(choose.at("free_game").at(0).at("id").get<int>()));
    }
    int status = 0;
    json started = Put("/competition/start/", start, a.token, &status);
    ASSERT_EQ(status, 200) << started.dump();
    std::string name;
    // The question request wants the mini-game's name, while the start answer holds two type
    // numbers. The name comes from the catalogue in the client state, so some account must have
    // signed in before; with no match it stays empty.
    for (const auto& m : DataManager::gameData->miniGameTypes)
      if (m.brainType == started.at("brain_type").get<int>() &&
          m.miniGameType == started.at("mini_game_type").get<int>())
        name = m.name;
    // The question is fetched between the start and the time, keeping the order of a real play.
    // Its content is not needed, so only the status is checked.
    Get("/minigame/get_question/?question_mode=Competition&set_id=" + std::to_string(setId) +
            "&mini_game=" + name,
        a.token, &status);
    ASSERT_EQ(status, 200);
    // The time is not sent as a plain number but encoded together with the set id, which therefore
    // has to be the same id as in the set_id parameter.
    json t = Get("/competition/set-handler/?action=set_time&game_id=" + std::to_string(game) +
                     "&token=" + PlayRules::EncodeTime(value, std::to_string(setId)) +
                     "&set_id=" + std::to_string(setId) + "&special_questions=0&mover_item=0",
                 a.token, &status);
    ASSERT_EQ(status, 200) << t.dump();
  }
  // Waits (in real time: the bot plays on the server's clock) until `done` holds for the match.
  bool WaitForServer(const Account& a, int game, const std::function<bool(const json&)>& done) {
    // 200 tries with 50 ms between them give about 10 seconds plus the time of the requests. The
    // client world does not advance meanwhile, so an open screen keeps its old state until it is
    // refreshed.
    for (int i = 0; i < 200; ++i) {
      if (done(Details(a, game))) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // Each round advances the world by 0.05 s and sleeps 2 ms, so that real answers can arrive while
  // animations run. World time may thus pass up to 25 times faster than real time. The limit
  // `seconds` is real time.
  bool RunUntil(const std::function<bool()>& ready, double seconds = 20) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (ready()) return true;
      d.Advance(0.05);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // One last check, so that a state reached in the final step still counts.
    return ready();
  }
  // Returns a settled screen: match loaded, loading mark gone and refreshing allowed again. Fatal
  // assertions need a void function, so failures are only recorded here and callers must check for
  // null.
  CompetationController* OpenScreen(int game) {
    CompetationController* c = CompetationController::Open(&d.world().sceneRoot(), game);
    EXPECT_NE(c, nullptr);
    if (c == nullptr) return nullptr;
    EXPECT_TRUE(
        RunUntil([c] { return c->game.has_value() && !c->objLoading->activeSelf() && c->canRefresh; }));
    return c;
  }
  // A missing label gives a text that fails the comparison readably instead of a crash.
  static std::string TextOf(engine::Text* t) { return t != nullptr ? t->text() : "<none>"; }
  // Looks at the whole chain of parents: a node that is active itself but lies in a hidden dialog
  // does not count as shown.
  static bool Shown(engine::Node* n) { return n != nullptr && n->activeInHierarchy(); }
  // With the variable set, this also advances the world by half a second, so a check must not
  // depend on the exact time around a shot.
  void Shot(const std::string& name) {
    const char* folder = std::getenv("NORVANE_PLAY_SHOTS");
    if (folder == nullptr) return;
    d.Advance(0.5);
    std::string error;
    if (!engine::media::SaveFramePng(d.world().lastDrawList(), std::string(folder) + "/" + name + ".png",
                                     error))
      ADD_FAILURE() << error;
  }
  // The dialog on screen (the simple dialog's message), empty when none.
  std::string DialogMessage() {
    engine::Node* m = d.world().screen().FindDescendant("rtltxt_message");
    return m != nullptr ? engine::TestDriver::TextOf(m) : std::string();
  }

  Zekora::Platform::LocalAdService* ads = nullptr;
  std::shared_ptr<engine::SilentAudioDevice> audio = std::make_shared<engine::SilentAudioDevice>();
  // Must stay above `http`, whose initialiser asks the server for its port. On destruction the
  // client goes first and the server after it.
  ServerProcess server;
  httplib::Client http;
  engine::TestDriver d;

 private:
  std::filesystem::path dir_;
};

TEST_F(CompetitionFlow, StarterChoosesAFreeMiniGameAndTheSetGoesToTheGameScreen) {
  Account me = NewAccount();
  SignIn(me);
  const int game = StartMatch(me).at("game_id").get<int>();
  CompetationController* c = OpenScreen(game);
  ASSERT_NE(c, nullptr);
  // Nobody has joined the new match yet, so the rival has no name to show.
  EXPECT_EQ(TextOf(c->txtRivalName), "?");
  EXPECT_EQ(TextOf(c->txtUserName), me.username + " <size=25>(ﺎﻤﺷ)</size>");
  // This label holds letters already joined and put in display order, while the score cells below
  // hold ordinary text. An expected value has to use the form of its own label.
  EXPECT_EQ(TextOf(c->txtStatus), "ﻦﮐ ﯼﺯﺎﺑ");
  // Being both on turn and the starter is what makes the play button open the choice of mini-games
  // instead of going straight to the game.
  EXPECT_TRUE(c->isUserTurn);
  EXPECT_TRUE(c->isUserStarter);
  EXPECT_EQ(TextOf(c->userScoresCanvas[0]), "نوبت توئه");
  EXPECT_FALSE(Shown(c->setIcons[0]->node()));
  Shot("match_start");

  ASSERT_TRUE(d.Tap(c->btnPlay)) << d.lastError();
  ASSERT_TRUE(RunUntil([c] { return Shown(c->objMiniGameSelection) && !c->objLoading->activeSelf(); }));
  d.Advance(0.2);
  engine::Node* free = c->objMiniGameSelection->FindDescendant("free_minigames");
  engine::Node* paid = c->objMiniGameSelection->FindDescendant("available_minigames");
  // The test asks for the offer a second time and looks for the cards by the names in it, so it
  // relies on the server repeating the same offer for a set.
  json choose = Get("/competition/choose/?game_id=" + std::to_string(game), me.token);
  const json& firstFree = choose.at("free_game").at(0);
  engine::Node* card = free->FindDescendant("minigame_" + firstFree.at("name").get<std::string>());
  ASSERT_NE(card, nullptr);
  // The paid list may be empty; the price is checked only if there is a card. A paid card shows
  // its price, a free one hides the coin.
  if (!choose.at("available_game").empty()) {
    engine::Node* paidCard =
        paid->FindDescendant("minigame_" + choose.at("available_game").at(0).at("name").get<std::string>());
    ASSERT_NE(paidCard, nullptr);
    EXPECT_TRUE(Shown(paidCard->FindDescendant("coin")));
    EXPECT_EQ(engine::TestDriver::TextOf(paidCard->FindDescendant("coin_amount")),
              std::to_string(DataManager::gameData->config.changeOfferGame));
    EXPECT_FALSE(card->FindDescendant("coin")->activeSelf());
  }
  Shot("match_choose");

  const int coinsBefore = DataManager::gameData->user.coin;
  ASSERT_TRUE(d.Tap(card)) << d.lastError();
  // The instance appears once the game screen is up, so the settings read below have been filled
  // in by then.
  ASSERT_TRUE(RunUntil([] { return GameController::instance != nullptr; }));
  EXPECT_EQ(d.world().sceneName(), "game");
  // Read again after the tap, to compare the client's settings with what the server now holds.
  const json after = Details(me, game);
  const json& set1 = after.at("sets").at(0);
  EXPECT_EQ(PlaySettings::setID, set1.at("id").get<int>());
  EXPECT_EQ(PlaySettings::questionMode, PlayEnums::QuestionMode::Competition);
  EXPECT_EQ(PlaySettings::miniGameTypeModel.id, firstFree.at("id").get<int>());
  ASSERT_TRUE(PlaySettings::game.has_value());
  EXPECT_EQ(PlaySettings::game->id, game);
  EXPECT_EQ(DataManager::gameData->user.coin, coinsBefore);  // a free choice costs nothing
}

TEST_F(CompetitionFlow, AgainstABotTheFinishedSetIsMarkedAndTheBotsNewSetStaysHidden) {
  Account me = NewAccount();
  SignIn(me);
  const int game = StartMatch(me).at("game_id").get<int>();
  PlayTurn(me, game, 400.0f);  // slow enough for the bot to win it
  // The bot joins, plays set 1 and starts set 2.
  ASSERT_TRUE(WaitForServer(me, game, [](const json& g) {
    // The second set is at index 1. Testing for "not 0" instead of "above 0" matters: 0 means not
    // played, while a played but hidden time arrives as -1.
    return g.at("current_set").get<int>() == 2 &&
           g.at("sets").at(1).at("second_player_time").get<double>() != 0;
  }));
  // Fetched before the screen opens, as a separate record of the rival's name and the mini-game of
  // set 2 to compare with.
  const json g = Details(me, game);
  EXPECT_EQ(g.at("sets").at(1).at("second_player_time").get<double>(), -1)
      << "the server hides the bot's value";

  CompetationController* c = OpenScreen(game);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(TextOf(c->txtRivalName), g.at("second_player").get<std::string>());
  // StartMatch had noted this match as having no rival; opening the screen with the bot in it has
  // removed the note.
  EXPECT_TRUE(DataManager::gameData->localData.withoutRivalGames.empty());
  // Set 1: both values shown, the bot's win marked.
  EXPECT_EQ(TextOf(c->userScoresCanvas[0]), "400 ثانیه");
  // The bot's time is not known in advance, so only the unit after the number is looked for.
  EXPECT_NE(TextOf(c->rivalScoresCanvas[0]).find(" ثانیه"), std::string::npos);
  EXPECT_TRUE(Shown(c->rivalWinningIconsCanvas[0]));
  EXPECT_FALSE(Shown(c->userWinningIconsCanvas[0]));
  // Totals count points for sets, not seconds: one for the bot after set 1, none for the user.
  EXPECT_EQ(TextOf(c->txtRivalTotal), "1");
  EXPECT_EQ(TextOf(c->txtUserTotal), "0");
  // Set 2: the bot's value stays hidden, its see-time button offered; the user plays it next
  // with the bot's mini-game.
  EXPECT_EQ(TextOf(c->rivalScoresCanvas[1]), "پنهان شده");
  EXPECT_EQ(TextOf(c->userScoresCanvas[1]), "نوبت توئه");
  EXPECT_TRUE(Shown(c->seeTimeButtons[1]));
  EXPECT_TRUE(Shown(c->setIcons[1]->node()));
  EXPECT_TRUE(c->isUserTurn);
  // The bot opened set 2, so the user is on turn without being its starter.
  EXPECT_FALSE(c->isUserStarter);
  // Both changes were noticed once: set 1 finished, set 2 started.
  EXPECT_EQ(c->newlyFinishedSet, 0);
  EXPECT_EQ(c->newlyFinishedWinner, "rival");
  // These indexes count from 0: newlyFinishedSet 0 is set 1, and 1 here is set 2.
  EXPECT_EQ(c->newlyStartedSet, 1);
  Shot("match_bot_set2");

  c->Refresh();
  // This wait works only if the loading mark is up by the time Refresh returns; otherwise it would
  // end before the answer.
  ASSERT_TRUE(RunUntil([c] { return !c->objLoading->activeSelf(); }));
  // -1 means nothing new. The first drawing has used up the notes, so the same change is not
  // announced again.
  EXPECT_EQ(c->newlyFinishedSet, -1);
  EXPECT_EQ(c->newlyStartedSet, -1);

  // Not the starter: no choice dialog, the set starts with the bot's mini-game.
  ASSERT_TRUE(d.Tap(c->btnPlay)) << d.lastError();
  ASSERT_TRUE(RunUntil([] { return GameController::instance != nullptr; }));
  // Taken from the details read before the tap, so it is the bot's choice that the client has to
  // follow.
  const json& set2 = g.at("sets").at(1);
  EXPECT_EQ(PlaySettings::setID, set2.at("id").get<int>());
  EXPECT_EQ(PlaySettings::miniGameTypeModel.brainType, set2.at("brain_type").get<int>());
  EXPECT_EQ(PlaySettings::miniGameTypeModel.miniGameType, set2.at("mini_game_type").get<int>());
}

TEST_F(CompetitionFlow, ABotsHiddenValueIsBoughtOnceAndA202BuysNothing) {
  const int price = 30;
  // 30 + 10 = 40 coins pay for one look and leave 10, too few for a second one.
  Account me = NewAccount(price + 10);
  SignIn(me);
  // The account had to be created before the prices were known, so the constant is checked against
  // the server's price here.
  ASSERT_EQ(DataManager::gameData->config.costRivalTime, price);
  // The match screen is opened on its own here, so the top bar has to be added by hand.
  d.world().Instantiate("Common/TopBar", &d.world().sceneRoot());
  const int game = StartMatch(me).at("game_id").get<int>();
  PlayTurn(me, game, 400.0f);
  ASSERT_TRUE(WaitForServer(me, game, [](const json& g) {
    return g.at("current_set").get<int>() == 2 &&
           g.at("sets").at(1).at("second_player_time").get<double>() != 0;
  }));
  CompetationController* c = OpenScreen(game);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(TextOf(c->rivalScoresCanvas[1]), "پنهان شده");
  ASSERT_TRUE(Shown(c->seeTimeButtons[1]));
  ASSERT_TRUE(d.Tap(c->seeTimeButtons[1])) << d.lastError();
  // Waits for the shown text to change, not just for the request to end, and then for the screen
  // to settle.
  ASSERT_TRUE(RunUntil([c] { return TextOf(c->rivalScoresCanvas[1]) != "پنهان شده" && c->canRefresh; }));
  EXPECT_NE(TextOf(c->rivalScoresCanvas[1]).find(" ثانیه"), std::string::npos);
  EXPECT_FALSE(Shown(c->seeTimeButtons[1]));
  // 40 coins less the price of 30.
  EXPECT_EQ(DataManager::gameData->user.coin, 10);

  // Set 2 played, set 3 started by the user; the bot plays it and starts set 4.
  PlayTurn(me, game, 400.0f);
  // Two turns in a row belong to the user: the first call finished set 2, which the bot had
  // opened, and this one opens set 3.
  PlayTurn(me, game, 400.0f);
  ASSERT_TRUE(WaitForServer(me, game, [](const json& g) {
    // The same condition two sets later: set 4 is at index 3 and the bot has played it.
    return g.at("current_set").get<int>() == 4 &&
           g.at("sets").at(3).at("second_player_time").get<double>() != 0;
  }));
  c->Refresh();
  // The set number is part of the wait, so that the checks below surely see the new state and not
  // the drawing from before the refresh.
  ASSERT_TRUE(
      RunUntil([c] { return !c->objLoading->activeSelf() && c->canRefresh && c->game->currentSet == 4; }));
  EXPECT_EQ(TextOf(c->rivalScoresCanvas[3]), "پنهان شده");
  // The local balance says enough, the server's does not: its balance wins and nothing is shown.
  DataManager::gameData->user.coin = 500;
  ASSERT_TRUE(d.Tap(c->seeTimeButtons[3])) << d.lastError();
  // The local balance was just set to 500, so a 10 can only come from the server's answer.
  ASSERT_TRUE(RunUntil([] { return DataManager::gameData->user.coin == 10; }));
  // Gives a wrongly revealed time another half second to appear before the text is checked.
  d.Advance(0.5);
  EXPECT_EQ(TextOf(c->rivalScoresCanvas[3]), "پنهان شده");
  EXPECT_FALSE(c->objLoading->activeSelf());
}

TEST_F(CompetitionFlow, StepWiseSuggestionsChangeForCoinsAndTheChosenOneIsPlayed) {
  Account me = NewAccount();
  SignIn(me);
  DataManager::gameData->user.level = 2;  // changes are offered from level 2
  const auto prices = DataManager::gameData->config.costOfChangingMiniGameSuggestion;
  // Both the first and the second price are read below.
  ASSERT_GE(prices.size(), 2u);
  const int game = StartMatch(me).at("game_id").get<int>();
  CompetationController* c = OpenScreen(game);
  ASSERT_NE(c, nullptr);
  // Has to be set before the tap on play, as it selects which kind of choice dialog opens.
  c->playVariant = CompetationController::Variant::Play2;
  ASSERT_TRUE(d.Tap(c->btnPlay)) << d.lastError();
  engine::Node* sel = c->objMiniGameSelection;
  ASSERT_TRUE(RunUntil([c, sel] { return Shown(sel) && !c->objLoading->activeSelf(); }));
  d.Advance(1);
  // Collects the names of the cards now on offer, row by row. It is called before and after a
  // change, and the two lists are compared.
  auto cards = [sel] {
    std::vector<std::string> names;
    engine::Node* group = sel->FindDescendant("free_minigames");
    for (size_t r = 0; r < group->childCount(); ++r) {
      engine::Node* row = group->Child(r)->FindDescendant("mingames_row");
      // Destroyed nodes can still be among the children for a while; counting them would mix the
      // old cards with the new.
      if (group->Child(r)->destroyed() || row == nullptr) continue;
      for (size_t i = 0; i < row->childCount(); ++i)
        if (!row->Child(i)->destroyed()) names.push_back(row->Child(i)->name());
    }
    return names;
  };
  const std::vector<std::string> first = cards();
  ASSERT_FALSE(first.empty());
  engine::Node* coinBtn = sel->FindDescendant("btnChangeSuggestionWithCoin");
  engine::Node* videoBtn = sel->FindDescendant("btnChangeSuggestionWithVideo");
  ASSERT_TRUE(Shown(coinBtn));
  EXPECT_TRUE(Shown(videoBtn)) << "a video pays for the first change only";
  // The price is in the button's first child. It is prices[0] before any change and prices[1]
  // after the first one.
  EXPECT_EQ(engine::TestDriver::TextOf(coinBtn->Child(0)), std::to_string(prices[0]));
  Shot("match_suggestions");

  ASSERT_TRUE(d.Tap(coinBtn)) << d.lastError();
  // The step counts the changes made so far, so 1 means that the second offer is in place.
  ASSERT_TRUE(RunUntil([c] { return c->currentSuggestionStep == 1 && !c->objLoading->activeSelf(); }));
  d.Advance(1);
  const std::vector<std::string> second = cards();
  EXPECT_NE(second, first);
  // The account started with the default 200 coins and has paid for one change.
  EXPECT_EQ(DataManager::gameData->user.coin, 200 - prices[0]);
  EXPECT_FALSE(Shown(videoBtn));
  EXPECT_EQ(engine::TestDriver::TextOf(coinBtn->Child(0)), std::to_string(prices[1]));

  engine::Node* pick = sel->FindDescendant(second.front());
  ASSERT_NE(pick, nullptr);
  ASSERT_TRUE(d.Tap(pick)) << d.lastError();
  ASSERT_TRUE(RunUntil([] { return GameController::instance != nullptr; }));
  // Cards are named "minigame_" followed by the mini-game's name, so the prefix is added before
  // comparing.
  EXPECT_EQ("minigame_" + PlaySettings::miniGameTypeModel.name, second.front());
}

TEST_F(CompetitionFlow, AReactionGoesOnAPlayedSetAndComesOffAgain) {
  Account me = NewAccount();
  SignIn(me);
  const int game = StartMatch(me).at("game_id").get<int>();
  // Plays only the first half of set 1. One played side is enough for a reaction, while set 2
  // stays untouched.
  PlayTurn(me, game, 25.f);
  CompetationController* c = OpenScreen(game);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->emojiPiker, nullptr);
  // Index 1 is set 2. The tap itself succeeds, but the picker has to stay closed.
  ASSERT_TRUE(d.Tap(c->setsBackCanvas[1]->FindDescendant("setBack"))) << d.lastError();
  d.Advance(0.6);
  EXPECT_FALSE(c->emojiPiker->activeSelf()) << "nobody has played set 2";

  ASSERT_TRUE(d.Tap(c->setsBackCanvas[0]->FindDescendant("setBack"))) << d.lastError();
  d.Advance(0.6);
  ASSERT_TRUE(c->emojiPiker->activeSelf());
  Shot("match_emoji_picker");
  ASSERT_TRUE(d.Tap(c->emojiPiker->FindDescendant("love"))) << d.lastError();
  // The slot is looked up once and used again after the refresh. Only its child "mark" comes and
  // goes, so the slot itself must survive a redraw.
  engine::Node* slot = c->userEmojisCanvas[0];
  ASSERT_TRUE(RunUntil([slot] { return slot->FindChild("mark") != nullptr; }));
  d.Advance(0.6);
  Shot("match_emoji_set");
  // Read from the server, to prove that the reaction was stored and not just drawn. The user
  // created the match and so is its first player.
  json sets = Details(me, game).at("sets");
  EXPECT_EQ(sets.at(0).at("reaction").at("first_player").get<std::string>(), "love");

  // Drawn again from the server, the reaction is still there.
  c->Refresh();
  ASSERT_TRUE(RunUntil([c] { return !c->objLoading->activeSelf() && c->canRefresh; }))
      << c->objLoading->activeSelf() << c->canRefresh << c->newlyFinishedSet << c->newlyStartedSet;
  EXPECT_NE(c->userEmojisCanvas[0]->FindChild("mark"), nullptr);
  // The reaction belongs to one side only; the rival's slot in the same set stays empty.
  EXPECT_EQ(c->rivalEmojisCanvas[0]->FindChild("mark"), nullptr);

  ASSERT_TRUE(d.Tap(c->setsBackCanvas[0]->FindDescendant("setBack"))) << d.lastError();
  d.Advance(0.6);
  // The picker entry named "0" is the one that takes a reaction off.
  ASSERT_TRUE(d.Tap(c->emojiPiker->FindDescendant("0"))) << d.lastError();
  ASSERT_TRUE(RunUntil([slot] { return slot->FindChild("mark") == nullptr; }));
  sets = Details(me, game).at("sets");
  const std::string left = sets.at(0).at("reaction").value("first_player", "");
  // A missing key, an empty text and "0" all count as no reaction.
  EXPECT_TRUE(left.empty() || left == "0") << left;
}

TEST_F(CompetitionFlow, TwoPlayersDrawASetWaitForEachOtherAndFinishTheMatch) {
  Account ali = NewAccount(), sara = NewAccount();
  // Both accounts share one client state, so the latest SignIn decides whose side the screen
  // shows. The other player acts through the endpoints with her own token.
  SignIn(sara);
  StartMatch(sara);
  SignIn(ali);
  // Ali's random match joins Sara's waiting one: Sara plays first.
  const json joined = Get("/competition/game-handler/?action=start_game", ali.token);
  const int game = joined.at("game_id").get<int>();
  // Proves that Ali was put into Sara's waiting match; had he got a new one, he would be its first
  // player.
  ASSERT_EQ(joined.at("first_player").get<std::string>(), sara.username);
  for (const json& s : joined.at("sets"))
    DataManager::gameData->localData.notFinishedSets.push_back(s.at("id"));

  // Sara has not played set 1: it is her turn.
  CompetationController* c = OpenScreen(game);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(TextOf(c->txtStatus), "ﻒﯾﺮﺣ ﺖﺑﻮﻧ");
  EXPECT_EQ(TextOf(c->rivalScoresCanvas[0]), "نوبت حریف");
  ASSERT_TRUE(d.Tap(c->btnPlay)) << d.lastError();
  d.Advance(0.5);
  EXPECT_EQ(DialogMessage(), "باید صبر کنی تا نوبتشو بازی کنه.\nمیتونی تو این مدت بازی جدید شروع کنی.");
  // Still the value from SetUp, so the tap on play started nothing.
  EXPECT_EQ(PlaySettings::setID, 0);
  engine::Node* ok = d.world().screen().FindDescendant("btn_ok");
  ASSERT_NE(ok, nullptr);
  ASSERT_TRUE(d.Tap(ok)) << d.lastError();
  d.Advance(0.5);
  // An empty text means that the dialog is gone, so the later taps reach the screen.
  EXPECT_EQ(DialogMessage(), "");

  // Both record the same time: a draw, one point each.
  PlayTurn(sara, game, 20.5f);
  PlayTurn(ali, game, 20.5f);
  // The push handler refreshes the screen in front.
  ASSERT_TRUE(WelcomeController::refreshCompetation);
  WelcomeController::refreshCompetation();
  // Leaves canRefresh out of the wait on purpose: the checks below need the moment before the
  // score animation has ended.
  ASSERT_TRUE(RunUntil([c] { return !c->objLoading->activeSelf() && c->newlyFinishedSet == 0; }));
  EXPECT_EQ(c->newlyFinishedWinner, "draws");
  // The drawn set raises both totals: first shown one lower, then each side gets its star.
  EXPECT_FALSE(c->canRefresh);
  // The drawn set already counts, so the totals are 1 each; the screen starts from 1 - 1 = 0 and
  // raises them during the animation.
  EXPECT_EQ(TextOf(c->txtUserTotal), "0");
  EXPECT_EQ(TextOf(c->txtRivalTotal), "0");
  ASSERT_TRUE(RunUntil([c] { return c->canRefresh; }));
  EXPECT_TRUE(Shown(c->userWinningIconsCanvas[0]));
  EXPECT_TRUE(Shown(c->rivalWinningIconsCanvas[0]));
  EXPECT_EQ(c->userScoresCanvas[0]->color(), engine::Color::FromBytes(255, 235, 4));
  EXPECT_EQ(TextOf(c->txtUserTotal), "1");
  EXPECT_EQ(TextOf(c->txtRivalTotal), "1");
  // Set 2 is Ali's to start.
  EXPECT_TRUE(c->isUserStarter);
  EXPECT_EQ(TextOf(c->txtStatus), "ﻦﮐ ﯼﺯﺎﺑ");

  // Ali wins the other three sets on time.
  d.world().Instantiate("Common/TopBar", &d.world().sceneRoot());
  // Taken before the last sets are played, so that the difference at the end is just the match
  // reward.
  const int coinsBefore = DataManager::gameData->user.coin;
  // The starter alternates, so the turns run Ali, Sara for set 2, Sara, Ali for set 3 and Ali,
  // Sara for set 4. With the draw Ali gets 1 + 3 = 4 points and Sara stays at 1.
  PlayTurn(ali, game, 10.f);
  PlayTurn(sara, game, 30.f);
  PlayTurn(sara, game, 30.f);
  PlayTurn(ali, game, 10.f);
  PlayTurn(ali, game, 10.f);
  PlayTurn(sara, game, 30.f);
  c->Refresh();
  ASSERT_TRUE(RunUntil([c] { return !c->objLoading->activeSelf() && c->game->isFinished && c->canRefresh; }));
  EXPECT_EQ(TextOf(c->txtStatus), "ﺪﯾﺩﺮﺑ ﺎﻤﺷ");
  EXPECT_TRUE(Shown(c->imgUserFlag->node()));
  EXPECT_EQ(c->imgUserFlag->sprite, c->sprVictoryFlag);
  EXPECT_EQ(c->imgRivalFlag->sprite, c->sprLosingFlag);
  EXPECT_EQ(TextOf(c->txtUserTotal), "4");
  // Once the match is over, no set may still tell the user that it is his turn.
  for (int i = 0; i < 4; ++i)
    EXPECT_NE(TextOf(c->userScoresCanvas[static_cast<size_t>(i)]), "نوبت توئه") << i;
  Shot("match_finished_page");

  // The rewards come once, with the dialog, and reach the player's balance through the bar.
  ASSERT_TRUE(RunUntil([c] { return c->finishDialog != nullptr && c->finishDialog->IsOpen(); }));
  FinishDialogController* f = c->finishDialog;
  // Lets the dialog's opening run before its texts are read.
  d.Advance(1.5);
  Shot("match_finish_dialog");
  EXPECT_EQ(f->PartText("title"), "!ﯼﺪﺷ ﻩﺪﻧﺮﺑ .ﮏﯾﺮﺒﺗ");
  EXPECT_EQ(f->PartText("user_score"), "4");
  EXPECT_EQ(f->PartText("rival_score"), "1");
  EXPECT_EQ(f->PartText("coin"), "+" + std::to_string(f->amountOfCoin));
  // Without this check a reward of nothing would still satisfy the comparisons with amountOfCoin.
  EXPECT_GT(f->amountOfCoin, 0);
  EXPECT_EQ(DataManager::gameData->user.coin, coinsBefore + f->amountOfCoin);
  EXPECT_EQ(audio->effectsPlayed.back(), f->cheerAudio);

  // A video watched to the end doubles the coins: the server pays the same amount again.
  ASSERT_TRUE(f->canDoubleCoin);
  ASSERT_TRUE(Shown(f->btnDouble));
  ASSERT_TRUE(d.Tap(f->btnDouble)) << d.lastError();
  d.Advance(0.5);
  ASSERT_NE(ads->video(), nullptr);
  Shot("match_ad_video");
  // Plays the video past its end. The reward comes only when the finished video is closed, hence
  // the tap below.
  d.Advance(ads->videoSeconds + 0.2);
  ASSERT_TRUE(d.Tap(ads->video()->FindDescendant("btn_close"))) << d.lastError();
  // amountOfCoin stays the single reward while the label shows the double: a reward of 20 would
  // read "+40".
  ASSERT_TRUE(RunUntil([f] { return f->PartText("coin") == "+" + std::to_string(2 * f->amountOfCoin); }));
  EXPECT_FALSE(Shown(f->btnDouble));
  EXPECT_EQ(DataManager::gameData->user.coin, coinsBefore + 2 * f->amountOfCoin);
  ASSERT_TRUE(d.Tap(f->Part("close"))) << d.lastError();
  d.Advance(0.5);
  EXPECT_FALSE(f->IsOpen());
  // Loads the finished match once more; neither the dialog nor the coins may come a second time.
  c->Refresh();
  ASSERT_TRUE(RunUntil([c] { return !c->objLoading->activeSelf(); }));
  d.Advance(0.5);
  EXPECT_FALSE(f->IsOpen()) << "the rewards are shown once";
  EXPECT_EQ(DataManager::gameData->user.coin, coinsBefore + 2 * f->amountOfCoin);

  // On a finished match the play button only shows a message.
  ASSERT_TRUE(d.Tap(c->btnPlay)) << d.lastError();
  d.Advance(0.5);
  EXPECT_EQ(DialogMessage(), "بازی تمام شده.");
}

TEST_F(CompetitionFlow, TheLimitDialogOpensOneMatchAboveTheLimitAndAnExtraMatchIsBought) {
  Account me = NewAccount();
  SignIn(me);
  d.world().Instantiate("Common/TopBar", &d.world().sceneRoot());
  const auto& config = DataManager::gameData->config;
  // The loop and the text "3" in the limit dialog below depend on this value from the server's
  // configuration.
  ASSERT_EQ(config.maxActiveGames, 2);
  GamesListController* list = GamesListController::Open(&d.world().sceneRoot());
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(RunUntil([list] { return !list->loadingSpinner->activeSelf(); }));
  // Creates 2 + 1 = 3 matches: a new one is still allowed while two are running and refused while
  // three are.
  for (int i = 0; i < config.maxActiveGames + 1; ++i) {
    SCOPED_TRACE(i);
    // Cleared before each creation, so that the wait below cannot be satisfied by the match of the
    // previous round.
    list->openedMatch = nullptr;
    ASSERT_TRUE(d.Tap(list->btnCreateNewGame)) << d.lastError();
    ASSERT_TRUE(RunUntil([list] {
      return list->openedMatch != nullptr && list->openedMatch->game.has_value() &&
             !list->openedMatch->objLoading->activeSelf();
    }));
    EXPECT_EQ(TextOf(list->openedMatch->txtStatus), "ﻦﮐ ﯼﺯﺎﺑ");
    ASSERT_TRUE(d.Tap(list->openedMatch->btnBack)) << d.lastError();
    d.Advance(0.2);
    // Going back reloads the list, which has to hold one more match in each round: 1, 2, then 3.
    ASSERT_TRUE(RunUntil([list, i] { return static_cast<int>(list->runningGames.size()) == i + 1; }));
  }
  d.Advance(0.5);
  Shot("games_list");
  EXPECT_EQ(list->gameListScroller->numberOfCells(), config.maxActiveGames + 1);
  auto* row = list->gameListScroller->activeCells().begin()->second->GetComponent<GameListCellView>();
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(TextOf(row->statusText), "ﻦﮐ ﯼﺯﺎﺑ");

  // One more is refused: the limit dialog says how many may run and offers the ways out.
  list->openedMatch = nullptr;
  ASSERT_TRUE(d.Tap(list->btnCreateNewGame)) << d.lastError();
  engine::Node* limit = list->dialog_for_create_new_game_limit;
  ASSERT_TRUE(RunUntil([limit] { return limit->activeSelf(); }));
  d.Advance(1.2);
  Shot("games_limit");
  EXPECT_EQ(
      engine::TestDriver::TextOf(limit->FindDescendant("txt_limit")),
      "حداکثر 3 بازي فعال ميتوني داشته باشي.\nاگه بيشتر ميخواي، بايد يکي از راه هاي زير رو انتخاب کني.");
  EXPECT_EQ(engine::TestDriver::TextOf(limit->FindDescendant("extra_price")),
            std::to_string(config.costExtraGame));
  // It was cleared before the tap, so null shows that the refusal opened no match.
  EXPECT_EQ(list->openedMatch, nullptr);

  const int coins = DataManager::gameData->user.coin;
  ASSERT_GE(coins, config.costExtraGame);
  ASSERT_TRUE(d.Tap(limit->FindDescendant("btn_extra_coin"))) << d.lastError();
  ASSERT_TRUE(
      RunUntil([list] { return list->openedMatch != nullptr && list->openedMatch->game.has_value(); }));
  EXPECT_EQ(DataManager::gameData->user.coin, coins - config.costExtraGame);
  // Asks the server itself instead of trusting the client's list: three matches within the limit
  // and the bought one make 2 + 2 = 4.
  json games = Get("/competition/game-handler/?action=get_user_games&method=2", me.token);
  EXPECT_EQ(games.at(0).size(), static_cast<size_t>(config.maxActiveGames + 2));
}

TEST_F(CompetitionFlow, AFriendlyInvitationIsAcceptedAndAnotherRefused) {
  Account ali = NewAccount(), sara = NewAccount();
  SignIn(ali);
  // Has to be read now, because signing in as Sara puts her id into the same record.
  const int aliId = DataManager::gameData->user.userId;
  ASSERT_GT(aliId, 0);
  SignIn(sara);
  d.world().Instantiate("Common/TopBar", &d.world().sceneRoot());
  GamesListController* list = GamesListController::Open(&d.world().sceneRoot());
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(RunUntil([list] { return !list->loadingSpinner->activeSelf(); }));
  std::vector<int> invitations;
  for (int i = 0; i < 2; ++i) {
    list->openedMatch = nullptr;
    list->CreateNewGame(false, false, aliId);  // as the player search does
    ASSERT_TRUE(
        RunUntil([list] { return list->openedMatch != nullptr && list->openedMatch->game.has_value(); }));
    CompetationController* m = list->openedMatch;
    // The ids are kept to tell later which of the two invitations was accepted and which refused.
    invitations.push_back(m->game->id);
    EXPECT_EQ(TextOf(m->txtStatus), "ﺵﺮﯾﺬﭘ ﺭﺎﻈﺘﻧﺍ ﺭﺩ\nﻒﯾﺮﺣ ﻂﺳﻮﺗ ﺖﺳﺍﻮﺧﺭﺩ");
    ASSERT_TRUE(d.Tap(m->btnBack)) << d.lastError();
    d.Advance(0.2);
  }
  ASSERT_TRUE(RunUntil([list] { return list->runningGames.size() == 2; }));
  d.Advance(0.3);
  auto* row = list->gameListScroller->activeCells().begin()->second->GetComponent<GameListCellView>();
  EXPECT_EQ(TextOf(row->statusText), "ﺖﺳﺍﻮﺧﺭﺩ ﺵﺮﯾﺬﭘ ﺭﺎﻈﺘﻧﺍ ﺭﺩ");
  EXPECT_TRUE(row->cancelFirndlyGameBtn->activeSelf());
  // Sara's list is removed before the account changes, so it cannot act on Ali's data.
  list->node()->Destroy();
  d.Advance(0.1);

  // Ali is asked about one invitation per drawing.
  DataManager::gameData = Zekora::Models::GameData{};
  // Ali signs in on a blank record, so none of Sara's games or notes can show up in his list.
  SignIn(ali);
  list = GamesListController::Open(&d.world().sceneRoot());
  const std::string question = "درخواست بازی دوستانه از طرف " + sara.username + " رو قبول می کنی؟";
  ASSERT_TRUE(RunUntil([this, &question] { return DialogMessage() == question; }));
  d.Advance(0.5);
  Shot("games_invitation");
  ASSERT_TRUE(d.Tap(d.world().screen().FindDescendant("btn_ok"))) << d.lastError();
  ASSERT_TRUE(
      RunUntil([list] { return list->openedMatch != nullptr && list->openedMatch->game.has_value(); }));
  const int accepted = list->openedMatch->game->id;
  // Which invitation is asked about first is left open; either of the two is accepted here.
  EXPECT_NE(std::find(invitations.begin(), invitations.end(), accepted), invitations.end());
  // The invited player opens the match: after accepting, Ali is on turn and the starter of the
  // first set.
  EXPECT_TRUE(list->openedMatch->isUserTurn);
  EXPECT_TRUE(list->openedMatch->isUserStarter);
  ASSERT_TRUE(d.Tap(list->openedMatch->btnBack)) << d.lastError();
  d.Advance(0.5);

  // Drawing the list again brings up the question about the invitation that is left.
  list->GetUserGames();
  ASSERT_TRUE(RunUntil([this, &question] { return DialogMessage() == question; }));
  d.Advance(0.5);
  ASSERT_TRUE(d.Tap(d.world().screen().FindDescendant("btn_cancel"))) << d.lastError();
  // Whichever invitation was not accepted above must be the one refused now.
  const int refused = invitations[0] == accepted ? invitations[1] : invitations[0];
  // Waits for the refused match to leave the list as well as for the loading mark, so the size
  // checked below is final.
  ASSERT_TRUE(RunUntil([list, refused] {
    return !list->objLoading->activeSelf() &&
           std::none_of(list->runningGames.begin(), list->runningGames.end(),
                        [refused](const Zekora::Models::GameModel& g) { return g.id == refused; });
  }));
  EXPECT_EQ(list->runningGames.size(), 1u);
  EXPECT_EQ(list->runningGames[0].id, accepted);
}

// A finished match of "Ali" (first player) against "Sara" as the server sends it once.
Zekora::Models::GameModel Finished(int aliPoints, int saraPoints, bool byTime, const std::string& rewards) {
  // Built by hand, so the dialog can be tested without playing a match. The caller sets the
  // points, the way it ended and the rewards text, a list of "key:value" pairs; a blank text means
  // no rewards.
  Zekora::Models::GameModel g;
  g.id = 41;
  g.firstPlayer = "Ali";
  g.secondPlayer = "Sara";
  g.isFinished = true;
  g.finishedByTime = byTime;
  g.turn = true;  // after a time-out: Sara was to play
  g.firstPlayerScore = aliPoints;
  g.secondPlayerScore = saraPoints;
  g.currentSet = 4;
  // Four sets with default values; the points are given directly above and do not follow from the
  // sets.
  g.sets.resize(4);
  g.user_rewards = rewards;
  return g;
}

TEST_F(CompetitionFlow, FinishDialogVariants) {
  // The level check after the rewards goes to the server under a real account.
  DataManager::gameData->user.token = NewAccount().token;
  // Makes the client the first player of the matches from Finished, so aliPoints are the user's
  // own.
  DataManager::gameData->user.username = "Ali";
  DataManager::gameData->information.iq = true;
  DataManager::gameData->information.isRated = true;
  // What one finished match should look like in the dialog. `cheer` matters only if `sound` is
  // true, and userScore is empty where a timer takes the place of the points.
  struct Case {
    const char* name;
    Zekora::Models::GameModel game;
    const char* title;
    bool sound;  // false: no sound at all
    bool cheer;
    bool userBox, rivalBox, userTimer;
    const char* userScore;
    const char* coin;
    bool userStars;
  };
  // In the first case Ali has 1 point against 2 but wins, because Sara let the time run out. A
  // gain of 0 coins is shown without a plus. The draw's rewards have spaces around them and no
  // double_coin entry, so both must be accepted.
  const Case cases[] = {
      {"won on time", Finished(1, 2, true, "coin:20,xp:30,score:10,double_coin:true"), "!ﯼﺪﺷ ﻩﺪﻧﺮﺑ .ﮏﯾﺮﺒﺗ",
       true, true, true, false, true, "", "+20", true},
      {"lost on score", Finished(1, 3, false, "coin:0,xp:10,score:0,double_coin:false"), "!ﯽﺘﺧﺎﺑ ﻪﻧﺎﻔﺳﺎﺘﻣ",
       true, false, true, true, false, "1", "0", false},
      {"draw", Finished(2, 2, false, " coin:10,xp:15,score:4 "), "!ﯼﻭﺎﺴﻣ", false, false, true, true, false,
       "2", "+10", false},
  };
  d.world().Instantiate("Common/TopBar", &d.world().sceneRoot());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FinishDialogController* f = FinishDialogController::Create(&d.world().sceneRoot());
    ASSERT_NE(f, nullptr);
    // The sounds of the previous case would otherwise be counted here too.
    audio->effectsPlayed.clear();
    const int coins = DataManager::gameData->user.coin;
    ASSERT_TRUE(f->Show(c.game, nullptr));
    // A second Show while the dialog is open is turned down by returning false.
    EXPECT_FALSE(f->Show(c.game, nullptr)) << "already open";
    d.Advance(1.2);
    EXPECT_EQ(f->PartText("title"), c.title);
    if (c.sound) {
      ASSERT_FALSE(audio->effectsPlayed.empty());
      // The sound of the result comes first; other effects may follow it.
      EXPECT_EQ(audio->effectsPlayed.front(), c.cheer ? f->cheerAudio : f->loseAudio);
    } else {
      // A draw may still make other sounds; only the two that announce a win or a loss are ruled
      // out.
      for (const std::string& e : audio->effectsPlayed) {
        EXPECT_NE(e, f->cheerAudio);
        EXPECT_NE(e, f->loseAudio);
      }
    }
    engine::Node* userBox = f->Part("user")->FindDescendant("aa");
    engine::Node* rivalBox = f->Part("rival")->FindDescendant("aa");
    EXPECT_EQ(userBox->activeSelf(), c.userBox);
    EXPECT_EQ(rivalBox->activeSelf(), c.rivalBox);
    EXPECT_EQ(userBox->FindDescendant("timer")->activeSelf(), c.userTimer);
    // The one time-out among the cases was Sara's, and it puts the timer on the winner's side, so
    // the rival's timer stays hidden.
    EXPECT_FALSE(rivalBox->FindDescendant("timer")->activeSelf());
    EXPECT_EQ(f->PartText("user_score"), c.userScore);
    EXPECT_EQ(f->PartText("coin"), c.coin);
    EXPECT_EQ(f->Part("user_stars")->activeSelf(), c.userStars);
    // The coins shown are also added to the balance: 20, 0 and 10 in the three cases.
    EXPECT_EQ(DataManager::gameData->user.coin, coins + f->amountOfCoin);
    f->Close();
    d.Advance(0.5);
    EXPECT_FALSE(f->IsOpen());
    // Each case creates its own dialog, so the old one is removed before the next is made.
    f->node()->Destroy();
    d.Advance(0.1);
  }
}

TEST_F(CompetitionFlow, FinishDialogListSkipsMatchesWithoutRewards) {
  // Same name as the first player in Finished, so the dialogs are drawn from Ali's side.
  DataManager::gameData->user.username = "Ali";
  FinishDialogController* f = FinishDialogController::Create(&d.world().sceneRoot());
  ASSERT_NE(f, nullptr);
  int ended = 0;
  f->onCompletelyEnd = [&ended] { ++ended; };
  // An empty text and one of spaces both count as no rewards. With nothing to show, the end is
  // reported within the call, once for the whole list.
  f->ShowListOfGames({Finished(3, 1, false, ""), Finished(1, 3, false, "  ")}, "");
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(f->IsOpen());

  // With rewards: one dialog at a time, the next a second after the close.
  f->onCompletelyEnd = [&ended] { ++ended; };
  // The middle match has no rewards and is passed over, so the win is followed directly by the
  // loss.
  f->ShowListOfGames({Finished(3, 1, false, "coin:20,xp:30,score:10"), Finished(1, 1, false, ""),
                      Finished(1, 3, false, "coin:0,xp:10,score:0")},
                     "");
  EXPECT_TRUE(f->IsOpen());
  d.Advance(0.5);
  EXPECT_EQ(f->PartText("title"), "!ﯼﺪﺷ ﻩﺪﻧﺮﺑ .ﮏﯾﺮﺒﺗ");
  ASSERT_TRUE(d.Tap(f->Part("close"))) << d.lastError();
  d.Advance(0.5);
  EXPECT_FALSE(f->IsOpen());
  // Half a second after the close nothing is open yet; at 0.5 + 1 = 1.5 seconds the one-second gap
  // is over and the next dialog is up.
  d.Advance(1);
  EXPECT_TRUE(f->IsOpen());
  EXPECT_EQ(f->PartText("title"), "!ﯽﺘﺧﺎﺑ ﻪﻧﺎﻔﺳﺎﺘﻣ");
  // Still the count from the first list: the end is not reported between two dialogs.
  EXPECT_EQ(ended, 1);
  ASSERT_TRUE(d.Tap(f->Part("close"))) << d.lastError();
  // Long enough for the gap after the last dialog, after which the end is reported and the count
  // goes from 1 to 2.
  d.Advance(1.5);
  EXPECT_EQ(ended, 2);
}

}  // namespace
}  // namespace play_test
