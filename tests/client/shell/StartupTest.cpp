// The start-up wiring against a local game server: events reach the analytics log in the data
// folder, the store's server forms go out through the request runner, and the A/B values
// the server holds arrive.
#include <fstream>
#include <sstream>

#include "ShellTestSupport.h"
#include "client/core/store/ExtraData.h"
#include "client/core/web/WebService.h"
#include "client/platform/analytics/LocalAnalyticsService.h"
#include "client/shell/Startup.h"
#include "tests/client/platform/TestServer.h"

namespace shell_test {
namespace {

using Zekora::Controllers::GameAnalytics;
namespace Web = Zekora::Web;

// Adds a real HTTP server and the real services to the base fixture. Network replies take real
// time here, so waiting has to mix frames with sleeping.
class StartupTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // Both handlers are registered before the server starts. The reply mixes a string and a
    // number, to cover both kinds of value.
    server.server().Get("/api/remote_config/", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"tutorial_typ": "old", "start_coin": 700})", "application/json");
    });
    server.server().Post(Zekora::Store::kAddExtraDataPath,
                         [](const httplib::Request&, httplib::Response& res) {
                           res.set_content(R"({"status": true})", "application/json");
                         });
    server.Start();
    // The base address is static and would leak into later tests, so it is kept here and put back
    // in TearDown.
    savedBase = Web::WebService::BASE_URL;
    Web::WebService::BASE_URL = server.url();
    // Lies inside the base fixture's temporary folder and is removed together with it.
    folder = std::filesystem::path(Project::Common::Controllers::DataManager::DataFolder()) / "run";
    std::filesystem::create_directories(folder);
  }
  void TearDown() override {
    // Runs before the world is destroyed. The test body has already stopped the services by then,
    // so a second stop must do no harm.
    Zekora::Controllers::StopServices();
    Web::WebService::BASE_URL = savedBase;
    ShellTest::TearDown();
  }
  // Frames until `done` or about five seconds of real time.
  bool RunUntil(const std::function<bool()>& done) {
    // Each round steps one frame and sleeps 10 ms, so 500 rounds take about five seconds. The
    // condition is asked once more at the end, so success in the last round still counts.
    for (int i = 0; i < 500 && !done(); ++i) {
      world->Step(1.f / 60.f);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
  }
  // Reads the file afresh on each call. A file that cannot be opened gives an empty string.
  std::string Log() {
    std::ifstream in(folder / "analytics" / "events.jsonl");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  testing_support::TestServer server;
  std::string savedBase;
  std::filesystem::path folder;
};

TEST_F(StartupTest, EventsFormsAndRemoteValuesGoThroughTheInstalledServices) {
  // Replaces the recording analytics that the base SetUp installed, so events from here on reach
  // the log file and not the events vector.
  Zekora::Controllers::StartServices(*world, folder.string());
  auto* service = Zekora::Controllers::InstalledAnalytics();
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(GameAnalytics::service, service);

  GameAnalytics::Design("Tutorial:createNewGame");
  GameAnalytics::Resource(Zekora::Platform::ResourceFlow::Sink, "Coin", 20, "Help", "FreezeTime");
  Zekora::Models::GameData::ChangeExtraData(canvas, "create_new_game", "true", "add");

  // The form and the remote values travel independently, so the wait ends only when both have
  // arrived.
  ASSERT_TRUE(RunUntil([&] {
    return server.count(Zekora::Store::kAddExtraDataPath) == 1 && service->RemoteConfigs().Ready();
  }));
  // The fallbacks "new" and "1000" differ from what the server sends, so a match proves that the
  // value came from the reply. The number 700 is read back as text.
  EXPECT_EQ(service->RemoteConfigs().Get("tutorial_typ", "new"), "old");
  EXPECT_EQ(service->RemoteConfigs().Get("start_coin", "1000"), "700");
  for (const auto& r : server.requests()) {
    if (r.path == Zekora::Store::kAddExtraDataPath) {
      EXPECT_NE(r.body.find("create_new_game"), std::string::npos) << r.body;
    }
  }

  // The services are stopped before the log is read, and the stop must also clear the static
  // pointer.
  Zekora::Controllers::StopServices();
  EXPECT_EQ(GameAnalytics::service, nullptr);
  std::string log = Log();
  EXPECT_NE(log.find("Tutorial:createNewGame"), std::string::npos) << log;
  EXPECT_NE(log.find("FreezeTime"), std::string::npos) << log;
  // Nothing is raised into a service that is gone.
  GameAnalytics::Design("AfterStop");
  // Reads the file again, because the string above was taken before this last event.
  EXPECT_EQ(Log().find("AfterStop"), std::string::npos);
}

}  // namespace
}  // namespace shell_test

namespace shell_test {
namespace {

// An empty token leaves out the whole pushe_id parameter, while the "?&" at the start stays in
// both cases. Booleans are written as "True" and "False" with a capital.
TEST(InitialDataPath, CarriesThePushTokenOnlyWhenKnownAndEveryABValue) {
  Zekora::Models::GameData data;
  EXPECT_EQ(Zekora::Controllers::InitialDataPath(data, "", "dev1", "0.1.0"),
            "/api/initial/?&device_unique_id=dev1&app_version=0.1.0&mini_games_order=no_order"
            "&mini_games_tutorial=with_text&start_coin=1000&freeze_time=a&product_items=a&bot_method=new"
            "&age_classify=False&score_type=0");
  // Only four values change. The others keep their defaults, so the second path also shows that
  // they are sent when untouched.
  data.remoteConfigs.ageClassify = true;
  data.remoteConfigs.startCoin = 700;
  data.remoteConfigs.scoringMethod = 1;
  data.remoteConfigs.miniGamesOrder = "by_level";
  EXPECT_EQ(Zekora::Controllers::InitialDataPath(data, "tok", "dev1", "0.1.0"),
            "/api/initial/?&pushe_id=tok&device_unique_id=dev1&app_version=0.1.0&mini_games_order=by_level"
            "&mini_games_tutorial=with_text&start_coin=700&freeze_time=a&product_items=a&bot_method=new"
            "&age_classify=True&score_type=1");
}

}  // namespace
}  // namespace shell_test
