// The first screens against a real norvane-server, played through the testing driver: the
// first start, guest play, sign-up and log-in, the back key, the store kept at start-up and
// push messages reaching their handler.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "ShellTestSupport.h"
#include "client/core/store/DataManager.h"
#include "client/core/web/WebService.h"
#include "client/matches/GameController.h"
#include "client/platform/push/PushService.h"
#include "client/shell/HomeController.h"
#include "client/shell/MessageController.h"
#include "client/shell/Startup.h"
#include "client/shell/welcome/WelcomeController.h"
#include "engine/core/log.h"
#include "engine/platform/platform.h"
#include "engine/render/sdl/media_install.h"
#include "engine/testing/driver.h"
#include "engine/ui/input_field.h"
#include "tests/client/matches/ServerProcess.h"
#include "tests/client/platform/TestServer.h"

namespace welcome_test {
namespace {

using namespace Zekora::Controllers;
using Project::Common::Controllers::DataManager;
namespace Web = Zekora::Web;
namespace Platform = Zekora::Platform;

// Expected when the log-in gets a status 500, even if the reply carries a description of its own.
constexpr const char* kNoInternet = "فکر کنم به اینترنت متصل نیستی.";
// Stands in the error line while a request is under way. The tests also use it as the sign that a
// form passed its checks, and wait for it to go away.
constexpr const char* kWait = "لطفا شکیبا باشید.";

// Accounts made through the server as a player would, for the log-in tests.
std::string MakeAccount(const std::string& base, const std::string& name, const std::string& password) {
  httplib::Client c(base);
  httplib::Params form{{"username", name}, {"password", password}, {"pushe_id", ""}};
  auto r = c.Post("/user_management/", form);
  // The status as text, so that a server that can't be reached gives a readable mismatch against
  // "200" in the test's message.
  return r ? std::to_string(r->status) : std::string("no answer");
}

// Runs the real screens in a test driver against a server process started for each test. Much of
// the state involved is static (the server address, the loaded game data, the analytics service,
// the message queue), so SetUp and TearDown put it in order around each test. The usual path is
// OpenWelcome, taps and Fill, then RunUntil to wait for an answer, then checks on the screen, the
// recorded events and the data.xml in a private folder.
class WelcomeFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.ready()) << "norvane-server did not start";
    // The process id keeps test processes that run side by side out of each other's folder. A
    // leftover folder is removed, because a stored player would change how the first scene opens.
    dir = std::filesystem::temp_directory_path() / ("norvane-welcome-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    engine::media::Install();
    engine::SetAudioDevice(std::make_shared<engine::SilentAudioDevice>());
    // The component types are registered before a test loads its first scene.
    RegisterShellComponents();
    RegisterGameScreenComponents();
    RegisterWelcomeComponents();
    MessageController::ClearQueue();
    UseServer(server.url());
  }
  void TearDown() override {
    StopServices();
    // Points at a member of this fixture, which is about to be destroyed.
    GameAnalytics::service = nullptr;
    MessageController::ClearQueue();
    DataManager::gameData.reset();
    DataManager::SetDataFolder("");
    Platform::PushService::SetActiveScreen(Platform::PushService::kHomeScreen, false);
    // A test may have stored a lambda here that refers to its local variables.
    WelcomeController::reloadUserGames = nullptr;
    WelcomeController::currentScene = "welcome";
    std::error_code ec;
    // The overload with an error code does not throw, so a failed clean-up can't end the test run.
    std::filesystem::remove_all(dir, ec);
  }
  // Both values are static, so a test can switch to another server between two starts, and the
  // next test gets the real one back from SetUp.
  void UseServer(const std::string& url) {
    Web::WebService::BASE_URL = url;
    Web::WebService::baseUrlFixed = true;
  }
  // What a run of the game does before its first scene, with the events recorded here.
  void StartGame() {
    // Dropping the loaded state makes the scene read the store from disk, as a new process would.
    // Without it a second OpenWelcome would go on with the data in memory.
    DataManager::gameData.reset();
    DataManager::SetDataFolder(dir.string());
    StartServices(d.world(), dir.string());
    // Set after StartServices, so that the recorder is the service in place when the first scene
    // starts.
    GameAnalytics::service = &events;
  }
  bool OpenWelcome() {
    StartGame();
    return d.StartScene("welcome");
  }
  // Frames until `ready` holds; the server answers in real time.
  bool RunUntil(const std::function<bool()>& ready, double seconds = 15) {
    // The limit is in real time, while each round moves game time by 0.05 s and sleeps 2 ms. Game
    // time can thus run up to 25 times faster than the clock, and timers in the game may fire well
    // before `seconds` have passed.
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (ready()) return true;
      d.Advance(0.05);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // One last look, for a condition that became true during the final round.
    return ready();
  }
  // The home screen was asked for (it is built elsewhere; without it the load is refused and logged).
  bool MenuRequested(size_t fromLine = 0) {
    if (d.world().sceneName() == "menu") return true;
    // The log grows through the whole test. A test with several rows passes the line count from
    // before the row, or a request made by an earlier row would be found again.
    for (size_t i = fromLine; i < log.lines().size(); ++i)
      if (log.lines()[i].text.find("scene \"menu\"") != std::string::npos) return true;
    return false;
  }
  void Fill(const std::string& panel, const std::string& field, const std::string& text) {
    engine::Node* n = d.Find("Canvas/" + panel + "/" + field);
    // Ends this helper alone, not the calling test, and keeps the next line from using a null
    // node.
    ASSERT_NE(n, nullptr) << panel << "/" << field;
    n->GetComponent<engine::InputField>()->SetText(text);
  }
  std::string ErrorLine(const std::string& panel) { return d.TextOf("Canvas/" + panel + "/txt_error"); }
  std::string StoreText() {
    // A missing file gives an empty text, so a search for something that must be gone also
    // succeeds when there is no store at all.
    std::ifstream in(dir / "data.xml");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Declared before the driver and so destroyed after it: the server is still there while the
  // driver's world is taken down.
  play_test::ServerProcess server;
  engine::TestDriver d;
  shell_test::RecordingAnalytics events;
  // Collects from before the first scene. Refused scene loads and toasts are both looked up in it.
  engine::LogCapture log;
  std::filesystem::path dir;
};

TEST_F(WelcomeFlow, FirstStartMakesAFreshStoreAndALaterStartKeepsIt) {
  ASSERT_FALSE(std::filesystem::exists(dir / "data.xml"));
  ASSERT_TRUE(OpenWelcome());
  EXPECT_EQ(events.CountDesign("Welcome:EnteredFirstTime"), 1u);
  EXPECT_TRUE(std::filesystem::exists(dir / "data.xml")) << "the fresh state is saved at once";
  ASSERT_TRUE(DataManager::gameData.has_value());
  EXPECT_EQ(DataManager::gameData->remoteConfigs.startCoin, 1000);
  EXPECT_EQ(DataManager::gameData->user.color, "EDC000");
  EXPECT_TRUE(d.IsVisible("Canvas/cnvWelcome/btnGuest"));
  EXPECT_FALSE(d.IsVisible("Canvas/cnvLogin"));
  EXPECT_FALSE(MenuRequested());

  // Started again on the same folder: no longer a first start, still nobody signed in.
  DataManager::gameData->localData.numberOfPlayedGames = 7;
  DataManager::gameData->Save();
  // Leaves just the events of the second start to be counted. StartGame installs the same recorder
  // again and does not empty it.
  events.events.clear();
  ASSERT_TRUE(OpenWelcome());
  EXPECT_EQ(events.CountDesign("Welcome:EnteredFirstTime"), 0u);
  EXPECT_EQ(DataManager::gameData->localData.numberOfPlayedGames, 7);
  EXPECT_TRUE(d.IsVisible("Canvas/cnvWelcome/btnGuest"));

  // A store cut off in the middle counts as none: a fresh one replaces it.
  std::string text = StoreText();
  // Half of the text lacks the closing tag, which is why the last check looks for that tag. The
  // temporary stream is closed at the end of this statement, so the file is complete on disk
  // before the game reads it.
  std::ofstream(dir / "data.xml", std::ios::binary | std::ios::trunc) << text.substr(0, text.size() / 2);
  ASSERT_TRUE(OpenWelcome());
  // The events were not cleared again, but the second start added none of this kind, so the single
  // one belongs to this start.
  EXPECT_EQ(events.CountDesign("Welcome:EnteredFirstTime"), 1u);
  // The 7 saved above went with the broken store.
  EXPECT_EQ(DataManager::gameData->localData.numberOfPlayedGames, 0);
  EXPECT_NE(StoreText().find("</GameData>"), std::string::npos) << "the fresh state is written whole";
}

TEST_F(WelcomeFlow, GuestPlayStoresTheTokenAndOpensTheHomeScreen) {
  ASSERT_TRUE(OpenWelcome());
  ASSERT_TRUE(d.Tap("Canvas/cnvWelcome/btnGuest")) << d.lastError();
  // Checked straight after the tap, before any answer is waited for.
  EXPECT_TRUE(d.Find("Canvas/objLoading")->activeSelf());
  ASSERT_TRUE(RunUntil([&] { return MenuRequested(); }));
  const auto& user = DataManager::gameData->user;
  EXPECT_FALSE(user.token.empty());
  EXPECT_TRUE(user.isguest);
  // The menu request is what ended the wait, so a token found in the file by now was stored
  // without any further step of the player.
  EXPECT_NE(StoreText().find(user.token), std::string::npos) << "saved before the home screen opens";
  EXPECT_EQ(events.CountDesign("Welcome:LoginAsGuest:Tried"), 1u);
  EXPECT_EQ(events.CountDesign("Welcome:LoginAsGuest:Successful"), 1u);
  EXPECT_EQ(events.CountDesign("Welcome:Completed"), 1u);
  const auto* coins = events.LastResource("Coin");
  ASSERT_NE(coins, nullptr);
  // The same 1000 as the startCoin of a fresh store.
  EXPECT_EQ(coins->amount, 1000);
  EXPECT_EQ(coins->flow, "source");
  EXPECT_EQ(coins->itemType, "InitialCoin");
  EXPECT_EQ(coins->itemId, "InitialCoin");
}

TEST_F(WelcomeFlow, GuestPlayOfflineOffersARetryThatSendsAgain) {
  // The count is kept by full path with the query, so the amount has to match the startCoin of a
  // fresh store.
  const std::string kGuestPath = "/user_management/create_random_user/?start_coin=1000";
  testing_support::TestServer offline;
  offline.server().Get("/user_management/create_random_user/",
                       [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
  offline.Start();
  UseServer(offline.url());
  ASSERT_TRUE(OpenWelcome());
  ASSERT_TRUE(d.Tap("Canvas/cnvWelcome/btnGuest"));
  ASSERT_TRUE(RunUntil([&] { return d.Find("Canvas/container/simple_dialog") != nullptr; }));
  EXPECT_FALSE(d.Find("Canvas/objLoading")->activeSelf());
  EXPECT_EQ(d.TextOf("Canvas/container/simple_dialog/panel/title"), "خطا در ارتباط");
  // Any number from one up will do. The retry is proved by the count growing past this value, not
  // by an exact total.
  const size_t sent = offline.count(kGuestPath);
  EXPECT_GE(sent, 1u);
  d.Advance(0.5);
  ASSERT_TRUE(d.Tap("Canvas/container/simple_dialog/panel/buttons/btn_ok")) << d.lastError();
  ASSERT_TRUE(RunUntil([&] { return offline.count(kGuestPath) > sent; }));
  // One for the first tap and one for the retry: each attempt is counted, whether or not it
  // succeeds.
  EXPECT_EQ(events.CountDesign("Welcome:LoginAsGuest:Tried"), 2u);
  EXPECT_FALSE(MenuRequested());
}

TEST_F(WelcomeFlow, SignUpChecksComeInTheirOrderWithTheirMessages) {
  // Placed around the limits: 50 characters pass and 51 do not, 8 pass and the 7 of "abc1234" do
  // not. The user names do the same with 20 against 21 and 3 against 2.
  const std::string pw8 = "abcd1234", pw51(51, 'p'), pw50(50, 'p');
  struct Case {
    // A row expecting kWait is one that passes every check and goes on to the server. The others
    // name the first check that fails, so a row with two faults fixes the order: two Persian
    // letters are too short as well, yet the message is about the letters.
    std::string username, password, repeat, message;
  } cases[] = {
      {"", pw8, pw8, "نام کاربری نمیتواند خالی باشد."},
      {"abcdefghijklmnopqrstu", pw8, pw8, "نام کاربری  حداکثر 20 کاراکتر میتواند باشد."},
      {"abcdefghijklmnopqrst", pw8, pw8, kWait},
      {"abc", pw8, pw8, kWait},
      {"ab", pw8, pw8, "نام کاربری باید حداقل دارای 3 حرف باشد."},
      // Persian letters are refused before the length is looked at.
      {"aliب", pw8, pw8, "نام کاربری نمیتواند شامل حروف فارسی باشد."},
      {"بب", pw8, pw8, "نام کاربری نمیتواند شامل حروف فارسی باشد."},
      {"sara", "", "", "رمزعبور نمیتواند خالی باشد."},
      {"sara", pw51, pw51, "رمزعبور حداکثر 50 کاراکتر میتواند باشد."},
      {"sara", pw50, pw50, kWait},
      {"sara", "abc1234", "abc1234", "رمز عبور حداقل 8 کاراکتر باید باشد."},
      {"sara", pw8, "abcd1235", "رمزعبور با تکرارش یکی نیست."},
  };
  for (const auto& c : cases) {
    // Each row opens the scene anew, so no text or message is left from the row before.
    ASSERT_TRUE(OpenWelcome());
    ASSERT_TRUE(d.Tap("Canvas/cnvWelcome/btnSignup"));
    d.Advance(0.4);
    Fill("cnvSignup", "inp_username", c.username);
    Fill("cnvSignup", "inp_password", c.password);
    Fill("cnvSignup", "inp_password_repeat", c.repeat);
    ASSERT_TRUE(d.Tap("Canvas/cnvSignup/btn_submit")) << d.lastError();
    // Read right after the tap, with no wait for the server: refusals come from the form itself,
    // and an accepted form still shows the waiting text.
    EXPECT_EQ(ErrorLine("cnvSignup"), c.message)
        << "user \"" << c.username << "\", password of " << c.password.size();
    // The loading sign may come up just for a form that was really sent.
    EXPECT_EQ(d.Find("Canvas/objLoading")->activeSelf(), c.message == kWait) << c.username;
  }
}

TEST_F(WelcomeFlow, SignUpSignsInOrShowsTheServersReason) {
  ASSERT_EQ(MakeAccount(server.url(), "taken_name", "abcd1234"), "200");
  struct Case {
    std::string username;
    bool signedIn;
  } cases[] = {{"fresh_player", true}, {"taken_name", false}};
  for (const auto& c : cases) {
    // The first row signs in. With its token left in memory or on disk, the second would go
    // straight to the home screen instead of the sign-up form.
    DataManager::gameData.reset();
    std::filesystem::remove(dir / "data.xml");
    const size_t seen = log.lines().size();
    ASSERT_TRUE(OpenWelcome());
    ASSERT_TRUE(d.Tap("Canvas/cnvWelcome/btnSignup"));
    d.Advance(0.4);
    Fill("cnvSignup", "inp_username", c.username);
    Fill("cnvSignup", "inp_password", "abcd1234");
    Fill("cnvSignup", "inp_password_repeat", "abcd1234");
    ASSERT_TRUE(d.Tap("Canvas/cnvSignup/btn_submit"));
    // Success is seen from the menu request, failure from the loading sign going away. Waiting for
    // one of them alone would use up the whole time limit in the other case.
    ASSERT_TRUE(RunUntil([&] { return MenuRequested(seen) || !d.Find("Canvas/objLoading")->activeSelf(); }));
    EXPECT_EQ(MenuRequested(seen), c.signedIn) << c.username;
    if (c.signedIn) {
      EXPECT_FALSE(DataManager::gameData->user.token.empty());
      EXPECT_EQ(events.CountDesign("Welcome:SignUp:Successful"), 1u);
    } else {
      // The server's own words for a name in use, not the connection message.
      EXPECT_NE(ErrorLine("cnvSignup"), kNoInternet);
      EXPECT_NE(ErrorLine("cnvSignup"), kWait);
      EXPECT_FALSE(ErrorLine("cnvSignup").empty());
      EXPECT_TRUE(DataManager::gameData->user.token.empty());
    }
  }
}

TEST_F(WelcomeFlow, LogInShowsTheServersReasonOrTheConnectionMessage) {
  ASSERT_EQ(MakeAccount(server.url(), "neda_k", "right-pass"), "200");
  // What the server says to a wrong password, asked directly.
  httplib::Client c(server.url());
  // The expected text is taken from the running server, so the test holds whatever wording the
  // server uses. The empty default for a missing description is ruled out by the assertion below.
  auto direct = c.Post("/user_management/login/",
                       httplib::Params{{"identifier", "neda_k"}, {"password", "wrong-pass"}});
  ASSERT_TRUE(direct);
  ASSERT_EQ(direct->status, 403);
  const std::string description = nlohmann::json::parse(direct->body).value("description", "");
  ASSERT_FALSE(description.empty());

  testing_support::TestServer broken;
  // Answers with a well-formed body and a description of its own. The player must see the
  // connection message all the same, which shows that a 500 is not treated like the 403 above.
  broken.server().Post("/user_management/login/", [](const httplib::Request&, httplib::Response& res) {
    res.status = 500;
    res.set_content(R"({"status": "error", "description": "internal"})", "application/json");
  });
  broken.Start();

  struct Case {
    std::string server, username, password, message;
    bool signedIn;
  } cases[] = {
      {server.url(), "", "x", "نام کاربری نمیتواند خالی باشد.", false},
      {server.url(), "neda_k", "", "رمزعبور نمیتواند خالی باشد.", false},
      {server.url(), "neda_k", "wrong-pass", description, false},
      {broken.url(), "neda_k", "right-pass", kNoInternet, false},
      {server.url(), "neda_k", "right-pass", "خوش آمدید.", true},
  };
  for (const auto& k : cases) {
    UseServer(k.server);
    // Each row starts signed out, from a fresh store, whatever the row before did.
    DataManager::gameData.reset();
    std::filesystem::remove(dir / "data.xml");
    const size_t seen = log.lines().size();
    ASSERT_TRUE(OpenWelcome());
    ASSERT_TRUE(d.Tap("Canvas/cnvWelcome/btnLogin"));
    d.Advance(0.4);
    Fill("cnvLogin", "inp_username", k.username);
    Fill("cnvLogin", "inp_password", k.password);
    ASSERT_TRUE(d.Tap("Canvas/cnvLogin/btn_submit"));
    // The two rows with an empty field have their message at once and don't wait. The others
    // change the line when the answer arrives.
    ASSERT_TRUE(RunUntil([&] { return ErrorLine("cnvLogin") != kWait; }));
    EXPECT_EQ(ErrorLine("cnvLogin"), k.message) << k.username << "/" << k.password;
    // The loading sign may stay on after a successful log-in, while the home screen is being
    // opened. After a failure it must be gone, or the form would stay covered.
    EXPECT_FALSE(d.Find("Canvas/objLoading")->activeSelf() && !k.signedIn);
    d.Advance(0.1);
    EXPECT_EQ(MenuRequested(seen), k.signedIn) << k.password;
    EXPECT_EQ(DataManager::gameData->user.token.empty(), !k.signedIn);
  }
}

TEST_F(WelcomeFlow, ForgottenPasswordAsksTheServerAndShowsItsAnswer) {
  testing_support::TestServer mailer;
  mailer.server().Post(
      "/user_management/forget_password/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"status": "ok", "description": "رمز موقت فرستاده شد."})", "application/json");
      });
  mailer.Start();
  // The expected outcome of each row. `sent` is compared only for the mailer, whose requests can
  // be counted, and a "*" as errorLine accepts any text except an empty one and the connection
  // message.
  struct Case {
    std::string server, identifier;
    bool sent, backAtLogin;
    std::string toast, errorLine;
  } cases[] = {
      {server.url(), "ab", false, false, "باید بیشتر از 3 کاراکتر وارد کنید", ""},
      {server.url(), "nobody_here", true, false, "", "*"},  // the server's reason
      {mailer.url(), "neda_k", true, true, "رمز موقت فرستاده شد.", ""},
  };
  for (const auto& c : cases) {
    UseServer(c.server);
    // Toasts are found as log lines, so the search starts after the lines of earlier rows.
    const size_t seen = log.lines().size();
    const size_t mailed = mailer.count("/user_management/forget_password/");
    ASSERT_TRUE(OpenWelcome());
    ASSERT_TRUE(d.Tap("Canvas/cnvWelcome/btnLogin"));
    d.Advance(0.4);
    ASSERT_TRUE(d.Tap("Canvas/cnvLogin/btn_forget"));
    d.Advance(0.4);
    d.Find("Canvas/cnvForget/forgetPassInp")->GetComponent<engine::InputField>()->SetText(c.identifier);
    ASSERT_TRUE(d.Tap("Canvas/cnvForget/btn_submit"));
    // Holds at once when the form refuses the text itself, as with the two letters of the first
    // row, because no request is then under way.
    ASSERT_TRUE(RunUntil([&] { return !d.Find("Canvas/objLoading")->activeSelf(); }));
    d.Advance(0.1);
    bool toasted = false;
    // The whole line has to equal the toast. For rows without one the check below passes whatever
    // was found.
    for (size_t i = seen; i < log.lines().size(); ++i) toasted = toasted || log.lines()[i].text == c.toast;
    EXPECT_TRUE(c.toast.empty() || toasted) << c.identifier;
    EXPECT_EQ(d.Find("Canvas/cnvLogin")->activeSelf(), c.backAtLogin) << c.identifier;
    EXPECT_EQ(d.Find("Canvas/cnvForget")->activeSelf(), !c.backAtLogin) << c.identifier;
    const std::string line = d.TextOf("Canvas/cnvForget/forgetPassErrTxt");
    if (c.errorLine == "*") {
      EXPECT_FALSE(line.empty());
      EXPECT_NE(line, "فکر کنم به اینترنت متصل نیستی!");
    } else {
      EXPECT_EQ(line, c.errorLine) << c.identifier;
    }
    if (c.server == mailer.url()) {
      EXPECT_EQ(mailer.count("/user_management/forget_password/"), mailed + (c.sent ? 1 : 0));
    }
  }
  // Counted over all three rows: just the mailer's answer is a success.
  EXPECT_EQ(events.CountDesign("Welcome:ForgetPass:Successful"), 1u);
}

TEST_F(WelcomeFlow, BackKeyLeadsBackPanelByPanelThenQuits) {
  ASSERT_TRUE(OpenWelcome());
  // The quit flag belongs to the platform object that outlives this test, so it is cleared here
  // and again at the end, where the last back key has set it.
  engine::GetPlatform().ResetQuit();
  ASSERT_TRUE(d.Tap("Canvas/cnvWelcome/btnLogin"));
  d.Advance(0.4);
  ASSERT_TRUE(d.Tap("Canvas/cnvLogin/btn_forget"));
  EXPECT_TRUE(d.Find("Canvas/cnvForget")->activeSelf());
  // Each press goes up one level: forgotten password, log-in, welcome, and from there out of the
  // game.
  d.PressBack();
  EXPECT_TRUE(d.Find("Canvas/cnvLogin")->activeSelf()) << "from the forgotten password back to the log-in";
  EXPECT_FALSE(d.Find("Canvas/cnvForget")->activeSelf());
  d.PressBack();
  EXPECT_TRUE(d.Find("Canvas/cnvWelcome")->activeSelf());
  EXPECT_FALSE(d.Find("Canvas/cnvLogin")->activeSelf());
  EXPECT_FALSE(engine::GetPlatform().quitRequested());
  d.PressBack();
  EXPECT_TRUE(engine::GetPlatform().quitRequested()) << "the welcome panel quits the game";
  engine::GetPlatform().ResetQuit();
  // Coming back to the log-in panel with the back key does not count as entering it again.
  EXPECT_EQ(events.CountDesign("Welcome:Login:Entered"), 1u);
}

TEST_F(WelcomeFlow, ASignedInPlayerGoesStraightHomeWithTheStoreIntact) {
  Zekora::Models::GameData stored;
  stored.user.username = "sara_m";
  stored.user.token = "stored-token-123";
  stored.user.coin = 4321;
  stored.localData.numberOfPlayedGames = 12;
  DataManager::SetDataFolder(dir.string());
  // Written to disk before the start, because StartGame drops whatever is in memory. The file is
  // the one way this player can reach the game.
  ASSERT_TRUE(stored.Save());
  const std::string before = StoreText();

  ASSERT_TRUE(OpenWelcome());
  d.Advance(0.1);
  EXPECT_TRUE(MenuRequested());
  EXPECT_EQ(events.CountDesign("Welcome:EnteredFirstTime"), 0u);
  EXPECT_EQ(DataManager::gameData->user.token, "stored-token-123");
  EXPECT_NE(StoreText().find("stored-token-123"), std::string::npos);
  // Unlike the 1000 coins of a fresh store, 4321 can only come from the stored player.
  EXPECT_NE(StoreText().find("4321"), std::string::npos);
}

TEST_F(WelcomeFlow, TheGameScreenOpenedFirstReadsTheStoredPlayer) {
  Zekora::Models::GameData stored;
  stored.user.username = "sara_m";
  stored.user.token = "stored-token-123";
  stored.user.coin = 4321;
  DataManager::SetDataFolder(dir.string());
  ASSERT_TRUE(stored.Save());

  // The game screen first, as a quick play opens it, with no state read yet.
  DataManager::gameData.reset();
  // Skips StartGame, and with it the welcome scene, so the game screen has to load the stored
  // state by itself.
  ASSERT_TRUE(d.StartScene("game"));
  d.Advance(0.2);
  ASSERT_TRUE(DataManager::gameData.has_value());
  EXPECT_EQ(DataManager::gameData->user.token, "stored-token-123");
  EXPECT_EQ(DataManager::gameData->user.coin, 4321);
  // Its next save writes the stored player back, not a blank one.
  ASSERT_TRUE(DataManager::gameData->Save());
  EXPECT_NE(StoreText().find("stored-token-123"), std::string::npos);
  EXPECT_NE(StoreText().find("sara_m"), std::string::npos);
}

TEST_F(WelcomeFlow, TheLogoGivesWayToTheWelcomeScreenAfterFourSeconds) {
  StartGame();
  ASSERT_TRUE(d.StartScene("logo"));
  // Just short of the four seconds; the next step goes to 4.1 s and over the limit.
  d.Advance(3.9);
  EXPECT_EQ(d.world().sceneName(), "logo");
  d.Advance(0.2);
  EXPECT_EQ(d.world().sceneName(), "welcome");
  d.Advance(0.1);
  EXPECT_TRUE(d.IsVisible("Canvas/cnvWelcome/btnGuest"));
}

TEST_F(WelcomeFlow, SignOutClearsTheStoreAndReturnsToTheWelcomeScreen) {
  Zekora::Models::GameData stored;
  stored.user.username = "sara_m";
  stored.user.token = "stored-token-123";
  DataManager::SetDataFolder(dir.string());
  ASSERT_TRUE(stored.Save());
  ASSERT_TRUE(OpenWelcome());
  d.Advance(0.1);
  ASSERT_TRUE(MenuRequested());
  // Stands for a home screen that has finished loading. Signing out has to set it back to
  // "notStarted", or the next player would meet a screen that counts as already set up.
  HomeController::initializingStatus.Value("initialized");

  WelcomeController::SignOut(d.world());
  d.Advance(0.2);
  EXPECT_EQ(d.world().sceneName(), "welcome");
  EXPECT_EQ(HomeController::initializingStatus.Value(), "notStarted");
  // The file itself is searched, since a token left on disk would sign the old player in again at
  // the next start.
  EXPECT_EQ(StoreText().find("stored-token-123"), std::string::npos);
  EXPECT_EQ(StoreText().find("sara_m"), std::string::npos);
  EXPECT_TRUE(d.IsVisible("Canvas/cnvWelcome/btnGuest"));
}

TEST_F(WelcomeFlow, ABValuesFromTheAnalyticsServiceAreTakenUnlessTheDeveloperTurnedThemOff) {
  struct Case {
    // The values are refused in one case only: developer mode on and reading from analytics off.
    // With developer mode off they are applied even though the second switch is off, as the first
    // row shows.
    bool developerMode, readFromAnalytics, applied;
  } cases[] = {{false, false, true}, {true, true, true}, {true, false, false}};
  for (const auto& c : cases) {
    // An applied row saves its values. Without this the third row would start from 700 and not
    // from the default of 1000.
    std::filesystem::remove(dir / "data.xml");
    ASSERT_TRUE(OpenWelcome());
    auto* welcome = d.Find("Canvas")->GetComponent<WelcomeController>();
    ASSERT_NE(welcome, nullptr);
    // Both switches are set after the scene has started and before the values arrive, so they must
    // be looked at when the values come in.
    welcome->developerMode = c.developerMode;
    DataManager::gameData->localData.readFromAnalytics = c.readFromAnalytics;
    events.events.clear();
    // Delivers the values by hand. No mini-game order is among them, so that setting has to keep
    // its default.
    InstalledAnalytics()->RemoteConfigs().Apply(
        {{"start_coin", "700"}, {"tutorial_typ", "old"}, {"age_classify", "true"}, {"scoring_type", "x1"}});
    const auto& r = DataManager::gameData->remoteConfigs;
    EXPECT_EQ(r.startCoin, c.applied ? 700 : 1000) << c.developerMode << c.readFromAnalytics;
    EXPECT_EQ(r.tutorialType, c.applied ? "old" : "new");
    EXPECT_EQ(r.ageClassify, c.applied);
    EXPECT_EQ(r.scoringMethod, 0) << "a number that does not parse keeps the default";
    EXPECT_EQ(r.miniGamesOrder, "no_order");
    EXPECT_EQ(events.CountDesign("Welcome:RemoteConfigReceived"), c.applied ? 1u : 0u);
    // Looks at the file as well as the memory: applied values must last until the next start, and
    // refused ones must not get there.
    EXPECT_EQ(StoreText().find("<startCoin>700</startCoin>") != std::string::npos, c.applied) << "saved";
  }
}

TEST_F(WelcomeFlow, PushMessagingStaysOffOnADeviceWhereItFailedBefore) {
  struct Case {
    bool disabled;
  } cases[] = {{true}, {false}};
  for (const auto& c : cases) {
    Zekora::Models::GameData stored;
    stored.localData.pushServiceDisabled = c.disabled;
    DataManager::SetDataFolder(dir.string());
    ASSERT_TRUE(stored.Save());
    // Static, so a token from an earlier start would make the checks below meaningless.
    WelcomeController::pushToken.clear();
    ASSERT_TRUE(OpenWelcome());
    // For the disabled row this is the whole time in which the service could wrongly start. The
    // other row may go on waiting below.
    d.Advance(0.5);
    ASSERT_NE(InstalledPush(), nullptr);
    // The start-up check runs on its own thread; on a busy machine it may answer a few frames later.
    if (!c.disabled)
      RunUntil([] { return InstalledPush()->started() && !WelcomeController::pushToken.empty(); });
    // The wait above does not fail the test by itself; if it ran out, this and the next line
    // report it.
    EXPECT_EQ(InstalledPush()->started(), !c.disabled);
    EXPECT_EQ(WelcomeController::pushToken.empty(), c.disabled);
    // A start must not change the flag, neither setting it nor clearing it.
    EXPECT_EQ(DataManager::gameData->localData.pushServiceDisabled, c.disabled);
  }
}

TEST_F(WelcomeFlow, APushMessageReachesTheGamesListWhileTheHomeScreenShows) {
  ASSERT_TRUE(OpenWelcome());
  ASSERT_TRUE(d.Tap("Canvas/cnvWelcome/btnGuest"));
  // Signing in as a guest gives this player the token that is used further down to ask for the
  // player's id.
  ASSERT_TRUE(RunUntil([&] { return MenuRequested(); }));
  auto* push = InstalledPush();
  ASSERT_NE(push, nullptr);
  ASSERT_TRUE(RunUntil([&] { return push->started(); }));
  EXPECT_TRUE(WelcomeController::pushIsEnabled);
  EXPECT_EQ(WelcomeController::pushToken, push->token());
  EXPECT_FALSE(push->token().empty());

  int reloads = 0;
  // Set by hand, because the home screen is not built in this test and so can't report itself as
  // the current scene.
  WelcomeController::currentScene = "menu";
  WelcomeController::reloadUserGames = [&] { ++reloads; };
  // Nothing is asked while no screen that shows messages is in front.
  d.Advance(5);
  EXPECT_EQ(push->polls(), 0);
  Platform::PushService::SetActiveScreen(Platform::PushService::kHomeScreen, true);
  // A poll made and the next one scheduled means the first is over before the invitation exists,
  // so the message has to arrive with a later poll.
  ASSERT_TRUE(RunUntil([&] { return push->polls() >= 1 && push->nextPollIn() > 0; }));

  // A friend invites this player to a match: the server records a push message for them.
  httplib::Client c(server.url());
  ASSERT_EQ(MakeAccount(server.url(), "inviter_1", "abcd1234"), "200");
  auto login = c.Post("/user_management/login/",
                      httplib::Params{{"identifier", "inviter_1"}, {"password", "abcd1234"}});
  ASSERT_TRUE(login && login->status == 200);
  const std::string inviterToken = nlohmann::json::parse(login->body).value("auth_token", "");
  // The signed-in player's own token: the guest's id is not at hand in the test, so the server is
  // asked for it.
  httplib::Headers auth{{"Authorization", "Token " + DataManager::gameData->user.token}};
  auto me = c.Get("/api/initial/?", auth);
  ASSERT_TRUE(me && me->status == 200);
  const long long myId = nlohmann::json::parse(me->body)["user_profile"].value("id", 0LL);
  ASSERT_GT(myId, 0);
  // Sent with the inviter's token and naming the guest as rival, so the push message is recorded
  // for the player under test.
  auto invite = c.Get("/competition/game-handler/?action=start_game&rival_user_id=" + std::to_string(myId),
                      httplib::Headers{{"Authorization", "Token " + inviterToken}});
  ASSERT_TRUE(invite) << "no answer";
  ASSERT_LT(invite->status, 300) << invite->body;

  // A longer limit than usual, as the message is only seen once the next poll is due.
  ASSERT_TRUE(RunUntil([&] { return reloads > 0; }, 40)) << "polls: " << push->polls();
  // One message gives one reload, and the id of the last message has moved on from 0.
  EXPECT_EQ(reloads, 1);
  EXPECT_GT(push->lastId(), 0);
}

}  // namespace
}  // namespace welcome_test
