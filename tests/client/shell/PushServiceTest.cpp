// The push adapter against a stand-in server: polls only while a screen that shows messages
// is in front, backs off while nothing comes, hands new messages over once, and the welcome
// screen's start-up switches it off for good when the service is missing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "client/core/web/WebService.h"
#include "client/platform/push/PushService.h"
#include "engine/testing/driver.h"
#include "tests/client/platform/TestServer.h"

namespace push_test {
namespace {

using Zekora::Platform::PushAvailability;
using Zekora::Platform::PushMessage;
using Zekora::Platform::PushService;

// Drives the push service in simulated game time while a local HTTP server answers its polls on
// threads of its own. A test picks the reply through a replaceable function, marks a message
// screen as active, then steps the driver until the service's counters show the expected progress.
// The wait between polls, the id of the last message and the thread each callback runs on are the
// things checked.
class PushPoll : public ::testing::Test {
 protected:
  void SetUp() override {
    server.server().Get(PushService::kPollPath, [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex);
      res.set_content(answer(req.get_param_value("since")), "application/json");
    });
    server.Start();
    Zekora::Web::WebService::EnsurePumped(d.world());
  }
  // The active screen is static and outlives the fixture; left on by one test, it would let the
  // next one poll from the start.
  void TearDown() override { PushService::SetActiveScreen(PushService::kMatchScreen, false); }
  std::unique_ptr<PushService> Make(PushService::Options options = {}) {
    return std::make_unique<PushService>(
        d.world(), Zekora::Web::WebService::Http(), [this] { return server.url(); },
        [] { return "player-token"; }, "device-1", options);
  }
  // Game time runs in steps while the stand-in server answers in real time.
  bool RunUntil(const std::function<bool()>& ready, double gameSeconds) {
    // The short sleep gives the server real time to answer between game steps. A limit of 60 game
    // seconds is about 1200 steps, so at least 1.2 real seconds before giving up.
    for (double t = 0; t < gameSeconds; t += 0.05) {
      if (ready()) return true;
      d.Advance(0.05);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return ready();
  }
  size_t Polls() {
    size_t n = 0;
    // Compares only the start of the path, since the recorded one carries the query with it.
    for (const auto& r : server.requests()) n += r.path.rfind(PushService::kPollPath, 0) == 0;
    return n;
  }

  testing_support::TestServer server;
  engine::TestDriver d;
  std::mutex mutex;
  // Gets the "since" value of the poll and returns the JSON body. The handler calls it on a server
  // thread, so a test replaces it before the service starts.
  std::function<std::string(const std::string&)> answer = [](const std::string&) { return "[]"; };
};

TEST_F(PushPoll, PollsOnlyWhileAMessageScreenShowsAndBacksOffWhileNothingComes) {
  auto push = Make({3, 24, nullptr});
  push->Start();
  // Far longer than the three-second wait, so a poll that ignored the screen would have shown up.
  d.Advance(10);
  EXPECT_EQ(Polls(), 0u) << "no screen that shows messages is in front";

  PushService::SetActiveScreen(PushService::kMatchScreen, true);
  // Each empty answer doubles the wait, up to the longest.
  std::vector<double> waits;
  for (int i = 1; i <= 5; ++i) {
    ASSERT_TRUE(RunUntil([&] { return push->answers() == i; }, 60)) << i;
    waits.push_back(push->interval());
    // An answer must not set off another request at once: after the n-th answer exactly n polls
    // have been sent.
    EXPECT_EQ(Polls(), static_cast<size_t>(i));
  }
  // The wait starts at 3 and doubles with each empty answer: 6, 12, 24; the next would be 48 but
  // is held at the limit of 24.
  EXPECT_EQ(waits, (std::vector<double>{6, 12, 24, 24, 24}));
  for (const auto& r : server.requests()) EXPECT_EQ(r.Header("Authorization"), "Token player-token");

  // In the background nothing is asked; back in front it asks at once.
  push->SetInBackground(true);
  const size_t before = Polls();
  d.Advance(30);
  EXPECT_EQ(Polls(), before);
  push->SetInBackground(false);
  // The wait has grown to 24 seconds by now, so a poll within one second can only come from the
  // return to the front.
  ASSERT_TRUE(RunUntil([&] { return Polls() > before; }, 1));

  PushService::SetActiveScreen(PushService::kMatchScreen, false);
  const size_t hidden = Polls();
  d.Advance(30);
  EXPECT_EQ(Polls(), hidden);
}

TEST_F(PushPoll, NewMessagesReachTheHandlerOnceAndTheWaitShortensAgain) {
  // Atomic because the test changes it while the server's thread reads it.
  std::atomic<int> next{0};
  answer = [&](const std::string& since) {
    // Message 7 is older than this run; 8 and 9 arrive later.
    if (since == "0")
      return std::string(R"([{"id": 7, "kind": "turn", "game_id": 3, "text": "old", "created_at": 1}])");
    if (since == "7" && next.load() == 1)
      return std::string(R"([{"id": 8, "kind": "invite", "game_id": 4, "text": "x"},
                              {"id": 9, "kind": "turn", "game_id": 4, "text": "y"}, {"kind": "no id"}])");
    return std::string("[]");
  };
  auto push = Make({2, 16, nullptr});
  std::vector<PushMessage> seen;
  push->SetMessageHandler([&](const PushMessage& m) { seen.push_back(m); });
  push->Start();
  PushService::SetActiveScreen(PushService::kMatchScreen, true);
  ASSERT_TRUE(RunUntil([&] { return push->lastId() == 7; }, 2));
  EXPECT_TRUE(seen.empty()) << "what came before this run is on the screens already";
  // The first answer brought message 7, so at least two empty ones have followed and stretched the
  // wait.
  ASSERT_TRUE(RunUntil([&] { return push->answers() >= 3; }, 40));
  EXPECT_GT(push->interval(), 2);

