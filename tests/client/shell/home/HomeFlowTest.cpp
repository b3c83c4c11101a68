// The home screen against a real norvane-server, driven headless the way a player would:
// its start-up requests and their failures, the page strip, the back key.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <functional>
#include <thread>

#include "ServerProcess.h"
#include "client/core/store/DataManager.h"
#include "client/core/web/WebService.h"
#include "client/matches/GameController.h"
#include "client/matches/exercises/MiniGamesListController.h"
#include "client/shell/BackController.h"
#include "client/shell/HomeController.h"
#include "client/shell/MessageController.h"
#include "client/shell/SmallControllers.h"
#include "client/shell/home/HomeComponents.h"
#include "client/shell/home/Navigation.h"
#include "client/shell/home/Pages.h"
#include "client/social/avatar/AvatarController.h"
#include "engine/core/node.h"
#include "engine/platform/platform.h"
#include "engine/testing/driver.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "tests/client/shell/ShellTestSupport.h"
#include "tests/client/support/PlayFixture.h"

namespace home_test {
namespace {

using namespace Zekora::Controllers;
using engine::Node;
using Project::Common::Controllers::DataManager;

// Drives the home screen from scene load to visible result against one server process that the
// suite shares, while each test gets its own client and fixture. SetUp resets the static state the
// controllers keep between scenes and swaps scene loading, analytics and the tutorial form sender
// for recorders, so a test can assert on what the screen asked for. The usual path is NewGuest to
// make an account over HTTP, SignIn to write it to the store, then OpenHome to load the scene and
// wait for its data. Tests of a failing server point BASE_URL elsewhere before the scene starts.
class HomeFlow : public play_test::PlayFixture<> {
 protected:
  // Runs once before the first test of the suite, so accounts made by one test still exist in the
  // next. Tests that need an account stay independent by making a new guest.
  static void SetUpTestSuite() { server = new play_test::ServerProcess(); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }

  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so nothing is driven against a
    // server that is not there. TearDown still runs.
    ASSERT_TRUE(server->ready()) << "norvane-server did not start";
    OpenClient("home-client", server->url(), play_test::Media::Always);
    RegisterGameCardController();
    RegisterHomeComponents();
    // The service is a member of this fixture, which gtest destroys after each test, so TearDown
    // has to take the pointer back.
    GameAnalytics::service = &analytics;
    // Answers every form with success before the call returns, so the sender's success path runs
    // without the network. Only values of fields named "key" are kept, which is where the tutorial
    // flag travels.
    Zekora::Store::SetFormSender([this](engine::Node*, Zekora::Store::FormRequest r,
                                        std::function<void(Zekora::Store::FormReply)> done) {
      for (auto& [k, v] : r.fields)
        if (k == "key") flagsMarked.push_back(v);
      if (done) done(Zekora::Store::FormReply{true, 200, {}});
    });
    // The status is static and outlives the scene. Left at "initialized" by an earlier test, it
    // would make the next load of the menu skip its start-up requests.
    HomeController::initializingStatus.value = "notStarted";
    // The update tests overwrite this with older versions; setting it here keeps such a value from
    // reaching the next test.
    HomeController::appVersion = engine::GetPlatform().AppVersion();
    // Scene changes are recorded by name and not carried out, so the home screen stays loaded and
    // can still be inspected after it asked to leave.
    HomeController::loadScene = [this](engine::World&, const std::string& s) { scenes.push_back(s); };
    BackController::closeFinishDialog = nullptr;
    BackController::disableBack = false;
    MenuScrollController::currentPage = MenuScrollController::kHomePage;
    MenuController::startPage = "home";
  }
  // The scene hook and the form sender capture this fixture, and a test may leave a finish-dialog
  // hook that refers to its own locals. They are dropped here before those objects are used again
  // by a later test.
  void TearDown() override {
    HomeController::loadScene = nullptr;
    BackController::closeFinishDialog = nullptr;
    HomeController::initializingStatus.value = "notStarted";
    GameAnalytics::service = nullptr;
    Zekora::Store::SetFormSender(nullptr);
    CloseClient();
  }

  // Every request of the screen has been answered and handled.
  bool Settled() { return PlayFixture::Settled(0.2); }

