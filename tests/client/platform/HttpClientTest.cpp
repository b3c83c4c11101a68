/*
 * Drives the HTTP client against loopback servers and checks both what reaches the wire and what
 * the response reports. The fixture's Run sends one request and pumps the client until the
 * callback has stored the answer, so most cases read like synchronous calls. Cases that need raw
 * bytes, or a peer that does not answer, use SilentListener instead of the fixture's server, and
 * those about aborting or sending from a callback call Send and Abort directly. The last two tests
 * check URL and form encoding as plain strings, without a server.
 */
#include <gtest/gtest.h>

#include <optional>

#include "TestServer.h"
#include "client/platform/http/HttpClient.h"
#include "client/platform/http/UrlEncoding.h"

using namespace Zekora::Platform;
using testing_support::PumpUntil;
using testing_support::SilentListener;
using testing_support::TestServer;

namespace {

class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reply joins method and body, so a test sees from it what arrived: a POST of "a=1" comes
    // back as "POST:a=1".
    auto echo = [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.method + ":" + req.body, "text/plain");
    };
    server.server().Get("/echo", echo);
    server.server().Post("/echo", echo);
    server.server().Put("/echo", echo);
    // The captured digits choose both status and body: /status/404 answers 404 with "body of 404".
    server.server().Get("/status/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
      res.status = std::stoi(req.matches[1]);
      res.set_content("body of " + std::string(req.matches[1]), "text/plain");
    });
    server.Start();
  }

  // The callback fills a local that the pump loop watches. If no answer comes within PumpUntil's
  // limit, the expectation fails and a default response is returned, so the empty optional is not
  // read.
  HttpResponse Run(HttpRequest request) {
    std::optional<HttpResponse> got;
    http.Send(std::move(request), [&](HttpResponse r) { got = std::move(r); });
    EXPECT_TRUE(PumpUntil(http, [&] { return got.has_value(); }));
    return got.value_or(HttpResponse{});
  }

  // Declared before the client, so it is destroyed after it: the server is still up while the
  // client goes away.
  TestServer server;
  HttpClient http;
};

TEST_F(HttpClientTest, SendsTheBodyForEveryMethodButGet) {
  struct Case {
    std::string method;
    std::string body;
    std::string expectedReply;
  };
  // The GET case carries a body too; the bare "GET:" shows that it was left out.
  for (const Case& c : {Case{"GET", "ignored=1", "GET:"}, Case{"POST", "a=1&b=x%20y", "POST:a=1&b=x%20y"},
                        Case{"PUT", "key=is_rated&value=true", "PUT:key=is_rated&value=true"}}) {
    SCOPED_TRACE(c.method);
    HttpRequest req;
    req.method = c.method;
    req.url = server.url() + "/echo";
    req.body = c.body;
    req.contentType = kFormContentType;
    HttpResponse res = Run(req);
    EXPECT_EQ(res.status, 200);
    EXPECT_FALSE(res.networkError);
    EXPECT_FALSE(res.httpError);
    EXPECT_EQ(res.body, c.expectedReply);
  }
  // The three runs were sequential, so the records stand in case order: 0 is GET, 1 is POST, 2 is
  // PUT.
  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1].Header("Content-Type"), kFormContentType);
  EXPECT_EQ(seen[2].method, "PUT");
  EXPECT_EQ(seen[2].Header("Content-Type"), kFormContentType);
}