  next = 1;
  // The batch has three entries, but the one without an id must be skipped; were it handed over as
  // well, the size would go past 2 and this would time out.
  ASSERT_TRUE(RunUntil([&] { return seen.size() == 2; }, 40));
  EXPECT_EQ(seen[0].id, 8);
  EXPECT_EQ(seen[0].kind, "invite");
  EXPECT_EQ(seen[0].gameId, 4);
  EXPECT_EQ(seen[1].id, 9);
  EXPECT_EQ(push->interval(), 2) << "messages came: poll often again";
  next = 2;
  const int polls = push->answers();
  ASSERT_TRUE(RunUntil([&] { return push->answers() > polls + 1; }, 60));
  EXPECT_EQ(seen.size(), 2u) << "a message is handed over once";
}

TEST_F(PushPoll, TheTokenAndTheDependencyCheckCompleteOnTheMainThread) {
  const auto main = std::this_thread::get_id();
  std::thread::id checkedOn;
  auto push = Make({3, 24, [&checkedOn] {
                      checkedOn = std::this_thread::get_id();
                      return PushAvailability::Missing;
                    }});
  std::string token;
  std::optional<PushAvailability> result;
  std::thread::id deliveredOn;
  push->RequestToken([&](std::string t) { token = std::move(t); });
  ASSERT_TRUE(push->CheckDependencies([&](PushAvailability a) {
    result = a;
    deliveredOn = std::this_thread::get_id();
  }));
  // Neither callback may run inside the call that registers it; both arrive while the driver
  // advances.
  EXPECT_TRUE(token.empty()) << "known on a later frame";
  ASSERT_TRUE(RunUntil([&] { return result.has_value() && !token.empty(); }, 5));
  EXPECT_EQ(*result, PushAvailability::Missing);
  // The check itself runs on another thread, and its result is carried back to the one that
  // advances the game.
  EXPECT_NE(checkedOn, main);
  EXPECT_EQ(deliveredOn, main);
  EXPECT_EQ(token, push->token());
  EXPECT_NE(token.find("device-1"), std::string::npos);
}

}  // namespace
}  // namespace push_test