  // A new guest on the server; with `welcomeSeen` the welcome tutorial is already behind them.
  std::string NewGuest(bool welcomeSeen) {
    // The last colon of the URL is the one before the port, so an address ending in ":9" yields 9.
    // Searching from the front would stop at the colon after the scheme.
    httplib::Client c("127.0.0.1", std::stoi(server->url().substr(server->url().rfind(':') + 1)));
    auto r = c.Get("/user_management/create_random_user/?start_coin=1000");
    // The result is empty when no answer came, so it has to be tested before its status is read.
    // Callers pass the empty token of a failed request straight on to SignIn.
    if (!r || r->status != 200) return {};
    // A reply without the field gives an empty token, while a body that is not JSON throws and
    // fails the test.
    std::string token = nlohmann::json::parse(r->body).value("auth_token", "");
    // The flag is stored with the account and not in the client's store, so it reaches the screen
    // through the start-up data. Without it the tutorial overlay opens on top of the page the test
    // wants to tap.
    if (welcomeSeen)
      c.Post("/user_management/add_extra_data/", {{"Authorization", "Token " + token}},
             "key=welcome&value=true", "application/x-www-form-urlencoded");
    return token;
  }
  // The name and the 77 coins are deliberately unlike the guest's server data, which starts at
  // 1000 coins, so a test can tell whether start-up replaced them. Saving puts the session on disk
  // too, where the sign-out test expects it to be wiped.
  void SignIn(const std::string& token) {
    DataManager::gameData->user.token = token;
    DataManager::gameData->user.username = "player";
    DataManager::gameData->user.coin = 77;
    ASSERT_TRUE(DataManager::gameData->Save());
  }
  // Opens the home screen as a signed-in guest and waits for its start-up data.
  void OpenHome() {
    // A failed ASSERT leaves only this helper; the calling test goes on. The scene starts its
    // requests by itself when the status is "notStarted", and after "initialized" the remaining
    // requests are awaited too, so pictures and dialogs can be checked straight away.
    ASSERT_TRUE(d.StartScene("menu"));
    ASSERT_TRUE(RunUntil([] { return HomeController::initializingStatus.Value() == "initialized"; }));
    ASSERT_TRUE(Settled());
  }
  // The simple dialogs on screen, by title.
  std::vector<std::string> DialogTitles() {
    // Dialogs lacking a title node or its Text are passed over. Comparing the returned list with
    // an expected one checks the number of titled dialogs as well as their wording.
    std::vector<Node*> found;
    Collect(&d.world().screen(), "simple_dialog", found);
    std::vector<std::string> titles;
    for (Node* n : found)
      if (auto* t = n->Find("panel/title"))
        if (auto* text = t->GetComponent<engine::Text>()) titles.push_back(text->text());
    return titles;
  }
  // With NORVANE_HOME_SHOTS=<folder>, the screen as it is now goes to <folder>/<name>.png.
  void Shot(const std::string& name) { ScreenshotInto("NORVANE_HOME_SHOTS", name); }
  // Both lookups use the canvas without a null check, so a scene with a "Canvas" must be loaded
  // first.
  HomeController* Home() { return d.Find("Canvas")->GetComponent<HomeController>(); }
  MenuScrollController* Strip() { return FindInScene<MenuScrollController>(d.Find("Canvas")); }

