#pragma once
// HTTP servers for the tests, on an ephemeral loopback port: a real cpp-httplib server that
// records every request, and a bare listener that accepts connections and never answers
// (it either hangs up at once or keeps the line open), counting the attempts.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/platform/http/HttpClient.h"

namespace testing_support {

struct SeenRequest {
  std::string method;
  std::string path;  // with the query
  std::string body;
  std::multimap<std::string, std::string, httplib::detail::ci> headers;
  bool HasHeader(const std::string& name) const { return headers.count(name) != 0; }
  std::string Header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? "" : it->second;
  }
};

class TestServer {
 public:
  TestServer() {
    server_.set_tcp_nodelay(true);
    // Short keep-alive, so stopping the server does not wait for idle connections.
    server_.set_keep_alive_timeout(1);
    // Every request is recorded before its handler runs; its body, read only for the
    // handler, is added once the handler is done.
    server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
      SeenRequest seen{req.method, req.target, req.body, {}};
      for (const auto& [k, v] : req.headers) seen.headers.emplace(k, v);
      std::lock_guard lock(mutex_);
      requests_.push_back(std::move(seen));
      pending_.emplace_back(&req, requests_.size() - 1);
      return httplib::Server::HandlerResponse::Unhandled;
    });
    server_.set_post_routing_handler([this](const httplib::Request& req, httplib::Response&) {
      std::lock_guard lock(mutex_);
      for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        if (it->first != &req) continue;
        requests_[it->second].body = req.body;
        pending_.erase(it);
        break;
      }
    });
  }
  ~TestServer() { Stop(); }

  httplib::Server& server() { return server_; }

  // Starts listening once the handlers are in place.
  void Start() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void Stop() {
    if (thread_.joinable()) {
      server_.stop();
      thread_.join();
    }
  }
  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  std::vector<SeenRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  std::size_t count(const std::string& path) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& r : requests_) n += r.path == path;
    return n;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::vector<SeenRequest> requests_;
  std::vector<std::pair<const httplib::Request*, std::size_t>> pending_;  // body not yet known
};

// Accepts TCP connections and either never sends a byte back (hangs up at once or keeps
// the line open), or reads one request as raw bytes and sends a fixed reply, so a test can
// see exactly what went over the wire.
class SilentListener {
 public:
  enum class Mode { HangUp, KeepOpen, Reply };
  explicit SilentListener(Mode mode, std::string reply = "");
  ~SilentListener();
  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int accepted() const { return accepted_.load(); }
  std::vector<std::string> received() const {
    std::lock_guard lock(mutex_);
    return received_;
  }

 private:
  void Serve(int client);
  Mode mode_;
  std::string reply_;
  mutable std::mutex mutex_;
  std::vector<std::string> received_;
  int socket_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> accepted_{0};
  std::vector<int> open_;
  std::thread thread_;
};

// Holds slow handlers until it is opened. The handlers share its flag, so a handler still
// waiting when a test body ends (on a slow machine) never reads a dead local, and the gate
// opens as it goes, before the server is stopped.
class ReplyGate {
 public:
  ReplyGate() : open_(std::make_shared<std::atomic<bool>>(false)) {}
  ~ReplyGate() { *open_ = true; }
  ReplyGate(const ReplyGate&) = delete;
  ReplyGate& operator=(const ReplyGate&) = delete;
  void Open() { *open_ = true; }
  void Close() { *open_ = false; }
  // Waits, inside a handler, until the gate is open.
  std::function<void()> Waiter() const {
    return [open = open_] {
      while (!*open) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
  }

 private:
  std::shared_ptr<std::atomic<bool>> open_;
};

// A loopback port on which nothing listens.
int UnusedPort();

// Polls the client (as the frame loop does) until done() or about maxSeconds have passed.
bool PumpUntil(Zekora::Platform::HttpClient& http, const std::function<bool()>& done, double maxSeconds = 10);

}  // namespace testing_support
