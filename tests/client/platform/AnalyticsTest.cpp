/*
 * Runs the local analytics service and its remote config store against real files and a small HTTP
 * server. The fixture gives each test its own folder and a clock that moves only when the test
 * changes it. Events go through the service into JSON lines, which the tests read back to check
 * fields, sequence numbers and the moving aside of full logs. Config replies pass from the server
 * through the HTTP client into the store, which then tells its listeners. The client has to be
 * pumped for a reply to arrive, and it must outlive the service that started the request.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>

#include "TestServer.h"
#include "client/platform/analytics/LocalAnalyticsService.h"
#include "engine/core/log.h"

using namespace Zekora::Platform;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// The process id and the object's own address make the name, so test processes running side by
// side, and two live objects in one process, do not share a folder.
struct TempFolder {
  fs::path path;
  TempFolder() {
    path = fs::temp_directory_path() / ("norvane-analytics-" + std::to_string(::getpid()) + "-" +
                                        std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    // Ids and addresses are reused, so a folder left by a run that was cut short could have the
    // same name; its events would spoil the line counts.
    fs::remove_all(path);
  }
  ~TempFolder() { fs::remove_all(path); }
};

// A file that cannot be opened gives an empty list, while a line that is not whole JSON throws and
// fails the test. Reading a log therefore also checks that no line was cut.
std::vector<json> ReadLines(const fs::path& file) {
  std::vector<json> out;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) out.push_back(json::parse(line));
  return out;
}

class AnalyticsTest : public ::testing::Test {
 protected:
  // The default limit of 1 << 20 bytes (1048576) is far above what these tests write, so logs are
  // moved aside only where a test passes a small one. The clock reads the fixture's own field, so
  // the service must not outlive the fixture.
  LocalAnalyticsService Make(std::uintmax_t maxBytes = 1 << 20, int kept = 3) {
    return LocalAnalyticsService({folder.path, maxBytes, kept, [this] { return now; }});
  }
  TempFolder folder;
  // In seconds, while the timers report milliseconds: moving it by 1 adds 1000 to a running timer.
  double now = 100;
};

TEST_F(AnalyticsTest, EventsCarryTheirFieldsUserIdAndDimensions) {
  auto analytics = Make();
  // Set before the early event and before the start, so that even the first line carries the user
  // id.
  analytics.SetCustomUserId("device-1");
  analytics.DesignEvent("Welcome:EnteredFirstTime");  // before start: kept, written first
  analytics.Initialize();
  analytics.SetCustomDimension(1, "Lazy");
  analytics.SetCustomDimension(2, "StableUser");
  analytics.SetCustomDimension(3, "Clever");
  // Only dimensions 1 to 3 leave a trace; the full comparison of the resource line below would
  // fail on any further field.
  analytics.SetCustomDimension(4, "ignored");
  analytics.DesignEvent("SelectMiniGameType:ChangeSuggestions:ByCoin", 30);
  analytics.ResourceEvent(ResourceFlow::Source, "Coin", 1000, "InitialCoin", "InitialCoin");
  analytics.ProgressionEvent(ProgressionStatus::Complete, "OnlineMatch", "FriendlyGame", "", 4);
  analytics.ErrorEvent(ErrorSeverity::Critical, "Game Initializing failed: 500 x user: ali");
  analytics.AdEvent(AdAction::RewardReceived, AdType::RewardedVideo, "local", "store_video");

  auto lines = ReadLines(analytics.LogPath());
  // The early event, the session start that Initialize adds, and the five events sent after it.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0]["event_id"], "Welcome:EnteredFirstTime");
  EXPECT_EQ(lines[0]["user_id"], "device-1");
  EXPECT_FALSE(lines[0].contains("value"));
  EXPECT_EQ(lines[1]["category"], "session_start");
  EXPECT_EQ(lines[2]["value"], 30.0);
  EXPECT_EQ(lines[2]["custom_01"], "Lazy");
  EXPECT_EQ(lines[2]["custom_02"], "StableUser");
  EXPECT_EQ(lines[2]["custom_03"], "Clever");
  // The whole object is compared, so an unexpected field fails as well as a missing one. Sequence
  // and time are copied from the line itself, which leaves their values out of this check.
  EXPECT_EQ(lines[3], (json{{"category", "resource"},
                            {"flow", "source"},
                            {"currency", "Coin"},
                            {"amount", 1000.0},
                            {"item_type", "InitialCoin"},
                            {"item_id", "InitialCoin"},
                            {"seq", lines[3]["seq"]},
                            {"time", lines[3]["time"]},
                            {"user_id", "device-1"},
                            {"custom_01", "Lazy"},
                            {"custom_02", "StableUser"},
                            {"custom_03", "Clever"}}));
  // The empty third part adds no trailing colon.
  EXPECT_EQ(lines[4]["event_id"], "OnlineMatch:FriendlyGame");
  EXPECT_EQ(lines[4]["status"], "complete");
  EXPECT_EQ(lines[4]["score"], 4);
  EXPECT_EQ(lines[5]["severity"], "critical");
  EXPECT_EQ(lines[6]["action"], "reward_received");
  for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_GT(lines[i]["seq"], lines[i - 1]["seq"]);
}

TEST_F(AnalyticsTest, TheLogIsMovedAsideAtItsSizeLimitKeepingTheNewestFiles) {
  const std::uintmax_t limit = 600;
  {
    // The inner block ends the service before the files are measured and read. With 2 kept files
    // beside the current one, at most 3 files of 600 bytes remain.
    auto analytics = Make(limit, 2);
    analytics.Initialize();
    for (int i = 0; i < 40; ++i) analytics.DesignEvent("Event:" + std::to_string(i), i);
  }
  ASSERT_TRUE(fs::exists(folder.path / "events.jsonl"));
  ASSERT_TRUE(fs::exists(folder.path / "events.1.jsonl"));
  ASSERT_TRUE(fs::exists(folder.path / "events.2.jsonl"));
  EXPECT_FALSE(fs::exists(folder.path / "events.3.jsonl"));
  std::vector<json> all;
  // Oldest first: a higher number means a file moved aside earlier, so joining them in this order
  // restores the order of writing.
  for (auto name : {"events.2.jsonl", "events.1.jsonl", "events.jsonl"}) {
    EXPECT_LE(fs::file_size(folder.path / name), limit) << name;
    for (auto& line : ReadLines(folder.path / name)) all.push_back(line);
  }
  // What is kept is the newest run of events, whole lines, in order, ending with the last.
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.back()["event_id"], "Event:39");
  // Steps of exactly one across the file borders too, so no event is lost when the log is moved
  // aside.
  for (std::size_t i = 1; i < all.size(); ++i) EXPECT_EQ(all[i]["seq"], all[i - 1]["seq"].get<int>() + 1);
  // 40 events and the session start make 41 lines written.
  EXPECT_LT(all.size(), 41u);  // the oldest file was dropped
}

TEST_F(AnalyticsTest, ARestartCountsTheSizeOfTheLogItFinds) {
  {
    auto analytics = Make();
    analytics.Initialize();
    analytics.DesignEvent("First:Run");
  }
  // The first run's exact size is the base for the second run's limit, so the test does not depend
  // on how long a line is.
  auto firstSize = fs::file_size(folder.path / "events.jsonl");
  {
    // Room for a few more bytes only: the next line must go to a fresh file.
    auto analytics = Make(firstSize + 10, 3);
    // The session start line is longer than the 10 bytes left. It fits only if the service ignores
    // the size already on disk, and then no events.1.jsonl would appear.
    analytics.Initialize();
  }
  EXPECT_EQ(fs::file_size(folder.path / "events.1.jsonl"), firstSize);
  auto current = ReadLines(folder.path / "events.jsonl");
  ASSERT_EQ(current.size(), 1u);
  EXPECT_EQ(current[0]["category"], "session_start");
}

TEST_F(AnalyticsTest, TimersCountOnlyRunningTime) {
  auto analytics = Make();
  analytics.StartTimer("play");
  now += 2.0;
  analytics.PauseTimer("play");
  now += 30.0;                   // paused: not counted
  analytics.PauseTimer("play");  // pausing twice changes nothing
  analytics.ResumeTimer("play");
  now += 0.5;
  analytics.ResumeTimer("play");  // resuming a running timer changes nothing
  now += 0.25;
  // 2.0 s before the pause, then 0.5 and 0.25 after it, make 2.75 s; the 30 s in between are left
  // out.
  EXPECT_EQ(analytics.StopTimer("play"), 2750);
  EXPECT_EQ(analytics.StopTimer("play"), std::nullopt);  // stopped timers are forgotten
  EXPECT_EQ(analytics.StopTimer("never"), std::nullopt);

  analytics.StartTimer("a");
  now += 1;
  analytics.PauseTimer("a");
  analytics.StartTimer("a");  // a restart begins again from zero
  now += 4;
  analytics.StartTimer("b");
  now += 1;
  // The second before the restart is dropped, leaving 4 + 1 = 5 s. Timer b ran beside it for the
  // last second only, so each name keeps its own count.
  EXPECT_EQ(analytics.StopTimer("a"), 5000);
  EXPECT_EQ(analytics.StopTimer("b"), 1000);
}

TEST(RemoteConfigStoreTest, LookupsFallBackToTheBuiltInDefaults) {
  RemoteConfigStore store;
  struct Case {
    const char* key;
    const char* value;
  };
  for (const Case& c : {Case{"start_coin", "1000"}, Case{"games_order", "no_order"},
                        Case{"game_tutoril", "with_text"}, Case{"freeze_time", "a"},
                        Case{"product_item", "a"}, Case{"bot_method", "new"}, Case{"tutorial_typ", "new"},
                        Case{"age_classify", "false"}, Case{"scoring_type", "0"}, Case{"unknown_key", ""}}) {
    EXPECT_EQ(store.Get(c.key), c.value) << c.key;
  }
  // Before any config arrives, a default given by the caller wins over the built-in 1000.
  EXPECT_EQ(store.Get("start_coin", "5"), "5");
  EXPECT_FALSE(store.Ready());

  std::string error;
  // Values come as a string, a boolean, a number and null; lookups give the first three back as
  // text.
  ASSERT_TRUE(store.ApplyJson(
      R"({"start_coin":"250","age_classify":true,"scoring_type":1,"bot_method":null})", error));
  EXPECT_TRUE(store.Ready());
  EXPECT_EQ(store.Get("start_coin"), "250");
  // Once a value has arrived, it wins over the caller's default too.
  EXPECT_EQ(store.Get("start_coin", "5"), "250");
  EXPECT_EQ(store.Get("age_classify"), "true");
  EXPECT_EQ(store.Get("scoring_type"), "1");
  EXPECT_EQ(store.Get("bot_method"), "new");  // null: the default stays
  EXPECT_EQ(store.Get("games_order"), "no_order");
}

TEST(RemoteConfigStoreTest, OnlyAJsonObjectIsAppliedAndOnlyThenAreListenersTold) {
  RemoteConfigStore store;
  int notified = 0;
  auto id = store.AddListener([&] { ++notified; });
  std::string error;
  // Nothing at all, a web page, an array, a bare string and an object cut short: the middle two
  // are valid JSON after the page, yet still refused because they are not objects.
  for (const char* bad : {"", "<html>oops</html>", "[1,2]", "\"text\"", "{\"start_coin\":"}) {
    EXPECT_FALSE(store.ApplyJson(bad, error)) << bad;
    EXPECT_FALSE(error.empty());
  }
  EXPECT_EQ(notified, 0);
  EXPECT_FALSE(store.Ready());
  // An empty object changes no value but is still a valid arrival.
  EXPECT_TRUE(store.ApplyJson("{}", error));
  EXPECT_TRUE(store.ApplyJson(R"({"freeze_time":"b"})", error));
  EXPECT_EQ(notified, 2);  // every arrival notifies, even without a change
  store.RemoveListener(id);
  // The value is still applied after the listener is gone; only the call to it stops.
  store.ApplyJson(R"({"freeze_time":"c"})", error);
  EXPECT_EQ(notified, 2);
  EXPECT_EQ(store.Get("freeze_time"), "c");
}

TEST_F(AnalyticsTest, RemoteConfigsComeFromTheServerOrStayAtTheDefaults) {
  testing_support::TestServer server;
  // The handler holds these two by reference, so each case sets its own reply before sending its
  // request. The wait at the end of the request keeps a later case from changing them under an
  // earlier one.
  std::string reply = R"({"start_coin":"300","tutorial_typ":"old"})";
  int status = 200;
  server.server().Get("/api/remote_config/", [&](const httplib::Request&, httplib::Response& res) {
    res.status = status;
    res.set_content(reply, "application/json");
  });
  server.Start();
  HttpClient http;

  struct Case {
    std::string name;
    std::string base;
    int status;
    std::string reply;
    bool applied;
  };
  // An address on this machine with a port taken as unused, so the request fails without any HTTP
  // status; the status and reply of that case play no part.
  std::string dead = "http://127.0.0.1:" + std::to_string(testing_support::UnusedPort());
  for (const Case& c :
       {Case{"unreachable", dead, 200, "", false}, Case{"server error", server.url(), 500, "{}", false},
        Case{"not an object", server.url(), 200, "<html></html>", false},
        Case{"values", server.url(), 200, R"({"start_coin":"300","tutorial_typ":"old"})", true}}) {
    SCOPED_TRACE(c.name);
    auto analytics = Make();
    int notified = 0;
    std::string startCoinSeen;
    // The value is read inside the callback, which shows what a listener sees at that moment and
    // not just what the store holds afterwards.
    analytics.RemoteConfigs().AddListener([&] {
      ++notified;
      startCoinSeen = analytics.RemoteConfigs().Get("start_coin");
    });
    status = c.status;
    reply = c.reply;
    engine::LogCapture log;
    auto id = analytics.FetchRemoteConfigs(http, c.base);
    // The results are read only once the request has left the client, whether it succeeded or
    // failed.
    ASSERT_TRUE(testing_support::PumpUntil(http, [&] { return !http.InFlight(id); }));
    EXPECT_EQ(notified, c.applied ? 1 : 0);
    EXPECT_EQ(analytics.RemoteConfigs().Ready(), c.applied);
    // A refused or failed reply leaves both built-in values, 1000 and new, as they were.
    EXPECT_EQ(analytics.RemoteConfigs().Get("start_coin"), c.applied ? "300" : "1000");
    EXPECT_EQ(analytics.RemoteConfigs().Get("tutorial_typ"), c.applied ? "old" : "new");
    if (c.applied) {
      EXPECT_EQ(startCoinSeen, "300");  // the values are in place when listeners hear of them
    } else {
      EXPECT_TRUE(log.Contains("Remote config not"));
    }
  }
}

TEST_F(AnalyticsTest, AServiceGoneBeforeTheReplyIgnoresIt) {
  testing_support::TestServer server;
  server.server().Get("/api/remote_config/", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"start_coin":"1"})", "application/json");
  });
  server.Start();
  HttpClient http;
  // The id and the client are declared outside the block, so the request can still be asked about
  // after the service is destroyed.
  HttpClient::Id id = 0;
  {
    auto analytics = Make();
    id = analytics.FetchRemoteConfigs(http, server.url());
  }
  // Nothing has polled the client since the request was sent, so it is the end of the service that
  // takes the request out of flight.
  EXPECT_FALSE(http.InFlight(id));
  // A poll after the service is gone must not call back into it; reaching the end of the test
  // without a crash is the check.
  http.Poll();
}

}  // namespace