  static inline play_test::ServerProcess* server = nullptr;
  shell_test::RecordingAnalytics analytics;
  std::vector<std::string> scenes;
  std::vector<std::string> flagsMarked;  // tutorial keys marked as seen on the server
};

// A refused token has to end the session everywhere: one change to the welcome scene, an emptied
// user in memory and on disk, and a status back at "notStarted" so that the next sign-in runs the
// start-up again. No dialog may explain it.
TEST_F(HomeFlow, RefusedTokenClearsTheStoreAndGoesBackToWelcome) {
  SignIn("0000000000000000000000000000000000000000000000000000000000000000");
  ASSERT_TRUE(d.StartScene("menu"));
  ASSERT_TRUE(RunUntil([this] { return !scenes.empty(); }));
  EXPECT_EQ(scenes, std::vector<std::string>{"welcome"});
  EXPECT_EQ(HomeController::initializingStatus.Value(), "notStarted");
  EXPECT_EQ(DataManager::gameData->user.username, "");
  EXPECT_EQ(DataManager::gameData->user.token, "");
  // Reading the file into a fresh object shows that the wipe was saved; the 77 coins SignIn wrote
  // must have become 0.
  Zekora::Models::GameData saved;
  std::string error;
  ASSERT_TRUE(Zekora::Models::GameData::Load(saved, error)) << error;
  EXPECT_EQ(saved.user.username, "");
  EXPECT_EQ(saved.user.token, "");
  EXPECT_EQ(saved.user.coin, 0);
  EXPECT_TRUE(DialogTitles().empty());
}

// Both cases reach "disconnected" and differ in whether a dialog offers a retry. Each then
// recovers against the real server within the same client, which shows that neither way leaves the
// screen stuck.
TEST_F(HomeFlow, NoAnswerOffersARetryOnlyWithoutStoredStartUpData) {
  struct Case {
    const char* what;
    bool storedRules;
    std::vector<std::string> dialogs;
  };
  const Case cases[] = {
      {"never had the start-up data", false, {"خطا در ارتباط"}},
      {"works from the stored data", true, {}},
  };
  const std::string token = NewGuest(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The message queue is shared by the whole client, so a dialog left from the previous case
    // would show up in this one's titles.
    MessageController::ClearQueue();
    HomeController::initializingStatus.value = "notStarted";
    SignIn(token);
    DataManager::gameData->gameRules.clear();
    // A single rule is enough for the screen to carry on quietly. By the second case the recovery
    // of the first has also filled the mini-game catalogue.
    if (c.storedRules) DataManager::gameData->gameRules = {"قانون"};
    // A port nobody listens on.
    Zekora::Web::WebService::BASE_URL = "http://127.0.0.1:9";
    ASSERT_TRUE(d.StartScene("menu"));
    ASSERT_TRUE(RunUntil([] { return HomeController::initializingStatus.Value() == "disconnected"; }));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(DialogTitles(), c.dialogs);
    // The loading cover must go even though nothing was loaded, or the player could not reach the
    // retry or the stored pages.
    EXPECT_FALSE(d.Find("Canvas/objLoading")->activeSelf());
    // The server comes back: the retry, or the next answered request, starts the screen again.
    Zekora::Web::WebService::BASE_URL = server->url();
    // Without a dialog there is no button to press, so an ordinary ranking request plays the part
    // of the next answered one and restarts the start-up.
    if (c.dialogs.empty())
      Home()->GetUserRanking();
    else
      ASSERT_TRUE(d.Tap("Canvas/container/simple_dialog/panel/buttons/btn_ok")) << d.lastError();
    ASSERT_TRUE(RunUntil([] { return HomeController::initializingStatus.Value() == "initialized"; }));
    ASSERT_TRUE(Settled());
    EXPECT_FALSE(DataManager::gameData->miniGameTypes.empty());
    EXPECT_TRUE(DialogTitles().empty());
  }
}

// A stand-in for the game server that answers the start-up requests as a test wants.
class StandInServer {
 public:
  // Takes the version reply as raw JSON and the status of the start-up reply, the two things on
  // which the tests differ. Routes are registered before listening begins, and the constructor
  // returns only once the server is running.
  StandInServer(std::string version, int initialStatus) {
    // A short keep-alive, so that stopping does not wait for idle connections.
    http_.set_keep_alive_timeout(1);
    http_.set_tcp_nodelay(true);
    // The text is captured by value because the handler outlives the constructor's parameter.
    http_.Get("/api/app-version/get_last_version/", [version](const httplib::Request&, httplib::Response& r) {
      r.set_content(version, "application/json");
    });
    // The body is the same error for any status, so the status alone decides how the client
    // reacts.
    http_.Get("/api/initial/", [initialStatus](const httplib::Request&, httplib::Response& r) {
      r.status = initialStatus;
      r.set_content(R"({"status": "error", "description": "خطا"})", "application/json");
    });
    http_.Get("/avatar/all_items/",
              [](const httplib::Request&, httplib::Response& r) { r.set_content("[]", "application/json"); });
    // Binding apart from listening makes the port known before the thread starts, and letting the
    // system pick it avoids clashes with the real server.
    port_ = http_.bind_to_any_port("127.0.0.1");
    // Listening blocks, so it needs its own thread. The wait below matters for short tests too: a
    // stop that came before the server was running would have no effect, and the join would then
    // hang.
    thread_ = std::thread([this] { http_.listen_after_bind(); });
    while (!http_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~StandInServer() {
    // Stopping makes the listening call return, which is what lets the join finish. The thread
    // must be joined here, since destroying a joinable std::thread ends the process.
    http_.stop();
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  httplib::Server http_;
  std::thread thread_;
  int port_ = 0;
};

// The start-up request is answered with 401 here, yet the update dialog has to be the only one on
// screen. Its first button may be pressed without closing it, so a player cannot get past the
// update.
TEST_F(HomeFlow, AnUpdateThatMustBeTakenLeavesOnlyUpdatingOrLeaving) {
  StandInServer standIn(
      R"({"id": 2, "version_number": "9.0.0", "description": "تازه", "app_link": "https://norvane.example/get", "mandatory": true})",
      401);
  std::vector<std::string> opened;
  // Keeps the link from reaching a real browser; returning true reports it as opened. The lambda
  // refers to a local list, so the opener is removed at the end of the test.
  engine::GetPlatform().SetUrlOpener([&opened](const std::string& u) {
    opened.push_back(u);
    return true;
  });
  // The quit request is a flag on the shared platform object. Clearing it before and after keeps
  // this test's answer apart from those of its neighbours.
  engine::GetPlatform().ResetQuit();
  Zekora::Web::WebService::BASE_URL = standIn.url();
  SignIn("a-token");
  ASSERT_TRUE(d.StartScene("menu"));
  ASSERT_TRUE(RunUntil([this] { return !DialogTitles().empty(); }));
  ASSERT_TRUE(Settled());
  EXPECT_EQ(DialogTitles(), std::vector<std::string>{"بروزرسانی"});
  // The description from the version reply is appended on its own line after the fixed wording.
  EXPECT_EQ(d.TextOf("Canvas/container/simple_dialog/panel/rtltxt_message"),
            "نسخه جدیدی از نروین منتشر شده است. بروزرسانی به این نسخه به دلیل تغییرات گسترده "
            "اجباریست.\nتغییرات:\nتازه");
  // Updating opens the store page and the dialog stays; the other button ends the run.
  ASSERT_TRUE(d.Tap("Canvas/container/simple_dialog/panel/buttons/btn_ok")) << d.lastError();
  // Gives a closing dialog time to disappear, so finding it afterwards shows that it really
  // stayed.
  d.Advance(0.6);
  EXPECT_EQ(opened, std::vector<std::string>{"https://norvane.example/get"});
  EXPECT_EQ(DialogTitles(), std::vector<std::string>{"بروزرسانی"});
  EXPECT_FALSE(engine::GetPlatform().quitRequested());
  ASSERT_TRUE(d.Tap("Canvas/container/simple_dialog/panel/buttons/btn_cancel")) << d.lastError();
  EXPECT_TRUE(engine::GetPlatform().quitRequested());
  engine::GetPlatform().ResetQuit();
  engine::GetPlatform().SetUrlOpener(nullptr);
}

// Unlike a refused token, a 500 keeps the session, and unlike an unreachable server it leaves the
// status at "notStarted" and offers no retry. The dialog's single tested button quits.
TEST_F(HomeFlow, AServerFaultSaysSoAndTheOnlyWayOnIsOut) {
  StandInServer standIn(
      R"({"id": 1, "version_number": "0.1.0", "description": "", "app_link": "", "mandatory": false})", 500);
  engine::GetPlatform().ResetQuit();
  Zekora::Web::WebService::BASE_URL = standIn.url();
  HomeController::appVersion = "0.1.0";
  SignIn("a-token");
  ASSERT_TRUE(d.StartScene("menu"));
  ASSERT_TRUE(RunUntil([this] { return !DialogTitles().empty(); }));
  EXPECT_EQ(DialogTitles(), std::vector<std::string>{"مشکلی پیش آمده!"});
  EXPECT_EQ(HomeController::initializingStatus.Value(), "notStarted");
  EXPECT_EQ(DataManager::gameData->user.token, "a-token");
  EXPECT_FALSE(d.Find("Canvas/objLoading")->activeSelf());
  ASSERT_TRUE(d.Tap("Canvas/container/simple_dialog/panel/buttons/btn_ok")) << d.lastError();
  EXPECT_TRUE(engine::GetPlatform().quitRequested());
  engine::GetPlatform().ResetQuit();
}

// Follows one guest through the start-up, the sound switch, the exercise list, the difficulty
// bubble and the lock dialog. The steps share one scene and build on each other, so their order
// matters.
TEST_F(HomeFlow, StartUpFillsTheStoreAndThePlayerCard) {
  SignIn(NewGuest(true));
  OpenHome();
  // A reference to the live store, so the later checks see what the taps below change.
  const auto& data = *DataManager::gameData;
  EXPECT_FALSE(data.miniGameTypes.empty());
  EXPECT_FALSE(data.gameRules.empty());
  EXPECT_FALSE(data.AvatarObj.empty());
  // SignIn wrote "player" and 77 coins; another name and the 1000 coins given at creation show
  // that the server's data replaced them.
  EXPECT_NE(data.user.username, "player");
  EXPECT_EQ(data.user.coin, 1000);
  EXPECT_EQ(data.localData.numberOfDaysLoggedIn, 1);
  EXPECT_EQ(data.localData.lastLoginDate, Zekora::Models::LocalDataModel::TodayText());
  EXPECT_EQ(d.TextOf("Canvas/scrollMenu/pages/page_home/content/column/playerCard/playerName"),
            data.user.username);
  Shot("home");
  // The sound switch on the home page flips the setting and its picture.
  const std::string sound = "Canvas/scrollMenu/pages/page_home/content/btn_sound";
  // The tap goes to the button while the picture that changes belongs to its child. The second tap
  // puts the setting back as it was.
  auto* icon = d.Find(sound + "/soundSettingBtn")->GetComponent<engine::Image>();
  EXPECT_EQ(icon->sprite, "UI/icon_sound_on");
  ASSERT_TRUE(d.Tap(sound)) << d.lastError();
  EXPECT_FALSE(DataManager::gameData->localData.isMusicOn);
  EXPECT_EQ(icon->sprite, "UI/icon_sound_off");
  ASSERT_TRUE(d.Tap(sound)) << d.lastError();
  EXPECT_TRUE(DataManager::gameData->localData.isMusicOn);
  // The figure's pictures came from the server.
  auto* avatar = d.Find("Canvas/scrollMenu/pages/page_home")->GetComponentInChildren<AvatarController>();
  ASSERT_NE(avatar, nullptr);
  EXPECT_FALSE(avatar->placeholder->activeSelf());
  EXPECT_FALSE(avatar->brain->file.empty());
  // The exercise list was built from the catalogue when its page was first shown.
  Strip()->ChangePage(MenuScrollController::kExercisePage);
  d.Advance(0.6);
  // Content holds one node per section, with the header as child 0 and the cards under child 1.
  // Child(0)->Child(1)->Child(0) is therefore the first card of the first section.
  Node* list = d.Find("Canvas/scrollMenu/pages/page_exercise/content/list/Viewport/Content");
  ASSERT_NE(list, nullptr);
  EXPECT_GT(list->childCount(), 0u);
  EXPECT_TRUE(DialogTitles().empty());
  Shot("exercise");
  // A card's tap offers the three difficulties.
  ASSERT_TRUE(d.Tap(list->Child(0)->Child(1)->Child(0)->Path())) << d.lastError();
  d.Advance(0.8);
  EXPECT_NE(d.Find("Canvas/container/DifficultyTooltip"), nullptr);
  Shot("difficulty");
  // A tap beside the bubble closes it.
  ASSERT_TRUE(d.Tap("Canvas/container/DifficultyTooltip")) << d.lastError();
  // One frame is enough because the bubble is removed without a closing animation.
  d.Frame();
  EXPECT_EQ(d.Find("Canvas/container/DifficultyTooltip"), nullptr);
  // The lock dialog names the level and offers a paid try and the accelerator.
  auto* exercises = FindInScene<MiniGamesListController>(d.Find("Canvas"));
  // Called directly because a tap opens this dialog only for a locked game whose free tries are
  // used up, which a new guest does not have.
  exercises->OpenGameLockDialog(list->Child(0)->Child(1)->Child(0), data.miniGameTypes[0], 1);
  d.Advance(0.6);
  EXPECT_TRUE(exercises->lockGameDialog->isOpen);
  // The label holds text already shaped and reversed for right-to-left display, so the expected
  // Persian is in that form, unlike the plain text the dialog titles are compared with.
  EXPECT_EQ(d.TextOf("Canvas/lockGameDialog/panel/buttons/dialogPlayBtn/label"),
            std::to_string(data.config.costOfTryLockedGames) + "<b> ﻦﮐ ﻥﺎﺤﺘﻣﺍ</b>");
  Shot("lock");
  ASSERT_TRUE(d.Tap("Canvas/lockGameDialog/panel/btn_close")) << d.lastError();
  d.Advance(0.6);
  EXPECT_FALSE(exercises->lockGameDialog->isOpen);
}

// The offer depends on the date stored when the dialog was last shown. The test moves that date
// and not the clock.
TEST_F(HomeFlow, OptionalUpdateIsOfferedOnceADay) {
  SignIn(NewGuest(true));
  // Older than the version the real server reports, so an update is available without being
  // mandatory.
  HomeController::appVersion = "0.0.1";
  OpenHome();
  EXPECT_EQ(DialogTitles(), std::vector<std::string>{"بروزرسانی"});
  // Checked before the dialog is answered: showing it is what uses up the day's offer, whichever
  // button follows.
  EXPECT_EQ(DataManager::gameData->localData.lastDateOfShowingUpdateDialog,
            Zekora::Models::LocalDataModel::TodayText());
  Shot("update");
  ASSERT_TRUE(d.Tap("Canvas/container/simple_dialog/panel/buttons/btn_cancel")) << d.lastError();
  d.Advance(0.6);
  EXPECT_TRUE(DialogTitles().empty());

  // The same day again: nothing is offered.
  HomeController::initializingStatus.value = "notStarted";
  OpenHome();
  EXPECT_TRUE(DialogTitles().empty());

  // The next day it is offered again.
  DataManager::gameData->localData.lastDateOfShowingUpdateDialog = "01/01/2000";
  // Without this reset the menu would load without a start-up, and no version would be asked for
  // at all.
  HomeController::initializingStatus.value = "notStarted";
  OpenHome();
  EXPECT_EQ(DialogTitles(), std::vector<std::string>{"بروزرسانی"});
}

// The status stays "initialized" here, unlike in the update test, so loading the menu again must
// make no start-up requests.
TEST_F(HomeFlow, TheAppsOwnVersionIsOfferedNothingAndAReturnDoesNotRepeatTheStartUp) {
  SignIn(NewGuest(true));
  OpenHome();
  EXPECT_TRUE(DialogTitles().empty());
  int days = DataManager::gameData->localData.numberOfDaysLoggedIn;
  // The emptied catalogue serves as a marker: a second start-up would fill it again, and could
  // also count another login day.
  DataManager::gameData->miniGameTypes.clear();
  ASSERT_TRUE(d.StartScene("menu"));
  ASSERT_TRUE(Settled());
  EXPECT_TRUE(DataManager::gameData->miniGameTypes.empty());
  EXPECT_EQ(DataManager::gameData->localData.numberOfDaysLoggedIn, days);
}

// The screen is 1080 units wide, so the turning point is 216: a drag of 205.2 snaps back and one
// of 216 turns the page. Dragging left, a negative dx, leads to the next page, and the first and
// last pages hold even for half a screen.
TEST_F(HomeFlow, DragsOfTheStripChangePageFromAFifthOfTheScreen) {
  struct Case {
    const char* what;
    int from;
    float dx;  // design units, to the right positive
    int to;
  };
  const Case cases[] = {
      {"19 % to the left snaps back", 2, -0.19f * 1080, 2},
      {"20 % to the left turns to the next page", 2, -0.2f * 1080, 3},
      {"20 % to the right turns to the previous page", 1, 0.2f * 1080, 0},
      {"to the right on the first page stays there", 0, 0.5f * 1080, 0},
      {"to the left on the last page stays there", 4, -0.5f * 1080, 4},
      {"sideways on the exercise list moves the strip", 3, -0.3f * 1080, 4},
  };
  SignIn(NewGuest(true));
  OpenHome();
  MenuScrollController* strip = Strip();
  ASSERT_NE(strip, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Places the strip on the starting page whatever the previous case left; the time after it
    // lets the strip and the top bar come to rest.
    strip->ChangePage(c.from, false, false);
    d.Advance(1.1);
    // The drag starts in the middle of the page shown.
    const char* pageNames[] = {"page_ranking", "page_chat", "page_home", "page_exercise", "page_shop"};
    // The names are in page order, so the index picks the node. Dragging the page's content and
    // not the strip itself also shows that pages pass sideways drags on, including the exercise
    // page with its own list.
    std::string page = std::string("Canvas/scrollMenu/pages/") + pageNames[c.from] + "/content";
    ASSERT_TRUE(d.Drag(page, {c.dx, 0}, 0.3)) << d.lastError();
    // The page number is settled on release, before the strip has finished gliding, while the
    // position is only checked once it has.
    EXPECT_EQ(MenuScrollController::GetCurrentPage(), c.to);
    d.Advance(1.1);
    // Each page is one screen width, and the strip rests two units further left: page 3 gives
    // -3240 - 2 = -3242.
    EXPECT_FLOAT_EQ(d.Find("Canvas/scrollMenu/pages")->rect.anchoredPosition.x,
                    -1080.f * static_cast<float>(c.to) - 2);
    // The top bar rests on the home, exercise and shop pages and hides above the others.
    Node* bar = d.Find("Canvas/topBar");
    // The position comes from the controller's own answer, so a further check below pins that
    // answer to pages 2, 3 and 4.
    float expected = strip->TopBarWanted(c.to) ? strip->TopBarShownY() : strip->TopBarHiddenY();
    EXPECT_NEAR(bar->LocalPosition().y, expected, 0.5f);
    EXPECT_EQ(strip->TopBarWanted(c.to), c.to >= 2);
    Shot("page" + std::to_string(c.to));
  }
  // At least one and not exactly one, since several cases visit the exercise page.
  EXPECT_GE(analytics.CountDesign("GuiClick:MenuExerciseGame"), 1u);
}

// The chosen button's icon grows and rises and its label comes up, while the others keep the
// resting layout. The highlight is placed from the bar's left edge at -540: for the shop, page 4,
// that is -540 + 864 = 324.
TEST_F(HomeFlow, TheNavigationBarRaisesTheChosenPage) {
  SignIn(NewGuest(true));
  OpenHome();
  const std::string bar = "Canvas/scrollMenu/navBar/navBarButtons/";
  ASSERT_TRUE(d.Tap(bar + "shopBtn")) << d.lastError();
  d.Advance(0.6);
  EXPECT_EQ(MenuScrollController::GetCurrentPage(), MenuScrollController::kShopPage);
  struct Part {
    std::string path;
    float scale, y;
  };
  // One chosen button and two idle ones: a chosen label moves up from -90 to -45, and its icon
  // from 0 to 20 at one and a half times the size.
  const Part parts[] = {
      {bar + "shopBtn/icon", 1.5f, 20}, {bar + "shopBtn/label", 1, -45},  {bar + "btn_home/icon", 1, 0},
      {bar + "btn_home/label", 1, -90}, {bar + "btn_ranking/icon", 1, 0}, {bar + "btn_ranking/label", 1, -90},
  };
  for (const Part& p : parts) {
    SCOPED_TRACE(p.path);
    Node* n = d.Find(p.path);
    ASSERT_NE(n, nullptr);
    EXPECT_FLOAT_EQ(n->rect.scale.x, p.scale);
    EXPECT_FLOAT_EQ(n->rect.anchoredPosition.y, p.y);
  }
  // The highlight sits under the fifth of the bar that belongs to the page.
  EXPECT_FLOAT_EQ(d.Find("Canvas/scrollMenu/navBar/navBarSelector")->rect.anchoredPosition.x,
                  -540 + 1080 * 4 / 5);
  EXPECT_EQ(analytics.CountDesign("GuiClick:MenuShop"), 1u);
}

// Each press must be used up by the first of these that applies: an open overlay page, the finish
// dialog, a strip page other than home, then the exit dialog. The test sets them up in that order
// and checks that the later ones stay untouched.
TEST_F(HomeFlow, BackKeyTakesOneStepAtATime) {
  SignIn(NewGuest(true));
  // Set before the scene loads, so the strip opens on this page; SetUp had chosen home.
  MenuScrollController::currentPage = MenuScrollController::kExercisePage;
  OpenHome();
  auto* exit = d.Find("Canvas/exitDialog")->GetComponent<MessageController>();
  // The time after the key lets a page or dialog finish closing, so that the next press meets a
  // settled screen.
  auto press = [this] {
    d.PressBack();
    d.Advance(0.6);
  };

  // An overlay page closes first and the strip stays where it was.
  d.Find("Canvas/gameRules")->GetComponent<FragmentController>()->Load();
  press();
  EXPECT_FALSE(d.Find("Canvas/gameRules")->activeSelf());
  EXPECT_EQ(MenuScrollController::GetCurrentPage(), MenuScrollController::kExercisePage);

  // The finish dialog closes alone.
  int finishOpen = 1;
  // Returning true means the press was used. The first call sees 1, returns true and leaves 0;
  // later calls return false and let the press through. A count of exactly 0 after one press shows
  // the hook was asked once.
  BackController::closeFinishDialog = [&finishOpen] { return finishOpen-- > 0; };
  press();
  EXPECT_EQ(finishOpen, 0);
  EXPECT_EQ(MenuScrollController::GetCurrentPage(), MenuScrollController::kExercisePage);

  // Another page goes home; home opens the exit dialog, once.
  press();
  EXPECT_EQ(MenuScrollController::GetCurrentPage(), MenuScrollController::kHomePage);
  EXPECT_FALSE(exit->isOpen);
  press();
  EXPECT_TRUE(exit->isOpen);
  Shot("exit");
  // A press with the exit dialog already open neither closes it nor changes the page.
  press();
  EXPECT_TRUE(exit->isOpen);
  EXPECT_EQ(MenuScrollController::GetCurrentPage(), MenuScrollController::kHomePage);

  // Staying closes the dialog; a tutorial overlay switches the key off.
  ASSERT_TRUE(d.Tap("Canvas/exitDialog/panel/buttons/btn_stay")) << d.lastError();
  d.Advance(0.6);
  EXPECT_FALSE(exit->isOpen);
  BackController::disableBack = true;
  press();
  EXPECT_FALSE(exit->isOpen);

  // Leaving through the dialog ends the run.
  BackController::disableBack = false;
  press();
  ASSERT_TRUE(exit->isOpen);
  // Cleared right before the tap, so the request checked below can only come from the quit button.
  engine::GetPlatform().ResetQuit();
  ASSERT_TRUE(d.Tap("Canvas/exitDialog/panel/buttons/btn_quit")) << d.lastError();
  EXPECT_TRUE(engine::GetPlatform().quitRequested());
  engine::GetPlatform().ResetQuit();
}

// An empty picture address hides the banner, and a later one with an address brings it back.
TEST_F(HomeFlow, TheBannerShowsItsPictureAndOpensItsLink) {
  std::vector<std::string> opened;
  engine::GetPlatform().SetUrlOpener([&opened](const std::string& u) {
    opened.push_back(u);
    return true;
  });
  SignIn(NewGuest(true));
  OpenHome();
  const std::string banner = "Canvas/scrollMenu/pages/page_home/content/column/ADBanner";
  Home()->RenderAdBanner("", "");
  EXPECT_FALSE(d.Find(banner)->activeSelf());
  // The picture is a file the test server really serves, so the download is genuine, while the
  // link only goes to the recorder.
  Home()->RenderAdBanner(server->url() + "/media/avatar/brain_1.svg", "https://norvane.example/news");
  ASSERT_TRUE(Settled());
  // The download was finished by Settled; this extra time lets the picture reach full opacity.
  d.Advance(0.6);
  EXPECT_TRUE(d.IsVisible(banner));
  auto* picture = d.Find(banner + "/picture")->GetComponent<engine::RawImage>();
  EXPECT_FALSE(picture->file.empty());
  EXPECT_FLOAT_EQ(picture->color.a, 1);
  ASSERT_TRUE(d.Tap(banner)) << d.lastError();
  EXPECT_EQ(opened, std::vector<std::string>{"https://norvane.example/news"});
  engine::GetPlatform().SetUrlOpener(nullptr);
}

// Goes from a card to the game scene and back with real scene changes, checking what each side
// hands over through the static play settings and page number.
TEST_F(HomeFlow, APracticePlayStartsFromTheListAndComesBackToIt) {
  RegisterGameScreenComponents();
  // Removing the recorder lets scene changes really happen, so the game's own components had to be
  // registered as well.
  HomeController::loadScene = nullptr;
  SignIn(NewGuest(true));
  OpenHome();
  Strip()->ChangePage(MenuScrollController::kExercisePage);
  d.Advance(0.6);
  const auto& catalogue = DataManager::gameData->miniGameTypes;
  size_t first = 0;
  while (first < catalogue.size() && !catalogue[first].isUnlocked) ++first;
  ASSERT_LT(first, catalogue.size()) << "no unlocked mini-game in the catalogue";
  // Copied out before the play starts, so the later comparisons do not depend on the store. The
  // card tapped below is the very first in the list, so the test also relies on the catalogue
  // starting with an unlocked game.
  const int id = catalogue[first].id;
  const int coins = DataManager::gameData->user.coin;
  Node* card = d.Find("Canvas/scrollMenu/pages/page_exercise/content/list/Viewport/Content")
                   ->Child(0)
                   ->Child(1)
                   ->Child(0);
  ASSERT_TRUE(d.Tap(card->Path())) << d.lastError();
  d.Advance(0.8);
  ASSERT_TRUE(d.Tap("Canvas/container/DifficultyTooltip/bubble/btn_hard")) << d.lastError();
  // The instance does not exist until the game scene is up, so it is tested for null before its
  // flag is read.
  ASSERT_TRUE(RunUntil(
      [] { return GameController::instance != nullptr && GameController::instance->isQuestionsLoaded; }));
  EXPECT_EQ(d.world().sceneName(), "game");
  EXPECT_EQ(PlaySettings::miniGameTypeModel.id, id);
  EXPECT_EQ(PlaySettings::difficultyLevel, PlayEnums::DifficultyMode::Hard);
  // Practising an unlocked game costs nothing but still counts as a try.
  EXPECT_EQ(DataManager::gameData->user.coin, coins);
  EXPECT_EQ(Zekora::Models::GameData::getMiniGameTypeInfo(id, -1, -1)->tryingNumber, 1);

  // Leaving the play opens the home screen on the exercise list, without a second start-up.
  MenuScrollController::currentPage = MenuScrollController::kHomePage;
  GameController::instance->GoToHome();
  ASSERT_TRUE(RunUntil([this] { return d.world().sceneName() == "menu"; }));
  ASSERT_TRUE(Settled());
  EXPECT_EQ(MenuScrollController::GetCurrentPage(), MenuScrollController::kExercisePage);
  // The start page must read "home" afterwards, so that a later load is not sent to the exercise
  // list again.
  EXPECT_EQ(MenuController::startPage, "home");
  EXPECT_GT(d.Find("Canvas/scrollMenu/pages/page_exercise/content/list/Viewport/Content")->childCount(), 0u);
  Shot("back_from_play");
}

// Starts the scene by hand and not through OpenHome, because the loading cover has to be seen
// before the data arrives.
TEST_F(HomeFlow, ANewPlayerIsWelcomedOnceAndTheServerIsTold) {
  SignIn(NewGuest(false));
  ASSERT_TRUE(d.StartScene("menu"));
  // Until the start-up data is in, a first-time player sees the full loading cover.
  EXPECT_TRUE(d.Find("Canvas/objLoading")->activeSelf());
  ASSERT_TRUE(RunUntil([] { return HomeController::initializingStatus.Value() == "initialized"; }));
  ASSERT_TRUE(Settled());
  d.Advance(1.5);
  EXPECT_FALSE(d.Find("Canvas/objLoading")->activeSelf());
  Node* overlay = d.Find("Canvas/tutorial_spot_light");
  ASSERT_NE(overlay, nullptr);
  Shot("welcome_tutorial");
  // Showing the tutorial does not count as having seen it; the flag, the saved copy, the analytics
  // event and the form to the server come with the tap that ends it.
  EXPECT_FALSE(DataManager::gameData->information.welcomeTutorial);
  ASSERT_TRUE(d.Tap("Canvas/tutorial_spot_light")) << d.lastError();
  d.Advance(1);
  EXPECT_EQ(d.Find("Canvas/tutorial_spot_light"), nullptr);
  EXPECT_TRUE(DataManager::gameData->information.welcomeTutorial);
  Zekora::Models::GameData saved;
  std::string error;
  ASSERT_TRUE(Zekora::Models::GameData::Load(saved, error)) << error;
  EXPECT_TRUE(saved.information.welcomeTutorial);
  EXPECT_EQ(analytics.CountDesign("Tutorial:welcome"), 1u);
  // The form went to the recorder set in SetUp, so this list stands for what the server would be
  // told, and one entry means it was sent once.
  EXPECT_EQ(flagsMarked, std::vector<std::string>{"welcome"});
}

// The dialog opens only because the setting is switched on in the store before the scene loads.
// The choice counts once the server has answered, hence the wait before the dialog and the saved
// file are checked.
TEST_F(HomeFlow, AgeIsAskedWhenTheAbValueWantsItAndKeptWhenTheServerTookIt) {
  SignIn(NewGuest(true));
  DataManager::gameData->remoteConfigs.ageClassify = true;
  OpenHome();
  auto* dialog = d.Find("Canvas/age_dialog")->GetComponent<MessageController>();
  EXPECT_TRUE(dialog->isOpen);
  Shot("age");
  ASSERT_TRUE(d.Tap("Canvas/age_dialog/panel/choices/age_3")) << d.lastError();
  ASSERT_TRUE(RunUntil([] { return DataManager::gameData->user.ageRange == 3; }));
  d.Advance(0.6);
  EXPECT_FALSE(dialog->isOpen);
  Zekora::Models::GameData saved;
  std::string error;
  ASSERT_TRUE(Zekora::Models::GameData::Load(saved, error)) << error;
  EXPECT_EQ(saved.user.ageRange, 3);
}

// Two results are handed over before any dialog is answered, and they must appear in that order,
// each with its own title and prizes. Nothing of the first may remain in the second.
TEST_F(HomeFlow, EventRewardsShowOnlyTheirPrizesAndCreditThem) {
  struct Case {
    const char* what;
    int type, coin, xp;
    std::string sundry;
    std::string title;
    // Whether each reward slot is switched on, in child order; prizes of zero or empty text get no
    // slot.
    std::vector<bool> slots;  // sundry, XP, coins, medal
  };
  const Case cases[] = {
      {"weekly league, coins only", 0, 40, 0, "", "برنده لیگ هفتگی ", {false, false, true, false}},
      {"a named challenge, coins, XP and a prize",
       2,
       25,
       12,
       "کتاب",
       "برنده چالش جام زمستان",
       {true, true, true, false}},
  };
  SignIn(NewGuest(true));
  OpenHome();
  HomeController* home = Home();
  // Both results arrive together; the dialog shows them one after the other.
  for (const Case& c : cases) {
    Zekora::Models::eventRewardsModel data;
    data.type = c.type;
    data.rank = 3;
    // The same extra data goes with both results, but only the challenge, type 2, puts the name
    // into its title.
    data.extraData = R"({"name": "جام زمستان", "game": 1})";
    data.reward = Zekora::Models::RewardModel{};
    data.reward->coin = c.coin;
    data.reward->xp = c.xp;
    data.reward->sundry = c.sundry;
    home->renderEventRewards(data);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Read before time moves on, because the coins are credited while the prizes are revealed.
    // With the guest's 1000 coins the two cases should end at 1040 and 1065.
    int coins = DataManager::gameData->user.coin;
    d.Advance(0.5);
    auto* dialog = d.Find("Canvas/eventRewardsDialog")->GetComponent<MessageController>();
    ASSERT_TRUE(dialog->isOpen);
    EXPECT_EQ(d.TextOf("Canvas/eventRewardsDialog/panel/rankTitletxt"), c.title);
    EXPECT_EQ(d.TextOf("Canvas/eventRewardsDialog/panel/rankBadge/rankTxt"), "3");
    Node* slots = d.Find("Canvas/eventRewardsDialog/panel/rewards");
    // Being active says that a slot takes part; whether it can be seen yet is checked after the
    // reveal.
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(slots->Child(i)->activeSelf(), c.slots[i]) << "slot " << i;
    // Every prize is revealed by four seconds and the coins are in the store.
    d.Advance(4.5);
    for (size_t i = 0; i < 4; ++i) {
      if (c.slots[i]) {
        EXPECT_TRUE(d.IsVisible(slots->Child(i)->Path())) << "slot " << i;
      }
    }
    EXPECT_FLOAT_EQ(d.Find("Canvas/eventRewardsDialog/panel")->rect.scale.y, 1);
    EXPECT_EQ(DataManager::gameData->user.coin, coins + c.coin);
    // Only the challenge asks for a social id. Its dialog has to outlast an empty entry and close
    // once a filled one is accepted, with the loading cover gone again.
    if (c.type == 2) {
      Shot("event_rewards");
      // The social id: refused while empty, then sent and the dialog closes.
      ASSERT_TRUE(d.Tap("Canvas/eventRewardsDialog/panel/buttons/btn_insta")) << d.lastError();
      d.Advance(0.6);
      EXPECT_TRUE(dialog->isOpen);
      ASSERT_TRUE(d.Type("Canvas/eventRewardsDialog/panel/inputInsta", "norvane_fan")) << d.lastError();
      ASSERT_TRUE(d.Tap("Canvas/eventRewardsDialog/panel/buttons/btn_insta")) << d.lastError();
      ASSERT_TRUE(RunUntil([dialog] { return !dialog->isOpen; }));
      EXPECT_FALSE(d.Find("Canvas/objLoading")->activeSelf());
    } else {
      // Closing lets the next result in at once.
      ASSERT_TRUE(d.Tap("Canvas/eventRewardsDialog/panel/buttons/btn_close")) << d.lastError();
    }
  }
}

}  // namespace
}  // namespace home_test
