#pragma once
// A real norvane-server on a free loopback port with a throw-away data folder, the rules given
// as its config file, and a recording relay in front of it so a test sees every form the
// client sent.
#include <httplib.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "tests/client/matches/ServerProcess.h"

namespace profile_test {

struct SentForm {
  std::string method, path, body;
};

class ProfileServer {
 public:
  explicit ProfileServer(const nlohmann::json& config) : server_(config.dump()) { StartRelay(); }
  ~ProfileServer() {
    relay_.stop();
    if (relayThread_.joinable()) relayThread_.join();
  }
  ProfileServer(const ProfileServer&) = delete;
  ProfileServer& operator=(const ProfileServer&) = delete;

  bool ready() const { return server_.ready() && relayPort_ > 0; }
  int port() const { return server_.port(); }
  // Where the client is pointed: the relay.
  std::string url() const { return "http://127.0.0.1:" + std::to_string(relayPort_); }

  // The codes the server sent to `to` (a number or an address), oldest first.
  std::vector<std::string> CodesTo(const std::string& to) const {
    std::vector<std::string> codes;
    std::ifstream in(server_.dataDir() / "outbox.txt");
    for (std::string line; std::getline(in, line);) {
      auto j = nlohmann::json::parse(line, nullptr, false);
      if (j.is_object() && j.value("to", "") == to) codes.push_back(j.value("code", ""));
    }
    return codes;
  }

  size_t SentCount() {
    std::lock_guard lock(mu_);
    return sent_.size();
  }
  // The forms sent to `path`, from the `from`-th request on.
  std::vector<SentForm> Sent(const std::string& path, size_t from = 0) {
    std::lock_guard lock(mu_);
    std::vector<SentForm> out;
    for (size_t i = from; i < sent_.size(); ++i)
      if (sent_[i].path == path) out.push_back(sent_[i]);
    return out;
  }

 private:
  void StartRelay() {
    auto forward = [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard lock(mu_);
        sent_.push_back({req.method, req.path, req.body});
      }
      httplib::Client c("127.0.0.1", server_.port());
      httplib::Headers headers;
      for (const char* h : {"Authorization", "Idempotency-Key"})
        if (req.has_header(h)) headers.emplace(h, req.get_header_value(h));
      const std::string type = req.get_header_value("Content-Type");
      httplib::Result r = req.method == "GET"   ? c.Get(req.target, headers)
                          : req.method == "PUT" ? c.Put(req.path, headers, req.body, type)
                                                : c.Post(req.path, headers, req.body, type);
      if (!r) {
        res.status = 502;
        return;
      }
      res.status = r->status;
      res.set_content(r->body, r->get_header_value("Content-Type"));
    };
    relay_.Get(".*", forward);
    relay_.Post(".*", forward);
    relay_.Put(".*", forward);
    relayPort_ = relay_.bind_to_any_port("127.0.0.1");
    relayThread_ = std::thread([this] { relay_.listen_after_bind(); });
    for (int i = 0; i < 200 && !relay_.is_running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  play_test::ServerProcess server_;
  httplib::Server relay_;
  std::thread relayThread_;
  int relayPort_ = 0;
  std::mutex mu_;
  std::vector<SentForm> sent_;
};

}  // namespace profile_test
