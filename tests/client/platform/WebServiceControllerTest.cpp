/*
 * Runs web service requests end to end: the controller sends through a shared HTTP client, the
 * world's frames poll that client, and the answer comes back through a success or an error
 * callback. Server address, client, game data and connection status are static, so the fixture
 * sets them before each test and resets them afterwards. Start ties both callbacks to a Reply, and
 * Run also steps frames until one has fired. The tests cover status codes, decoding, the second
 * attempt, the token header, owners that go away, aborting and the choice of server address.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TestServer.h"
#include "client/core/WebServiceController.h"
#include "client/core/models/Models.h"
#include "client/core/store/DataManager.h"
#include "client/core/store/GameData.h"
#include "client/core/store/ServerForm.h"
#include "client/core/web/ServerFlag.h"
#include "client/shell/HomeController.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

using Project::Common::Controllers::DataManager;
using testing_support::SilentListener;
using testing_support::TestServer;
using Zekora::Controllers::HomeController;
using Zekora::Controllers::WebServiceController;
using Zekora::Models::IQModel;
using Zekora::Web::WebService;

namespace {

// What one request reported back.
struct Outcome {
  // Counters and not flags, so that a request reporting twice would show.
  int successes = 0;
  int errors = 0;
  // Starts at -1 because 0 is a real result: the code of a request that got no answer.
  long long code = -1;
  std::string error;
  std::optional<IQModel> data;
  bool done() const { return successes + errors > 0; }
};

// The callbacks made by Start write into this by reference, so it has to live until the request
// has reported or can no longer do so.
template <class T>
struct Reply {
  Outcome outcome;
  T result{};
};

class WebServiceControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.server().Get("/echo/", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(R"({"status":"ok","description":")" + req.method + R"(","coin":7})",
                      "application/json");
    });
    server.server().Get("/status/(\\d+)/", [](const httplib::Request& req, httplib::Response& res) {
      res.status = std::stoi(req.matches[1]);
      res.set_content(
          R"({"status":"s","description":"code )" + std::string(req.matches[1]) + R"(","coin":40})",
          "application/json");
    });
    // Reads status and body from the fixture at the time of the request, so a test sets both
    // before it sends. The type is text/html even for JSON bodies, so decoding cannot depend on
    // it.
    server.server().Get("/body/", [this](const httplib::Request&, httplib::Response& res) {
      res.status = bodyStatus;
      res.set_content(body, "text/html");
    });
    // The method comes back as the status field, which shows a test which verb arrived.
    server.server().Post("/form/", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(R"({"status":")" + req.method + R"(","description":"ok"})", "application/json");
    });
    server.server().Put("/form/", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(R"({"status":")" + req.method + R"(","description":"ok"})", "application/json");
    });
    server.Start();

    // A pointer to a member of this fixture, so TearDown has to clear it before the client is
    // destroyed.
    WebService::http = &http;
    WebService::BASE_URL = server.url();
    // While this is false, a developer address in the local data may replace the base address.
    WebService::baseUrlFixed = false;
    WebService::timeoutSeconds = 7.0;
    DataManager::gameData.emplace();
    DataManager::gameData->user.token = "tok123";
    HomeController::initializingStatus.value = "initialized";
    owner = world.CreateNode("owner");
  }

  void TearDown() override {
    WebService::http = nullptr;
    WebService::BASE_URL = Zekora::Web::kProductionBaseUrl;
    WebService::baseUrlFixed = false;
    WebService::timeoutSeconds = 7.0;
    DataManager::gameData.reset();
    HomeController::initializingStatus.value = "notStarted";
    // Listeners are lambdas over a test's locals and must not stay behind for the next test.
    HomeController::initializingStatus.OnChanged.clear();
  }

  // Runs frames (the HTTP client is polled by the runner's frame hook) until done().
  bool StepUntil(const std::function<bool()>& done, double maxSeconds = 20) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxSeconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      // Each pass advances the world by a sixtieth of a second whatever the clock says; the
      // deadline alone is real time.
      world.Step(1.0f / 60.0f);
      if (done()) break;
      http.Wait(5);
    }
    return true;
  }
  // A few more frames, to see that nothing else arrives.
  void StepFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
      world.Step(1.0f / 60.0f);
      http.Wait(2);
    }
  }

  // Without a node of its own the request belongs to the fixture's owner. The callbacks hold on to
  // the reply but not to the controller, so a test may let the controller go once the request has
  // started.
  template <class T>
  void Start(WebServiceController<T>& ws, Reply<T>& reply, const std::string& uri,
             const std::string& method = "GET", bool needToken = false, engine::Node* on = nullptr) {
    ws.Request(
        on != nullptr ? on : owner, uri, method, needToken,
        [&reply](long long code, T result) {
          ++reply.outcome.successes;
          reply.outcome.code = code;
          reply.result = std::move(result);
        },
        [&reply](long long code, std::string error, std::optional<IQModel> data) {
          ++reply.outcome.errors;
          reply.outcome.code = code;
          reply.outcome.error = std::move(error);
          reply.outcome.data = std::move(data);
        });
  }

  // Sends one request and runs frames until it has reported.
  template <class T = IQModel>
  Reply<T> Run(const std::string& uri, const std::string& method = "GET", bool needToken = false,
               const Zekora::Platform::Form& form = {}) {
    Reply<T> reply;
    WebServiceController<T> ws;
    ws.data = form;
    Start(ws, reply, uri, method, needToken);
    // The default limit of 20 seconds leaves room for two attempts at the 7 second timeout.
    EXPECT_TRUE(StepUntil([&] { return reply.outcome.done(); })) << uri;
    return reply;
  }

  // Members are destroyed in reverse: first the world with its nodes and the requests tied to
  // them, then the client, then the server.
  TestServer server;
  Zekora::Platform::HttpClient http;
  engine::World world;
  engine::Node* owner = nullptr;
  int bodyStatus = 400;
  std::string body;
};

TEST_F(WebServiceControllerTest, StatusesBelow400AreSuccessesWithTheirCode) {
  for (int status : {200, 201, 202}) {
    SCOPED_TRACE(status);
    auto reply = Run("/status/" + std::to_string(status) + "/");
    EXPECT_EQ(reply.outcome.successes, 1);
    EXPECT_EQ(reply.outcome.errors, 0);
    // The code is passed on as the server sent it and not flattened to 200.
    EXPECT_EQ(reply.outcome.code, status);
    // 202 carries the server's balance for a paid request that found too few coins.
    EXPECT_EQ(reply.result.coin, 40);
    EXPECT_EQ(reply.result.description, "code " + std::to_string(status));
  }
}

TEST_F(WebServiceControllerTest, ErrorStatusesFailAtOnceWithTheLogLineAndTheDecodedBody) {
  struct Case {
    int status;
    std::string body;
    std::optional<std::string> description;  // none: no IQModel in the error callback
  };
  // A JSON object gives a model for the error callback. HTML, an empty body, an array and a
  // description that is not valid UTF-8 give none, and the status code is reported all the same.
  const std::vector<Case> cases = {
      {400, R"({"status":"error","description":"نام کاربری تکراری است"})", "نام کاربری تکراری است"},
      {400, "<html><body><h1>Bad Request</h1></body></html>", std::nullopt},
      {403, R"({"status":"error","description":"رمز اشتباه است","coin":12})", "رمز اشتباه است"},
      {404, "", std::nullopt},
      {409, "[1,2]", std::nullopt},
      {400, "{\"description\":\"\xff\xfe\"}", std::nullopt},
      {500, "<h1>Server Error (500)</h1>", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
    bodyStatus = c.status;
    body = c.body;
    // The server counts over the whole test, so each case compares with the count before it.
    std::size_t before = server.count("/body/");
    engine::LogCapture log;
    auto reply = Run("/body/");
    EXPECT_EQ(server.count("/body/"), before + 1) << "an answered request is never sent again";
    EXPECT_EQ(reply.outcome.successes, 0);
    ASSERT_EQ(reply.outcome.errors, 1);
    EXPECT_EQ(reply.outcome.code, c.status);
    EXPECT_EQ(reply.outcome.error.rfind("HTTP/1.1 " + std::to_string(c.status), 0), 0u)
        << reply.outcome.error;
    // Ends the test on a mismatch, so the optional is not read below when it is empty.
    ASSERT_EQ(reply.outcome.data.has_value(), c.description.has_value());
    if (c.description) {
      EXPECT_EQ(reply.outcome.data->description, *c.description);
    }
    // The line names the path without the server address and repeats the body as received, even
    // when it could not be decoded.
    EXPECT_TRUE(log.Contains("ServerError:\napi: /body/\ncode: " + std::to_string(c.status) +
                             "\nerror: " + reply.outcome.error + "\ndescription:\n" + c.body));
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1u);
  }
}

TEST_F(WebServiceControllerTest, TheErrorCallbackCarriesTheCoinOfTheBody) {
  // The error path decodes the whole model, not just the description, so a caller can update its
  // balance from a refused request.
  auto reply = Run("/status/403/");
  ASSERT_EQ(reply.outcome.errors, 1);
  ASSERT_TRUE(reply.outcome.data.has_value());
  EXPECT_EQ(reply.outcome.data->coin, 40);
  EXPECT_EQ(reply.outcome.data->description, "code 403");
}

TEST_F(WebServiceControllerTest, ARequestWithoutAnswerIsSentTwiceThenFailsWithCodeZero) {
  SilentListener hangUp(SilentListener::Mode::HangUp);
  SilentListener silent(SilentListener::Mode::KeepOpen);
  struct Case {
    std::string name;
    std::string base;
    const SilentListener* listener;  // counts the connections, when there is one
    double timeoutSeconds;
  };
  const std::vector<Case> cases = {
      {"refused", "http://127.0.0.1:" + std::to_string(testing_support::UnusedPort()), nullptr, 7.0},
      {"hung up", hangUp.url(), &hangUp, 7.0},
      {"timed out", silent.url(), &silent, 0.3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WebService::BASE_URL = c.base;
    WebService::timeoutSeconds = c.timeoutSeconds;
    engine::LogCapture log;
    Reply<IQModel> reply;
    // Kept in the test instead of using Run, because its attempt counter is read afterwards.
    WebServiceController<IQModel> ws;
    // A POST, so the second attempt is shown for a request with a body method and not just for a
    // GET.
    Start(ws, reply, "/user_management/login/", "POST");
    ASSERT_TRUE(StepUntil([&] { return reply.outcome.done(); }));
    // The first attempt and one more. The listener's own count below confirms from the other end
    // that both really connected.
    EXPECT_EQ(ws.numberOfTrying(), 2);
    if (c.listener != nullptr) {
      EXPECT_EQ(c.listener->accepted(), 2);
    }
    EXPECT_EQ(reply.outcome.errors, 1);
    // No HTTP status is 0, so a callback can tell a lost connection from a refusal by the server.
    EXPECT_EQ(reply.outcome.code, 0);
    EXPECT_FALSE(reply.outcome.error.empty());
    EXPECT_FALSE(reply.outcome.data.has_value());
    EXPECT_FALSE(log.Contains("ServerError")) << "no log line of the runner for a lost connection";
  }
}

TEST_F(WebServiceControllerTest, ALocalhostServerIsNotAskedASecondTime) {
  SilentListener hangUp(SilentListener::Mode::HangUp);
  WebService::BASE_URL = "http://localhost:" + std::to_string(hangUp.port());
  Reply<IQModel> reply;
  WebServiceController<IQModel> ws;
  Start(ws, reply, "/api/initial/?");
  ASSERT_TRUE(StepUntil([&] { return reply.outcome.done(); }));
  EXPECT_EQ(ws.numberOfTrying(), 1);
  // At most one and not exactly one: the listener is bound to the IPv4 loopback address, and the
  // name may lead to another one first.
  EXPECT_LE(hangUp.accepted(), 1);
  EXPECT_EQ(reply.outcome.errors, 1);
  EXPECT_EQ(reply.outcome.code, 0);
}

TEST_F(WebServiceControllerTest, TheTokenHeaderIsSentOnlyWhenAskedEvenWhenTheTokenIsEmpty) {
  struct Case {
    bool needToken;
    std::string token;
    std::optional<std::string> header;  // the exact header line, none: no such header
  };
  // With an empty token the header is still sent, as "Token" and a blank; leaving it out depends
  // on needToken alone.
  const std::vector<Case> cases = {
      {false, "tok123", std::nullopt},
      {true, "tok123", "\r\nAuthorization: Token tok123\r\n"},
      {true, "", "\r\nAuthorization: Token \r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token + (c.needToken ? " with token" : " without token"));
    // A new listener for each case, so its list holds just that case's request. The Content-Length
    // of 15 is the exact size of {"status":"ok"}.
    SilentListener raw(
        SilentListener::Mode::Reply,
        "HTTP/1.1 200 OK\r\nContent-Length: 15\r\nConnection: close\r\n\r\n{\"status\":\"ok\"}");
    WebService::BASE_URL = raw.url();
    DataManager::gameData->user.token = c.token;
    auto reply = Run("/user_info/", "GET", c.needToken);
    EXPECT_EQ(reply.outcome.successes, 1);
    EXPECT_EQ(reply.result.status, "ok");
    auto received = raw.received();
    ASSERT_EQ(received.size(), 1u);
    // The prefix test pins the whole request line, so nothing may be added to the path or the
    // query.
    EXPECT_EQ(received[0].rfind("GET /user_info/ HTTP/1.1\r\n", 0), 0u) << received[0];
    if (c.header) {
      EXPECT_NE(received[0].find(*c.header), std::string::npos) << received[0];
    } else {
      // Looks for the bare name, so the header would be noticed with whatever value it had.
      EXPECT_EQ(received[0].find("Authorization"), std::string::npos) << received[0];
    }
  }
}

TEST_F(WebServiceControllerTest, PostAndPutCarryTheFormAsAFormEncodedBody) {
  Zekora::Platform::Form form;
  form.AddField("key", "is_rated");
  form.AddField("value", "سلام & 1");
  for (std::string method : {"POST", "PUT"}) {
    SCOPED_TRACE(method);
    auto reply = Run("/form/", method, true, form);
    EXPECT_EQ(reply.outcome.successes, 1);
    EXPECT_EQ(reply.result.status, method);
    auto seen = server.requests().back();
    EXPECT_EQ(seen.method, method);
    // The four Persian letters become eight escapes, the blank %20 and the ampersand %26; the one
    // raw ampersand left is the separator between the two fields.
    EXPECT_EQ(seen.body, "key=is_rated&value=%D8%B3%D9%84%D8%A7%D9%85%20%26%201");
    EXPECT_EQ(seen.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(seen.Header("Authorization"), "Token tok123");
  }
  // A GET sends no body, whatever was added to the form.
  auto reply = Run("/echo/", "GET", false, form);
  EXPECT_EQ(reply.result.description, "GET");
  EXPECT_EQ(server.requests().back().body, "");
}

TEST_F(WebServiceControllerTest, ASuccessTurnsALostConnectionIntoConnectedBeforeTheCallback) {
  struct Case {
    std::string before, after;
  };
  // A success changes just the "disconnected" state; the other two must come out as they went in
  // and cause no change event.
  for (const Case& c : {Case{"disconnected", "connected"}, Case{"initialized", "initialized"},
                        Case{"notStarted", "notStarted"}}) {
    SCOPED_TRACE(c.before);
    HomeController::initializingStatus.value = c.before;
    std::vector<std::string> seen;  // the order things happened in
    // Added after the starting value is set, so the list holds just what the request caused.
    HomeController::initializingStatus.OnChanged.push_back(
        [&](auto&, const std::string& from, const std::string& to) { seen.push_back(from + "->" + to); });
    WebServiceController<IQModel> ws;
    bool done = false;
    ws.Request(
        owner, "/echo/", "GET", false,
        [&](long long, IQModel) {
          // Reads the status from inside the callback. Starting from "disconnected", the list must
          // be "disconnected->connected" and then "success:connected", which proves that the
          // change came first.
          seen.push_back("success:" + HomeController::initializingStatus.Value());
          done = true;
        },
        [&](long long, std::string, std::optional<IQModel>) { done = true; });
    bool finished = StepUntil([&] { return done; });
    // Cleared before the assertion, which may leave the test: the listener refers to a list that
    // ends with this pass of the loop.
    HomeController::initializingStatus.OnChanged.clear();
    ASSERT_TRUE(finished);
    std::vector<std::string> expected;
    if (c.before != c.after) expected.push_back(c.before + "->" + c.after);
    expected.push_back("success:" + c.after);
    EXPECT_EQ(seen, expected);
  }
}

TEST_F(WebServiceControllerTest, AFailureLeavesALostConnectionAsItIs) {
  HomeController::initializingStatus.value = "disconnected";
  // A 500 is an answer and so proves that the server was reached, yet just a success ends the
  // disconnected state.
  auto reply = Run("/status/500/");
  EXPECT_EQ(reply.outcome.errors, 1);
  EXPECT_EQ(HomeController::initializingStatus.Value(), "disconnected");
}

TEST_F(WebServiceControllerTest, TextRepliesArePassedThroughUnchanged) {
  // With a string as the result type nothing is decoded: broken JSON, valid JSON and an empty body
  // all come through as successes.
  for (std::string text : {std::string("plain words, not JSON {"), std::string(R"({"status":"ok"})"),
                           std::string(""), std::string("نسخه ۲")}) {
    SCOPED_TRACE(text);
    bodyStatus = 200;
    body = text;
    auto reply = Run<std::string>("/body/");
    EXPECT_EQ(reply.outcome.successes, 1);
    EXPECT_EQ(reply.result, text);
  }
}

TEST_F(WebServiceControllerTest, ListRepliesAreDecoded) {
  bodyStatus = 200;
  body = R"([{"status":"a"},{"status":"b","coin":3}])";
  // The same endpoint with a vector as the result type, so the JSON array that is no model for a
  // single IQModel is decoded element by element.
  auto reply = Run<std::vector<IQModel>>("/body/");
  ASSERT_EQ(reply.outcome.successes, 1);
  ASSERT_EQ(reply.result.size(), 2u);
  EXPECT_EQ(reply.result[1].status, "b");
  EXPECT_EQ(reply.result[1].coin, 3);
}

TEST_F(WebServiceControllerTest, ASuccessBodyOfTheWrongShapeReachesTheErrorCallback) {
  // One text is no JSON at all, the other is JSON with words where coin needs a number.
  for (std::string text : {std::string("<html>maintenance</html>"), std::string(R"({"coin":"many"})")}) {
    SCOPED_TRACE(text);
    bodyStatus = 200;
    body = text;
    engine::LogCapture log;
    auto reply = Run("/body/");
    EXPECT_EQ(reply.outcome.successes, 0);
    EXPECT_EQ(reply.outcome.errors, 1);
    // The error callback gets the real status here, so a code below 400 in it does not mean that
    // the request succeeded.
    EXPECT_EQ(reply.outcome.code, 200);
    EXPECT_FALSE(reply.outcome.data.has_value());
    // Logged under a heading of its own, which sets a reply that could not be decoded apart from a
    // refusal by the server.
    EXPECT_TRUE(log.Contains("ServerReplyNotUnderstood:\napi: /body/\ncode: 200"));
  }
}

TEST_F(WebServiceControllerTest, ARequestEndsSilentlyWithItsOwner) {
  testing_support::ReplyGate gate;
  server.server().Get("/slow/", [wait = gate.Waiter()](const httplib::Request&, httplib::Response& res) {
    wait();
    res.set_content(R"({"status":"late"})", "application/json");
  });
  struct Case {
    std::string name;
    bool destroyParent;  // destroy the owner's parent instead of the owner
  };
  // Destroying the parent takes the child along, and the request must end in the same way as when
  // its owner is destroyed directly.
  for (const Case& c : {Case{"owner destroyed", false}, Case{"owner's parent destroyed", true}}) {
    SCOPED_TRACE(c.name);
    // The previous pass left the gate open; closed again, it holds this pass's reply back until
    // the owner is gone.
    gate.Close();
    engine::Node* parent = world.CreateNode("dialog");
    engine::Node* child = world.CreateNode("panel", parent);
    std::size_t before = server.count("/slow/");
    Reply<IQModel> reply;
    {
      WebServiceController<IQModel> ws;  // the runner itself may go away once started
      Start(ws, reply, "/slow/", "GET", false, child);
    }
    // Waits until the server has the request, so the owner is destroyed during a transfer and not
    // before it.
    ASSERT_TRUE(StepUntil([&] { return server.count("/slow/") == before + 1; }));
    world.Destroy(c.destroyParent ? parent : child);
    StepFrames(3);
    gate.Open();
    // Half a second of frames after the gate opens: time in which a reply would be delivered if
    // the transfer were still alive.
    StepFrames(30);
    EXPECT_FALSE(reply.outcome.done());
    EXPECT_EQ(http.InFlightCount(), 0u) << "the transfer is dropped with its owner";
  }
  // An answer that is there in the very frame its owner was marked for destruction is not
  // delivered either.
  gate.Close();
  engine::Node* doomed = world.CreateNode("doomed");
  std::size_t before = server.count("/slow/");
  Reply<IQModel> reply;
  WebServiceController<IQModel> ws;
  Start(ws, reply, "/slow/", "GET", false, doomed);
  ASSERT_TRUE(StepUntil([&] { return server.count("/slow/") == before + 1; }));
  gate.Open();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the answer is waiting on the socket
  // No frame has run since the reply arrived, so the next one finds both the finished answer and
  // the marked owner.
  doomed->Destroy();
  StepFrames(10);
  EXPECT_FALSE(reply.outcome.done());
}

TEST_F(WebServiceControllerTest, ACallbackMayCloseItsOwnerOrSendAgain) {
  // A dialog that closes itself from the error callback.
  engine::Node* dialog = world.CreateNode("dialog");
  // Taken now because the pointer must not be used once the node is gone; the id can still be
  // looked up.
  const auto dialogId = dialog->id();
  int errors = 0;
  WebServiceController<IQModel> failing;
  failing.Request(
      dialog, "/status/500/", "GET", false, [](long long, IQModel) {},
      [&](long long, std::string, std::optional<IQModel>) {
        ++errors;
        // Destroys the owner while its own request is still inside the callback.
        world.Destroy(dialog);
      });
  ASSERT_TRUE(StepUntil([&] { return errors > 0; }));
  StepFrames(3);
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(world.FindById(dialogId), nullptr);

  // A screen that asks again from the success callback, on the same owner.
  std::vector<std::string> seen;
  WebServiceController<IQModel> first;
  first.Request(
      owner, "/echo/", "GET", false,
      [&](long long, IQModel reply) {
        seen.push_back("first:" + reply.description);
        // A local of the callback, gone when it returns; the new request goes on by itself with
        // the same owner.
        WebServiceController<IQModel> again;
        again.data.AddField("n", 2);
        again.Request(
            owner, "/form/", "POST", false,
            [&](long long, IQModel r) { seen.push_back("again:" + r.status); },
            [&](long long, std::string, std::optional<IQModel>) { seen.push_back("again failed"); });
      },
      [&](long long, std::string, std::optional<IQModel>) { seen.push_back("first failed"); });
  ASSERT_TRUE(StepUntil([&] { return seen.size() == 2; }));
  EXPECT_EQ(seen, (std::vector<std::string>{"first:GET", "again:POST"}));
}

TEST_F(WebServiceControllerTest, AbortDropsTheTransferAndNoCallbackRuns) {
  testing_support::ReplyGate gate;
  server.server().Get(
      "/search/", [wait = gate.Waiter()](const httplib::Request& req, httplib::Response& res) {
        // The handler answers with the query it was asked, so "a" and "ab" tell the stale reply
        // from the fresh one.
        wait();
        res.set_content(R"({"status":")" + req.get_param_value("q") + R"("})", "application/json");
      });
  Reply<IQModel> stale, fresh;
  WebServiceController<IQModel> first;
  Start(first, stale, "/search/?q=a");
  // Recorded paths include the query, so this counts the first search alone.
  ASSERT_TRUE(StepUntil([&] { return server.count("/search/?q=a") == 1; }));
  // The id of the running transfer, with 0 for none.
  EXPECT_NE(first.www(), 0u);
  first.Abort();
  EXPECT_EQ(first.www(), 0u);
  gate.Open();
  // The next query's answer arrives; the aborted one never reports.
  WebServiceController<IQModel> second;
  Start(second, fresh, "/search/?q=ab");
  ASSERT_TRUE(StepUntil([&] { return fresh.outcome.done(); }));
  // Ten more frames, so a late report of the aborted search would still be seen.
  StepFrames(10);
  EXPECT_EQ(fresh.result.status, "ab");
  EXPECT_EQ(fresh.outcome.successes, 1);
  EXPECT_FALSE(stale.outcome.done());
  // Aborting is not treated as a lost connection, so no second attempt was made.
  EXPECT_EQ(first.numberOfTrying(), 1);
}

TEST_F(WebServiceControllerTest, TheDeveloperAddressReplacesTheBaseAddressUnlessTheRunFixedOne) {
  TestServer other;
  other.server().Get("/echo/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"status":"other"})", "application/json");
  });
  other.Start();

  // Stored in the local data and not set on the service: the request itself takes it over, which
  // is why the base address has changed after the run.
  DataManager::gameData->localData.SvAddress = other.url();
  auto reply = Run("/echo/");
  EXPECT_EQ(reply.result.status, "other");
  EXPECT_EQ(WebService::BASE_URL, other.url());

  // An address given on the command line wins for the whole run.
  WebService::SetServerForRun(server.url() + "/");
  // The trailing slash is dropped, since the request paths begin with one.
  EXPECT_EQ(WebService::BASE_URL, server.url());
  // The local data still names the other server, so the answer "ok" shows that the fixed address
  // was kept. The other server's count stays at its one request from before.
  reply = Run("/echo/");
  EXPECT_EQ(reply.result.status, "ok");
  EXPECT_EQ(other.count("/echo/"), 1u);
}

TEST_F(WebServiceControllerTest, RemoteConfigsArriveThroughTheFrameLoop) {
  server.server().Get("/api/remote_config/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"start_coin":"300"})", "application/json");
  });
  auto folder = std::filesystem::temp_directory_path() / ("norvane-ab-" + std::to_string(::getpid()));
  {
    // Lives in a block of its own, so it is gone before its folder is removed.
    Zekora::Platform::LocalAnalyticsService analytics({folder, 1 << 20, 1, nullptr});
    int notified = 0;
    analytics.RemoteConfigs().AddListener([&] { ++notified; });
    // The built-in value, in force until the fetched one arrives.
    EXPECT_EQ(analytics.RemoteConfigs().Get("start_coin"), "1000");
    WebService::FetchRemoteConfigs(world, analytics);
    ASSERT_TRUE(StepUntil([&] { return notified > 0; }));
    EXPECT_EQ(analytics.RemoteConfigs().Get("start_coin"), "300");
    // This key is missing from the reply and keeps its built-in value: the fetched settings are
    // laid over the defaults and do not replace them as a whole.
    EXPECT_EQ(analytics.RemoteConfigs().Get("games_order"), "no_order");
  }
  std::filesystem::remove_all(folder);
}

TEST_F(WebServiceControllerTest, AFlagOfTheUserIsResentThroughTheRunnerUntilTheServerTakesIt) {
  // Atomic because the handler counts on the server's thread.
  std::atomic<int> calls{0};
  server.server().Post("/user_management/add_extra_data/",
                       [&](const httplib::Request&, httplib::Response& res) {
                         // The first call is refused and later ones are accepted, so exactly two
                         // requests are expected: the failed one and its repeat.
                         if (++calls == 1) {
                           res.status = 500;
                           res.set_content("down", "text/plain");
                         } else {
                           res.set_content(R"({"status":"ok"})", "application/json");
                         }
                       });
  Zekora::Store::UseRequestRunner<WebServiceController>();
  Zekora::Models::GameData::ChangeExtraData(owner, "restartSet", "true", "add");
  ASSERT_TRUE(StepUntil([&] { return server.count("/user_management/add_extra_data/") == 2; }));
  StepFrames(240);  // four seconds of frames: nothing more once it was taken
  // The sender is set for the whole process, so it is taken out again before the next test.
  Zekora::Store::SetFormSender(nullptr);
  auto seen = server.requests();
  ASSERT_EQ(server.count("/user_management/add_extra_data/"), 2u);
  for (const auto& r : seen) {
    // The record holds all requests the server has seen; just those for the flag are compared.
    // Both must be alike, so the repeat carries the same body and token as the first.
    if (r.path != "/user_management/add_extra_data/") continue;
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.body, "key=restartSet&value=true");
    EXPECT_EQ(r.Header("Authorization"), "Token tok123");
  }
}

TEST(ServerFlagTest, ParsesTheAddressOrSaysWhatIsWrong) {
  struct Case {
    std::vector<const char*> args;
    std::optional<std::string> url;
    bool error;
  };
  // Both spellings of the flag work, other arguments are skipped, and of two addresses the last
  // counts. A missing value, a missing or foreign scheme, an empty host and a query are errors.
  // Without the flag there is neither an address nor an error, so "not given" differs from
  // "wrong".
  const std::vector<Case> cases = {
      {{"norvane"}, std::nullopt, false},
      {{"norvane", "--headless", "--server", "http://127.0.0.1:8000"}, "http://127.0.0.1:8000", false},
      {{"norvane", "--server=https://api.example.ir", "--scene", "menu"}, "https://api.example.ir", false},
      {{"norvane", "--server", "http://a:1", "--server", "http://b:2"}, "http://b:2", false},
      {{"norvane", "--server"}, std::nullopt, true},
      {{"norvane", "--server", "127.0.0.1:8000"}, std::nullopt, true},
      {{"norvane", "--server", "http://"}, std::nullopt, true},
      {{"norvane", "--server", "ftp://host"}, std::nullopt, true},
      {{"norvane", "--server", "http://host/?x=1"}, std::nullopt, true},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const char* a : c.args) joined += std::string(a) + " ";
    SCOPED_TRACE(joined);
    auto flag = Zekora::Web::ParseServerFlag(static_cast<int>(c.args.size()), c.args.data());
    EXPECT_EQ(flag.url, c.url);
    EXPECT_EQ(!flag.error.empty(), c.error) << flag.error;
  }
}

TEST(ServerFlagTest, AppliesTheAddressForTheRun) {
  // These tests run without the fixture, so the static address is set here and put back at the
  // end.
  WebService::BASE_URL = Zekora::Web::kProductionBaseUrl;
  WebService::baseUrlFixed = false;
  std::string error;
  const char* bad[] = {"norvane", "--server", "nowhere"};
  EXPECT_FALSE(Zekora::Web::ApplyServerFlag(3, bad, error));
  EXPECT_FALSE(error.empty());
  // A refused address leaves both the base address and the fixed mark as they were.
  EXPECT_EQ(WebService::BASE_URL, Zekora::Web::kProductionBaseUrl);
  EXPECT_FALSE(WebService::baseUrlFixed);

  EXPECT_FALSE(Zekora::Web::UseServerAddress("localhost:9000", error));
  EXPECT_FALSE(WebService::baseUrlFixed);
  EXPECT_TRUE(Zekora::Web::UseServerAddress("http://localhost:9000", error));
  EXPECT_EQ(WebService::BASE_URL, "http://localhost:9000");
  // Reset, so that the mark found at the end must come from the next call.
  WebService::baseUrlFixed = false;

  const char* good[] = {"norvane", "--server", "http://127.0.0.1:9000/"};
  EXPECT_TRUE(Zekora::Web::ApplyServerFlag(3, good, error));
  // The trailing slash given on the command line is gone, as with SetServerForRun.
  EXPECT_EQ(WebService::BASE_URL, "http://127.0.0.1:9000");
  EXPECT_TRUE(WebService::baseUrlFixed);
  WebService::BASE_URL = Zekora::Web::kProductionBaseUrl;
  WebService::baseUrlFixed = false;
}

}  // namespace
