// The client's request runner against a real server, through a relay that loses the
// first reply: the runner sends again with the same key and the purchase is paid once.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "client/core/WebServiceController.h"
#include "client/core/models/Models.h"
#include "client/core/store/DataManager.h"
#include "client/core/store/GameData.h"
#include "client/shell/HomeController.h"
#include "engine/core/world.h"
#include "server_fixture.hpp"

namespace norvane::test {
namespace {

using Project::Common::Controllers::DataManager;
using Zekora::Controllers::HomeController;
using Zekora::Controllers::WebServiceController;
using Zekora::Web::WebService;

// Reads one HTTP message (headers and a Content-Length body) from a socket.
bool read_message(int fd, std::string& out) {
  // The caller's buffer is emptied first, so a string reused from an earlier message cannot supply
  // a stale header end.
  out.clear();
  char buf[16384];
  for (;;) {
    // The whole text is searched again after each recv, so a blank line split over two reads is
    // still found.
    const auto end = out.find("\r\n\r\n");
    if (end != std::string::npos) {
      std::size_t length = 0;
      const auto cl = out.find("Content-Length: ");
      // The match must lie before the end of the headers, or body text could set the length; 16
      // skips the 16 characters of the header name, colon and space. Without the header the body
      // counts as empty, as with a GET.
      if (cl != std::string::npos && cl < end) length = std::strtoul(out.c_str() + cl + 16, nullptr, 10);
      // The 4 is the blank line itself: headers ending at 100 with a length of 20 need 124 bytes.
      if (out.size() >= end + 4 + length) return true;
    }
    const auto n = ::recv(fd, buf, sizeof buf, 0);
    // Zero means the peer closed and a negative value means an error; both come before the message
    // was complete.
    if (n <= 0) return false;
    out.append(buf, static_cast<std::size_t>(n));
  }
}

// Passes each request on to the server and its reply back, except that the first
// `lose` replies are read from the server and then dropped with the connection.
class LosingRelay {
 public:
  LosingRelay(int server_port, int lose) : server_port_(server_port), lose_(lose) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // The bind used port 0, so the kernel chose the port, and getsockname is what tells which one.
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    ::listen(fd_, 16);
    // The thread starts last, when the socket already listens and every member is set.
    thread_ = std::thread([this] { serve(); });
  }
  ~LosingRelay() {
    // The order matters: serve() notices the flag within one 20 ms poll, and the socket is closed
    // only once no thread uses it.
    stopping_ = true;
    thread_.join();
    ::close(fd_);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<std::string> requests() const {
    // The relay thread appends while the test reads, so the caller gets a copy made under the
    // lock.
    std::lock_guard lock(mu_);
    return requests_;
  }
  int lost() const { return lost_; }

 private:
  void serve() {
    while (!stopping_) {
      pollfd p{fd_, POLLIN, 0};
      // The short timeout brings the loop back to stopping_ even when nobody connects.
      if (::poll(&p, 1, 20) <= 0) continue;
      const int client = ::accept(fd_, nullptr, nullptr);
      if (client < 0) continue;
      // Connections are served one at a time, so requests_ keeps the order in which they were
      // accepted.
      relay(client);
      ::close(client);
    }
  }
  void relay(int client) {
    std::string request;
    if (!read_message(client, request)) return;
    {
      // The request is stored before it is passed on, so it counts even when its reply is lost.
      std::lock_guard lock(mu_);
      requests_.push_back(request);
    }
    const int upstream = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(server_port_));
    std::string reply;
    // The chain stops at the first failure. Reading the full reply before deciding to drop it
    // ensures the server has already answered.
    const bool answered = ::connect(upstream, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                          ::send(upstream, request.data(), request.size(), MSG_NOSIGNAL) ==
                              static_cast<ssize_t>(request.size()) &&
                          read_message(upstream, reply);
    ::close(upstream);
    if (!answered) return;
    // With lose_ at 1, the first answered request takes lost_ from 0 to 1 and is dropped; the next
    // finds 1 < 1 false and gets its reply.
    if (lost_ < lose_) {
      ++lost_;  // the server did the work; the player never hears of it
      return;
    }
    ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
  }

  int server_port_;
  int lose_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> lost_{0};
  mutable std::mutex mu_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

std::string header_of(const std::string& request, const std::string& name) {
  // The leading line break ties the name to the start of a line. It and the colon with its space
  // are the 4 characters skipped below.
  const auto at = request.find("\r\n" + name + ": ");
  if (at == std::string::npos) return "";
  const auto start = at + name.size() + 4;
  return request.substr(start, request.find("\r\n", start) - start);
}

class LostReply : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    WebService::http = &http;
    WebService::baseUrlFixed = false;
    WebService::timeoutSeconds = 20.0;
    DataManager::gameData.emplace();
    HomeController::initializingStatus.value = "initialized";
    owner = world.CreateNode("owner");
  }
  void TearDown() override {
    // The client holds a plain pointer to this fixture's http member, so it must be cleared before
    // the fixture is destroyed.
    WebService::http = nullptr;
    WebService::BASE_URL = Zekora::Web::kProductionBaseUrl;
    DataManager::gameData.reset();
    HomeController::initializingStatus.value = "notStarted";
    HomeController::initializingStatus.OnChanged.clear();
    BackendTest::TearDown();
  }
  // Runs frames until the request has reported.
  bool step_until(const std::function<bool()>& done) {
    // Real time, not the server's manual clock, limits the wait, so a callback that never comes
    // fails the test instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      world.Step(1.0f / 60.0f);
      http.Wait(5);
    }
    return true;
  }