TEST_F(HttpClientTest, SendsHeadersByteForByteIncludingEmptyAndTrailingBlanks) {
  // A raw listener, because a parsed header map no longer shows the exact bytes. The
  // Content-Length of 2 tells the client where the "ok" ends.
  SilentListener raw(SilentListener::Mode::Reply, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  HttpRequest req;
  req.url = raw.url() + "/h";
  req.headers = {{"X-One", "1"}, {"X-Empty", ""}, {"Authorization", "Token "}};
  HttpResponse res = Run(req);
  EXPECT_EQ(res.body, "ok");
  auto received = raw.received();
  ASSERT_EQ(received.size(), 1u);
  // The line breaks on both sides pin the whole header line: "X-Empty:" followed by a blank would
  // not match, nor would "Authorization: Token" without its trailing one.
  EXPECT_NE(received[0].find("\r\nX-One: 1\r\n"), std::string::npos) << received[0];
  EXPECT_NE(received[0].find("\r\nX-Empty:\r\n"), std::string::npos) << received[0];
  EXPECT_NE(received[0].find("\r\nAuthorization: Token \r\n"), std::string::npos) << received[0];
}

TEST_F(HttpClientTest, StatusesOf400AndAboveAreHttpErrorsWithTheStatusLine) {
  struct Case {
    int status;
    bool httpError;
  };
  // 202 and 400 stand on either side of the limit from which a status counts as an error.
  for (const Case& c :
       {Case{200, false}, Case{202, false}, Case{400, true}, Case{404, true}, Case{500, true}}) {
    SCOPED_TRACE(c.status);
    HttpRequest req;
    req.url = server.url() + "/status/" + std::to_string(c.status);
    HttpResponse res = Run(req);
    EXPECT_EQ(res.status, c.status);
    EXPECT_EQ(res.httpError, c.httpError);
    EXPECT_FALSE(res.networkError);
    EXPECT_EQ(res.body, "body of " + std::to_string(c.status));
    if (c.httpError) {
      // Searching backwards from position 0 is a prefix test: it gives 0 on a match and npos
      // otherwise. What follows the number in the status line is left open.
      EXPECT_EQ(res.error.rfind("HTTP/1.1 " + std::to_string(c.status), 0), 0u) << res.error;
    } else {
      EXPECT_EQ(res.error, "");
    }
  }
}

TEST_F(HttpClientTest, NoAnswerIsANetworkErrorWithStatusZero) {
  SilentListener hangUp(SilentListener::Mode::HangUp);
  SilentListener silent(SilentListener::Mode::KeepOpen);
  struct Case {
    std::string name;
    std::string url;
    long timeoutMs;
  };
  // Three ways to get no answer: nothing listens, the peer closes after accepting, or it stays
  // silent until the 300 ms limit ends the wait. The 7000 ms of the others stays below the ten
  // seconds Run is ready to wait.
  for (const Case& c :
       {Case{"refused", "http://127.0.0.1:" + std::to_string(testing_support::UnusedPort()), 7000},
        Case{"hung up", hangUp.url(), 7000}, Case{"timed out", silent.url(), 300}}) {
    SCOPED_TRACE(c.name);
    HttpRequest req;
    req.url = c.url + "/x";
    req.timeoutMs = c.timeoutMs;
    HttpResponse res = Run(req);
    EXPECT_EQ(res.status, 0);
    EXPECT_TRUE(res.networkError);
    EXPECT_FALSE(res.httpError);
    EXPECT_FALSE(res.error.empty());
  }
  // One connection for one request: the client does not try again by itself.
  EXPECT_EQ(hangUp.accepted(), 1);
  EXPECT_EQ(silent.accepted(), 1);
}

TEST_F(HttpClientTest, AnAbortedTransferNeverCallsBack) {
  testing_support::ReplyGate gate;
  server.server().Get("/slow", [wait = gate.Waiter()](const httplib::Request&, httplib::Response& res) {
    wait();
    res.set_content("late", "text/plain");
  });
  int calls = 0;
  HttpRequest slow;
  slow.url = server.url() + "/slow";
  HttpClient::Id id = http.Send(slow, [&](HttpResponse) { ++calls; });
  // The server records a request before its handler runs, so this count is reached while the
  // handler still waits at the gate, and the abort hits a transfer that is under way.
  ASSERT_TRUE(PumpUntil(http, [&] { return server.count("/slow") == 1; }));
  http.Abort(id);
  EXPECT_FALSE(http.InFlight(id));
  gate.Open();
  // A later request completing proves the client kept polling past the aborted one.
  bool later = false;
  HttpRequest other;
  other.url = server.url() + "/echo";
  http.Send(other, [&](HttpResponse) { later = true; });
  ASSERT_TRUE(PumpUntil(http, [&] { return later; }));
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(http.InFlightCount(), 0u);
}

TEST_F(HttpClientTest, ACallbackMayAbortAnotherTransferThatFinishedInTheSamePoll) {
  HttpRequest req;
  req.url = server.url() + "/echo";
  // Each drops the other: whichever order they finish in, exactly one reports.
  int firstCalls = 0, secondCalls = 0;
  // Captured by reference, since second has no id yet when the first callback is built.
  HttpClient::Id first = 0, second = 0;
  first = http.Send(req, [&](HttpResponse) {
    ++firstCalls;
    http.Abort(second);
  });
  second = http.Send(req, [&](HttpResponse) {
    ++secondCalls;
    http.Abort(first);
  });
  // Let both finish before either callback runs.
  ASSERT_TRUE(PumpUntil(http, [&] { return server.count("/echo") == 2; }));
  // The count rises before the replies are written; the pause lets both reach the sockets, so that
  // one poll can find both finished.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Waits for an empty client as well as for a callback, so a second report would still be counted
  // and make the sum 2.
  PumpUntil(http, [&] { return firstCalls + secondCalls > 0 && http.InFlightCount() == 0; });
  EXPECT_EQ(firstCalls + secondCalls, 1);
}

TEST_F(HttpClientTest, ACallbackMaySendAgain) {
  HttpRequest req;
  req.url = server.url() + "/echo";
  int done = 0;
  // The outer reply adds 1 and the inner one 10 if its status is 200, so 11 means that each ran
  // once and the second succeeded.
  http.Send(req, [&](HttpResponse) {
    ++done;
    http.Send(req, [&](HttpResponse r) { done += r.status == 200 ? 10 : 0; });
  });
  ASSERT_TRUE(PumpUntil(http, [&] { return done == 11; }));
}

TEST(UrlEncodingTest, EscapesEverythingButUnreservedBytes) {
  struct Case {
    std::string in, out;
  };
  // A blank becomes %20, not a plus sign. Escaping works byte by byte: the three Persian letters
  // take two UTF-8 bytes each and give six escapes, and a byte that is not valid UTF-8 is escaped
  // like the rest.
  for (const Case& c : {Case{"", ""}, Case{"abcXYZ019-._~", "abcXYZ019-._~"}, Case{"a b", "a%20b"},
                        Case{"a+b&c=d?e/f#g%", "a%2Bb%26c%3Dd%3Fe%2Ff%23g%25"},
                        Case{"علی", "%D8%B9%D9%84%DB%8C"}, Case{"\n\xff", "%0A%FF"}}) {
    EXPECT_EQ(EscapeUrl(c.in), c.out) << c.in;
  }
}

TEST(UrlEncodingTest, FormKeepsFieldOrderAndEscapesNamesAndValues) {
  Form form;
  EXPECT_EQ(form.Encode(), "");
  form.AddField("username", "سارا x");
  form.AddField("a&b", "1=2");
  form.AddField("n", 42);
  // The separators stay raw while the same characters inside a field are escaped, so "a&b" with
  // "1=2" becomes a%26b=1%3D2 and can be split again without doubt.
  EXPECT_EQ(form.Encode(), "username=%D8%B3%D8%A7%D8%B1%D8%A7%20x&a%26b=1%3D2&n=42");
}

}  // namespace
