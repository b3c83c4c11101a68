/*
 * Runs the client's home screen in a headless driver against one server process that the whole
 * suite shares, while the client's own global state is rebuilt around every test. A test makes a
 * guest over plain HTTP, puts the guest's token into the store, starts the menu scene and moves
 * the game clock until the web requests are done. It can then compare the store in memory, the
 * nodes on screen and the balance the server reports. Much of the client's state is static, so
 * what one test leaves behind would reach the next unless SetUp and TearDown reset it.
 */
#pragma once
// The home screen against a real norvane-server, for the social pages' flows: a new guest
// with the coins a test wants, the home screen opened on one page, what is on screen.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "ServerProcess.h"
#include "client/core/store/DataManager.h"
#include "client/core/web/WebService.h"
#include "client/matches/GameCardController.h"
#include "client/shell/BackController.h"
#include "client/shell/GameAnalytics.h"
#include "client/shell/HomeController.h"
#include "client/shell/MessageController.h"
#include "client/shell/SmallControllers.h"
#include "client/shell/home/HomeComponents.h"
#include "client/shell/home/Navigation.h"
#include "client/shell/home/Pages.h"
#include "client/social/SocialComponents.h"
#include "client/social/store/ShopController.h"
#include "engine/core/node.h"
#include "engine/platform/audio.h"
#include "engine/platform/platform.h"
#include "engine/render/sdl/media_install.h"
#include "engine/testing/driver.h"
#include "engine/tween/tween.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/text.h"
#include "tests/client/shell/ShellTestSupport.h"

