// A quick play goes through the game's own start-up requests: a guest account with the A/B
// start coins when nobody is signed in, then the initial data with its whole query.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "client/core/store/DataManager.h"
#include "client/core/web/WebService.h"
#include "client/matches/PlayMiniGameEntry.h"
#include "engine/platform/platform.h"
#include "engine/testing/driver.h"
#include "tests/client/platform/TestServer.h"

namespace quick_play_test {
namespace {

using Project::Common::Controllers::DataManager;

// Starts a practice play against a scripted server and compares the requests made and the player
// data left in DataManager. The server hands out one guest token and accepts no other, so a
// missing or foreign token decides which path the start-up takes. The data folder, the loaded game
// data and the web base address are shared by the whole process, so the fixture points them at its
// own and puts them back afterwards.
class QuickPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    server.server().Get(
        "/user_management/create_random_user/", [](const httplib::Request&, httplib::Response& res) {
          res.set_content(R"({"auth_token": "guest-tok", "username": "guest_1"})", "application/json");
        });
    server.server().Get("/api/initial/", [this](const httplib::Request& req, httplib::Response& res) {
      // Any other token gets a 401, which is what drives the restart as a guest. The successful
      // reply below carries a profile without a token.
      if (req.get_header_value("Authorization") != "Token " + acceptedToken) {
        res.status = 401;
        res.set_content(R"({"status": "error", "description": "token"})", "application/json");
        return;
      }
      res.set_content(R"({"mini_games": [{"id": 1, "name": "Spider"}], "game_rules": ["be kind"],
                          "user_profile": {"username": "guest_1", "coin": 1000}})",
                      "application/json");
    });
    server.Start();
    dir = std::filesystem::temp_directory_path() / ("norvane-quick-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    DataManager::SetDataFolder(dir.string());
    // Drops whatever an earlier test loaded, so the player comes from this empty folder.
    DataManager::gameData.reset();
    savedBase = Zekora::Web::WebService::BASE_URL;
    Zekora::Web::WebService::BASE_URL = server.url();
    Zekora::Web::WebService::EnsurePumped(d.world());
  }
  void TearDown() override {
    Zekora::Web::WebService::BASE_URL = savedBase;
    // The loaded data goes before the folder is switched and deleted, so nothing of this player
    // reaches the next test.
    DataManager::gameData.reset();
    DataManager::SetDataFolder("");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  // Returns what the completion callback reports. The marker text doubles as the loop's condition:
  // if nothing is reported within 400 steps (20 game seconds, at least two real ones), "not done"
  // itself comes back and fails the caller's comparison.
  std::string Run(const std::string& name) {
    std::string error = "not done";
    Zekora::Controllers::StartPracticePlay(d.world(), name, "Easy",
                                           [&](std::string e) { error = std::move(e); });
    for (int i = 0; i < 400 && error == "not done"; ++i) {
      d.Advance(0.05);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return error;
  }
  std::vector<std::string> Paths() {
    std::vector<std::string> out;
    for (const auto& r : server.requests()) out.push_back(r.path);
    return out;
  }

  testing_support::TestServer server;
  engine::TestDriver d;
  std::filesystem::path dir;
  std::string savedBase;
  std::string acceptedToken = "guest-tok";
};

TEST_F(QuickPlay, ANewPlayerGetsAGuestAccountThenTheWholeInitialData) {
  // Set before the run because the same amount has to appear in both requests, the account's and
  // the initial data's.
  DataManager::Current().remoteConfigs.startCoin = 800;
  EXPECT_EQ(Run("Spider"), "");
  const std::string device = engine::GetPlatform().DeviceUniqueIdentifier();
  const std::string version = engine::GetPlatform().AppVersion();
  // The whole query is compared as text, so the order of the parameters, the "?&" at its start and
  // the capital in "False" are all fixed here. A changed default of a remote setting also shows up
  // in this string.
  EXPECT_EQ(Paths(), (std::vector<std::string>{
                         "/user_management/create_random_user/?start_coin=800",
                         "/api/initial/?&device_unique_id=" + device + "&app_version=" + version +
                             "&mini_games_order=no_order&mini_games_tutorial=with_text&start_coin=800"
                             "&freeze_time=a&product_items=a&bot_method=new&age_classify=False&score_type=0",
                     }));
  const auto& data = *DataManager::gameData;
  // The profile in the reply names the user but has no token, so taking it over wholesale would
  // lose the one just received.
  EXPECT_EQ(data.user.token, "guest-tok") << "the stored token is kept over the profile's";
  EXPECT_TRUE(data.user.isguest);
  EXPECT_EQ(data.user.username, "guest_1");
  EXPECT_EQ(data.gameRules, std::vector<std::string>{"be kind"});
}

TEST_F(QuickPlay, AStoredTokenTheServerRefusesStartsOverAsAGuest) {
  DataManager::Current().user.token = "from-another-server";
  DataManager::Current().user.username = "someone";
  EXPECT_EQ(Run("Spider"), "");
  auto paths = Paths();
  // The refused request, the new account, then the same request again with the guest's token. A
  // fourth would mean that the retry repeats itself.
  ASSERT_EQ(paths.size(), 3u);
  EXPECT_EQ(paths[0].rfind("/api/initial/?", 0), 0u);
  // No start coins were set in this test, so this is the amount a fresh configuration holds.
  EXPECT_EQ(paths[1], "/user_management/create_random_user/?start_coin=1000");
  EXPECT_EQ(paths[2].rfind("/api/initial/?", 0), 0u);
  EXPECT_EQ(DataManager::gameData->user.token, "guest-tok");
  // The old name has to go along with the old token, or the guest would play as "someone".
  EXPECT_EQ(DataManager::gameData->user.username, "guest_1");
}

TEST_F(QuickPlay, AMiniGameTheCatalogueLacksIsRefused) {
  // Only the beginning of the message is compared, so text may follow it. The list in brackets
  // comes from the server's reply, which holds just Spider.
  EXPECT_EQ(Run("Hamburger")
                .rfind("no mini-game named \"Hamburger\" in the server's catalogue (it has: Spider)", 0),
            0u);
}

}  // namespace
}  // namespace quick_play_test
