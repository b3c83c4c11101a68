/*
 * Drives the client's form requests against a scripted server on a clock that the tests move. The
 * extra-data sequence must resend until it is accepted, the analytics counter is sent once
 * whatever the answer, and the form sender must pass requests on to a request runner. The fixture
 * installs its own form sender, which records each request and then either answers at once or
 * parks the callback for the test to call. That sender is set through a free function and outlives
 * a test, so it has to be cleared afterwards.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "client/core/helpers/AnalyticsHelper.h"
#include "client/core/store/ExtraData.h"
#include "client/core/store/GameData.h"
#include "client/core/store/ServerForm.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/sequence/sequence.h"

using Zekora::Store::FormReply;
using Zekora::Store::FormRequest;

namespace {

// A server that answers by a rule the test gives, and a clock the test moves by hand.
class FakeServer : public ::testing::Test {
 protected:
  struct Sent {
    // Fixture time of the send. It stays 0 in a test that steps an engine::World, because that
    // does not move `now`.
    double at;
    FormRequest request;
  };

  void SetUp() override {
    Zekora::Store::SetFormSender([this](engine::Node*, FormRequest r, std::function<void(FormReply)> done) {
      sent.push_back({now, r});
      if (holdReplies) {
        pending.push_back(std::move(done));
        return;
      }
      // The request is already recorded here, so sent.size() is its number counted from 1, which
      // is what `answer` receives.
      done(answer(sent.size()));
    });
  }
  // The installed sender captures `this`, so it must be gone before the fixture is destroyed.
  void TearDown() override { Zekora::Store::SetFormSender(nullptr); }

  // Runs frames of a quarter second up to `until`.
  void RunUntil(double until) {
    while (now + 1e-9 < until) {
      // Quarter seconds add up exactly in binary floating point, which lets the tests compare send
      // times with whole seconds by equality.
      now += 0.25;
      scheduler.Tick(now, ++frame);
    }
  }
  std::vector<double> SendTimes() const {
    std::vector<double> t;
    for (const auto& s : sent) t.push_back(s.at);
    return t;
  }

  static constexpr std::uint64_t kOwner = 42;
  engine::SequenceScheduler scheduler;
  double now = 0;
  std::int64_t frame = 0;
  std::vector<Sent> sent;
  std::function<FormReply(std::size_t sendNumber)> answer = [](std::size_t) {
    return FormReply{true, 200, ""};
  };
  // When set, `answer` is not consulted: the callbacks collect in `pending` until the test calls
  // them.
  bool holdReplies = false;
  std::vector<std::function<void(FormReply)>> pending;
};

}  // namespace

TEST_F(FakeServer, ExtraDataIsOneRequestWhenAccepted) {
  scheduler.Start(kOwner, Zekora::Store::ExtraDataSequence(nullptr, "is_rated", "true", "add"));
  RunUntil(300);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].request.path, "/user_management/add_extra_data/");
  EXPECT_EQ(sent[0].request.method, "POST");
  EXPECT_TRUE(sent[0].request.needToken);
  EXPECT_EQ(sent[0].request.fields,
            (std::vector<std::pair<std::string, std::string>>{{"key", "is_rated"}, {"value", "true"}}));
  EXPECT_EQ(scheduler.runningCount(), 0u);

  sent.clear();
  scheduler.Start(kOwner, Zekora::Store::ExtraDataSequence(nullptr, "welcome", "false", "update"));
  // No frame has run since Start, so the sequence must send its first request inside Start itself.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].request.method, "PUT");  // any type but "add"
}

TEST_F(FakeServer, ExtraDataResendsAfterGrowingPausesUntilAccepted) {
  // Sends 1 to 9 fail and the tenth is accepted, which gives ten send times and nine logged errors
  // below.
  answer = [](std::size_t n) { return n < 10 ? FormReply{false, 0, "timeout"} : FormReply{true, 200, ""}; };
  engine::LogCapture log;
  scheduler.Start(kOwner, Zekora::Store::ExtraDataSequence(nullptr, "go_to_ranking", "x", "remove"));
  RunUntil(1000);
  // Pauses of 1, 2, 4, 8, 16, 32, then 60 s at most.
  EXPECT_EQ(SendTimes(), (std::vector<double>{0, 1, 3, 7, 15, 31, 63, 123, 183, 243}));
  EXPECT_EQ(sent[0].request.method, "PUT");
  EXPECT_EQ(sent[0].request.fields[1].second, "x");
  // A resend is not a copy of the first request. The key stays, but the method is POST and the
  // value "true", although the first send was a PUT with "x".
  for (std::size_t i = 1; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].request.method, "POST");
    EXPECT_EQ(sent[i].request.fields, (std::vector<std::pair<std::string, std::string>>{
                                          {"key", "go_to_ranking"}, {"value", "true"}}));
  }
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 9u);
  EXPECT_TRUE(log.Contains("Retrofit Error OnAddExtraData: timeout"));
  EXPECT_EQ(scheduler.runningCount(), 0u);
}

TEST_F(FakeServer, ExtraDataStopsWhenItsOwnerGoesAway) {
  // The server never accepts, so only stopping the owner can end the resends.
  answer = [](std::size_t) { return FormReply{false, 500, "server error"}; };
  scheduler.Start(kOwner, Zekora::Store::ExtraDataSequence(nullptr, "iq", "true", "add"));
  RunUntil(5);
  EXPECT_EQ(sent.size(), 3u);  // at 0, 1 and 3 s
  // After the sends at 0, 1 and 3 s the next pause is 4 s, so without this stop a fourth request
  // would leave at 7 s.
  scheduler.StopOwnedBy({kOwner});
  RunUntil(1000);
  EXPECT_EQ(sent.size(), 3u);
}

TEST_F(FakeServer, ExtraDataWaitsForALateAnswer) {
  holdReplies = true;
  scheduler.Start(kOwner, Zekora::Store::ExtraDataSequence(nullptr, "iq", "true", "add"));
  RunUntil(30);
  ASSERT_EQ(sent.size(), 1u);  // no resend while the answer is outstanding
  // The pause counts from this failure at 30 s, not from the send at 0. A sequence that notices
  // the reply on the next frame, 30.25, resends at 31.25, so the check at 30.5 sees nothing new
  // and the one at 31.5 sees the resend.
  pending.back()(FormReply{false, 0, "no answer"});
  RunUntil(30.5);
  EXPECT_EQ(sent.size(), 1u);
  RunUntil(31.5);
  ASSERT_EQ(sent.size(), 2u);  // one second after the failure
  pending.back()(FormReply{true, 200, ""});
  RunUntil(500);
  EXPECT_EQ(sent.size(), 2u);
  EXPECT_EQ(scheduler.runningCount(), 0u);

  // An answer arriving after the owner went away changes nothing.
  scheduler.Start(kOwner, Zekora::Store::ExtraDataSequence(nullptr, "iq", "true", "add"));
  // Stops the sequence while its request is still unanswered. The callback in `pending` outlives
  // it and must stay callable; the total of 3 is the two earlier sends plus this one.
  scheduler.StopOwnedBy({kOwner});
  RunUntil(501);
  pending.back()(FormReply{false, 0, "late"});
  RunUntil(600);
  EXPECT_EQ(sent.size(), 3u);
}

TEST_F(FakeServer, AnalyticsCounterIsSentAndFailuresAreDropped) {
  engine::LogCapture log;
  Zekora::Helpers::AnalyticsHelper::SendAnalyticsData(nullptr, "create_game", 1);
  Zekora::Helpers::AnalyticsHelper::SendAnalyticsData(nullptr, "coinsPaid", -20);
  // The first two counters were accepted by the default answer; only the third fails.
  answer = [](std::size_t) { return FormReply{false, 0, "down"}; };
  Zekora::Helpers::AnalyticsHelper::SendAnalyticsData(nullptr, "wonTheBot", 0.5f);
  RunUntil(300);
  ASSERT_EQ(sent.size(), 3u);  // never resent
  EXPECT_EQ(sent[0].request.path, "/api/send_analytics_data/");
  EXPECT_EQ(sent[0].request.method, "PUT");
  EXPECT_TRUE(sent[0].request.needToken);
  EXPECT_EQ(sent[0].request.fields,
            (std::vector<std::pair<std::string, std::string>>{{"key", "create_game"}, {"value", "1"}}));
  EXPECT_EQ(sent[1].request.fields[1].second, "-20");
  EXPECT_EQ(sent[2].request.fields[1].second, "0.5");
  EXPECT_TRUE(log.Contains("SendAnalyticsData key:create_game value:1"));
  EXPECT_TRUE(log.Contains("SendAnalyticsData key:coinsPaid value:-20"));
  // The counter's log line is expected for accepted sends only, and the failed one must leave
  // neither that line nor an error or warning.
  EXPECT_FALSE(log.Contains("wonTheBot"));
  EXPECT_EQ(log.Count(engine::LogLevel::Error) + log.Count(engine::LogLevel::Warning), 0u);
}

namespace {

// Stands in for the request runner: remembers each request and lets the test answer it.
template <class T>
struct RecordingRunner {
  struct FormFields {
    std::vector<std::pair<std::string, std::string>> fields;
    void AddField(std::string k, std::string v) { fields.emplace_back(std::move(k), std::move(v)); }
  } data;
  struct Call {
    std::string uri, method;
    bool needToken;
    std::vector<std::pair<std::string, std::string>> fields;
    std::function<void(long long, T)> onSuccess;
    std::function<void(long long, std::string, std::optional<Zekora::Models::IQModel>)> onError;
  };
  // Static because the test never holds the runner object that the form sender uses. There is one
  // list for each T, so the test has to read the list of the model type the sender picks, IQModel.
  static inline std::vector<Call> calls;
  template <class S, class E>
  void Request(engine::Node*, std::string uri, std::string method, bool needToken, S onSuccess, E onError) {
    // The fields are copied at this moment, so a field must be added to `data` before Request is
    // called to be recorded.
    calls.push_back({std::move(uri), std::move(method), needToken, data.fields, std::move(onSuccess),
                     std::move(onError)});
  }
};

}  // namespace

TEST(FormSender, GoesThroughTheRequestRunner) {
  using Runner = RecordingRunner<Zekora::Models::IQModel>;
  // The list is static and would keep calls from an earlier run in the same process.
  Runner::calls.clear();
  Zekora::Store::UseRequestRunner<RecordingRunner>();
  std::vector<FormReply> replies;
  auto& send = Zekora::Store::CurrentFormSender();
  send(nullptr, FormRequest{"/a/", "PUT", true, {{"key", "k"}, {"value", "1"}}},
       [&](FormReply r) { replies.push_back(r); });
  send(nullptr, FormRequest{"/b/", "POST", false, {}}, [&](FormReply r) { replies.push_back(r); });
  ASSERT_EQ(Runner::calls.size(), 2u);
  EXPECT_EQ(Runner::calls[0].uri, "/a/");
  EXPECT_EQ(Runner::calls[0].method, "PUT");
  EXPECT_TRUE(Runner::calls[0].needToken);
  EXPECT_EQ(Runner::calls[0].fields,
            (std::vector<std::pair<std::string, std::string>>{{"key", "k"}, {"value", "1"}}));
  EXPECT_FALSE(Runner::calls[1].needToken);
  // Sending alone gives no reply; the caller hears back only when the runner reports success or
  // failure.
  EXPECT_TRUE(replies.empty());
  Runner::calls[0].onSuccess(202, Zekora::Models::IQModel{});
  Runner::calls[1].onError(0, "Couldn't connect", std::nullopt);
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_TRUE(replies[0].ok);
  EXPECT_EQ(replies[0].code, 202);
  EXPECT_FALSE(replies[1].ok);
  EXPECT_EQ(replies[1].error, "Couldn't connect");
  // This test has no fixture to clear the sender for it.
  Zekora::Store::SetFormSender(nullptr);
}

// Through the state's own entry point, on a real screen object of the engine.
TEST_F(FakeServer, ChangeExtraDataRunsOnItsOwnerAndEndsWithIt) {
  answer = [](std::size_t) { return FormReply{false, 0, "offline"}; };
  engine::World world;
  engine::Node* owner = world.CreateNode("owner");
  Zekora::Models::GameData::ChangeExtraData(owner, "is_rated", "true", "add");
  ASSERT_EQ(sent.size(), 1u);
  // The sequence runs on the world's time here; the fixture's own scheduler is not used.
  for (int i = 0; i < 14; ++i) world.Step(0.25f);  // 3.5 s: resends at 1 and 3 s
  EXPECT_EQ(sent.size(), 3u);
  world.Destroy(owner);
  // 250 s of frames, far beyond the 60 s limit on a pause, so a surviving sequence would show
  // itself.
  for (int i = 0; i < 1000; ++i) world.Step(0.25f);
  EXPECT_EQ(sent.size(), 3u);

  // nullptr carries no node type to deduce, so the template argument is written out.
  Zekora::Models::GameData::ChangeExtraData<engine::Node>(nullptr, "is_rated", "true", "add");
  EXPECT_EQ(sent.size(), 3u);  // no owner: nothing to run on
}