namespace social_test {

using namespace Zekora::Controllers;
using engine::Node;
using Project::Common::Controllers::DataManager;

class SocialFlow : public ::testing::Test {
 protected:
  // Guests from earlier tests stay on this server, so a test keeps apart from the others by making
  // a guest of its own.
  static void SetUpTestSuite() { server = new play_test::ServerProcess(); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(server->ready()) << "norvane-server did not start";
    // The process id and a counter keep save files apart: process 812 uses a folder ending in
    // 812-0 for its first test and 812-1 for its second.
    dir_ = std::filesystem::temp_directory_path() /
           ("norvane-social-client-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::create_directories(dir_);
    DataManager::SetDataFolder(dir_.string());
    DataManager::gameData = Zekora::Models::GameData{};
    MessageController::ClearQueue();
    Zekora::Web::WebService::BASE_URL = server->url();
    Zekora::Web::WebService::baseUrlFixed = true;
    engine::media::Install();
    engine::SetAudioDevice(std::make_shared<engine::SilentAudioDevice>());
    RegisterShellComponents();
    RegisterGameCardController();
    RegisterHomeComponents();
    RegisterSocialComponents();
    // The driver is a member, so this world is new for the test and the web service has to be tied
    // to it again.
    Zekora::Web::WebService::EnsurePumped(d.world());
    GameAnalytics::service = &analytics;
    // Forms are answered with success at once and without a network. An empty callback is skipped
    // because calling an empty std::function throws.
    Zekora::Store::SetFormSender(
        [](engine::Node*, Zekora::Store::FormRequest, std::function<void(Zekora::Store::FormReply)> done) {
          if (done) done(Zekora::Store::FormReply{true, 200, {}});
        });
    // OpenHome waits for "initialized"; a value left by an earlier test would end that wait before
    // the new scene had loaded anything.
    HomeController::initializingStatus.value = "notStarted";
    HomeController::appVersion = engine::GetPlatform().AppVersion();
    HomeController::loadScene = [](engine::World&, const std::string&) {};
    BackController::disableBack = false;
    MenuScrollController::currentPage = MenuScrollController::kHomePage;
    MenuController::startPage = "home";
    ShopController::showRewardedAd = nullptr;
    ShopController::copyToClipboard = nullptr;
  }
  void TearDown() override {
    HomeController::loadScene = nullptr;
    HomeController::initializingStatus.value = "notStarted";
    // The pointer leads to a member of this fixture, so it is cleared before the fixture is
    // destroyed.
    GameAnalytics::service = nullptr;
    ShopController::showRewardedAd = nullptr;
    ShopController::copyToClipboard = nullptr;
    Zekora::Store::SetFormSender(nullptr);
    MessageController::ClearQueue();
    DataManager::gameData.reset();
    std::error_code ec;
    // With an error code, a folder that can't be removed does not throw and so does not fail the
    // test.
    std::filesystem::remove_all(dir_, ec);
  }

  // Game time and real time both have to move: the client runs on the driver's clock, the server
  // on the machine's. A pass adds 0.05 game seconds and sleeps 2 ms, so the default limit of 20
  // real seconds covers at most about 500 game seconds.
  bool RunUntil(const std::function<bool()>& ready, double seconds = 20) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (ready()) return true;
      d.Advance(0.05);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The last step may have met the condition just as time ran out, so it is tested once more.
    return ready();
  }
  // A reply can start a further request. The extra 0.3 seconds let that happen, and the second
  // count then gives false instead of waiting again.
  bool Settled() {
    if (!RunUntil([] { return Zekora::Web::WebService::Http().InFlightCount() == 0; })) return false;
    d.Advance(0.3);
    return Zekora::Web::WebService::Http().InFlightCount() == 0;
  }
  httplib::Client Http() {
    // The last colon stands before the port, so a url ending in ":8123" gives 8123; the colon
    // after the scheme is passed over.
    return httplib::Client("127.0.0.1", std::stoi(server->url().substr(server->url().rfind(':') + 1)));
  }
  // A new guest on the server with `coins`, past the welcome tutorial.
  std::string NewGuest(int coins) {
    auto c = Http();
    auto r = c.Get("/user_management/create_random_user/?start_coin=" + std::to_string(coins));
    if (!r || r->status != 200) return {};
    std::string token = nlohmann::json::parse(r->body).value("auth_token", "");
    c.Post("/user_management/add_extra_data/", {{"Authorization", "Token " + token}},
           "key=welcome&value=true", "application/x-www-form-urlencoded");
    return token;
  }
  // The player's coins as the server keeps them.
  int ServerCoins(const std::string& token) {
    auto c = Http();
    auto r = c.Get("/api/initial/", {{"Authorization", "Token " + token}});
    // No expected balance is negative, so -1 makes a comparison fail when the request did.
    if (!r || r->status != 200) return -1;
    return nlohmann::json::parse(r->body)["user_profile"].value("coin", -1);
  }
  // Signs in and opens the home screen.
  void OpenHome(const std::string& token) {
    DataManager::gameData->user.token = token;
    DataManager::gameData->user.username = "player";
    ASSERT_TRUE(DataManager::gameData->Save());
    ASSERT_TRUE(d.StartScene("menu"));
    ASSERT_TRUE(RunUntil([] { return HomeController::initializingStatus.Value() == "initialized"; }));
    ASSERT_TRUE(Settled());
  }
  // Signs in, opens the home screen and goes to the shop page.
  void OpenShop(const std::string& token) {
    // A failed assertion in a helper returns from that helper alone; this check stops here too,
    // before a tap on a screen that never opened.
    ASSERT_NO_FATAL_FAILURE(OpenHome(token));
    ASSERT_TRUE(d.Tap("Canvas/scrollMenu/navBar/navBarButtons/shopBtn")) << d.lastError();
    d.Advance(1.5);
    ASSERT_NE(Shop(), nullptr);
  }
  ShopController* Shop() {
    Node* n = d.Find("Canvas")->FindDescendant("page_shop");
    return n != nullptr ? n->GetComponentInChildren<ShopController>() : nullptr;
  }
  // An inactive node ends the search of its whole branch. Parents come before children and
  // siblings keep their order, so index 0 is the first match in the tree.
  static void Collect(Node* n, const std::string& name, std::vector<Node*>& out) {
    if (n->destroyed() || !n->activeInHierarchy()) return;
    if (n->name() == name) out.push_back(n);
    for (size_t i = 0; i < n->childCount(); ++i) Collect(n->Child(i), name, out);
  }
  std::vector<Node*> Shown(const std::string& name) {
    std::vector<Node*> found;
    Collect(&d.world().screen(), name, found);
    return found;
  }
  // The simple dialogs on screen: title and message.
  std::vector<std::pair<std::string, std::string>> Alerts() {
    std::vector<std::pair<std::string, std::string>> out;
    for (Node* n : Shown("simple_dialog"))
      out.emplace_back(engine::TestDriver::TextOf(n->Find("panel/title")),
                       engine::TestDriver::TextOf(n->Find("panel/rtltxt_message")));
    return out;
  }
  // The first product row of price `price`.
  Node* ProductPriced(int price) {
    // Rows are matched by the price they show, which must be the first child of the row's fifth
    // child.
    for (Node* row : Shown("product"))
      if (engine::TestDriver::TextOf(row->Child(4)->Child(0)) == ShopController::PriceText(price)) return row;
    return nullptr;
  }
  void Shot(const std::string& name) {
    const char* folder = std::getenv("NORVANE_SOCIAL_SHOTS");
    if (folder == nullptr || *folder == '\0') return;
    // A frame is drawn first so the picture holds the latest changes.
    d.Frame();
    EXPECT_TRUE(d.Screenshot(std::string(folder) + "/" + name + ".png")) << d.lastError();
  }

  static inline play_test::ServerProcess* server = nullptr;
  engine::TestDriver d;
  shell_test::RecordingAnalytics analytics;

 private:
  std::filesystem::path dir_;
  // Static because the fixture object is new for each test; a plain member would start at 0 again
  // and repeat the folder name.
  static inline int counter_ = 0;
};

}  // namespace social_test