  Zekora::Platform::HttpClient http;
  engine::World world;
  engine::Node* owner = nullptr;
};
NORVANE_BOTH_BACKENDS(LostReply);

TEST_P(LostReply, TheResendOfAPaidRequestIsChargedOnce) {
  // The guest is made on the server directly, so the relay sees only the purchases and its one
  // loss falls on the first of them.
  const auto token = srv->guest(1000);
  LosingRelay relay(srv->port(), 1);
  WebService::BASE_URL = relay.url();
  DataManager::gameData->user.token = token;

  int successes = 0, errors = 0;
  std::string username;
  WebServiceController<Zekora::Models::UserModel> ws;
  ws.Request(
      owner, "/user_management/unlimited/", "GET", true,
      [&](long long, Zekora::Models::UserModel user) {
        ++successes;
        username = user.username;
      },
      [&](long long, std::string, std::optional<Zekora::Models::IQModel>) { ++errors; });
  ASSERT_TRUE(step_until([&] { return successes + errors > 0; }));

  EXPECT_EQ(relay.lost(), 1);
  EXPECT_EQ(ws.numberOfTrying(), 2);
  EXPECT_EQ(successes, 1);
  EXPECT_EQ(errors, 0);
  EXPECT_FALSE(username.empty());
  // Both sends carried one key of 128 random bits.
  const auto sent = relay.requests();
  ASSERT_EQ(sent.size(), 2u);
  const auto key = header_of(sent[0], "Idempotency-Key");
  EXPECT_EQ(key.size(), 32u);
  EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << key;
  EXPECT_EQ(header_of(sent[1], "Idempotency-Key"), key);
  // One charge of 300 coins, one ledger row.
  EXPECT_EQ(srv->coins(token), 700);
  const auto id = srv->user_id(token);
  // The rows are counted as well, because a balance alone does not show how many entries led to
  // it.
  EXPECT_EQ(srv->store().read([&](server::Tx& tx) {
    return tx.one("SELECT COUNT(*) FROM ledger WHERE user_id = ? AND reason = 'unlimited'", {id})->i64(0);
  }),
            1);

  // A second purchase is a new request with a key of its own, and is charged.
  int second = 0;
  WebServiceController<Zekora::Models::UserModel> again;
  // Both callbacks raise the counter so that the wait ends either way; the balance of 700 - 300 =
  // 400 shows that the purchase went through.
  again.Request(
      owner, "/user_management/unlimited/", "GET", true,
      [&](long long, Zekora::Models::UserModel) { ++second; },
      [&](long long, std::string, std::optional<Zekora::Models::IQModel>) { ++second; });
  ASSERT_TRUE(step_until([&] { return second > 0; }));
  // The relay has used up its single loss, so this purchase adds just one request to the earlier
  // two.
  ASSERT_EQ(relay.requests().size(), 3u);
  EXPECT_NE(header_of(relay.requests()[2], "Idempotency-Key"), key);
  EXPECT_EQ(srv->coins(token), 400);
}

}  // namespace
}  // namespace norvane::test
