#pragma once
// A real norvane-server on a free loopback port with a throw-away data folder, the rules given
// as its config file, and a recording relay in front of it so a test sees every form the
// client sent.
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace profile_test {

struct SentForm {
  std::string method, path, body;
};

class ProfileServer {
 public:
  explicit ProfileServer(const nlohmann::json& config) {
    dir_ = std::filesystem::temp_directory_path() / ("norvane-profile-srv-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_ / "data");
    { std::ofstream(dir_ / "config.json") << config.dump(); }
    port_ = FreePort();
    pid_ = ::fork();
    if (pid_ == 0) {
      std::vector<std::string> args{NORVANE_SERVER_BINARY,
                                    "--host",
                                    "127.0.0.1",
                                    "--port",
                                    std::to_string(port_),
                                    "--data-dir",
                                    (dir_ / "data").string(),
                                    "--config",
                                    (dir_ / "config.json").string(),
                                    "--log-level",
                                    "warn"};
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      std::FILE* out = std::fopen((dir_ / "server.log").c_str(), "w");
      if (out != nullptr) {
        ::dup2(::fileno(out), 1);
        ::dup2(::fileno(out), 2);
      }
      ::execv(argv[0], argv.data());
      std::_Exit(127);
    }
    httplib::Client c("127.0.0.1", port_);
    for (int i = 0; i < 200 && !ready_; ++i) {
      if (auto r = c.Get("/"))
        ready_ = true;
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    StartRelay();
  }
  ~ProfileServer() {
    relay_.stop();
    if (relayThread_.joinable()) relayThread_.join();
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  ProfileServer(const ProfileServer&) = delete;
  ProfileServer& operator=(const ProfileServer&) = delete;

  bool ready() const { return ready_ && relayPort_ > 0; }
  int port() const { return port_; }
  // Where the client is pointed: the relay.
  std::string url() const { return "http://127.0.0.1:" + std::to_string(relayPort_); }

  // The codes the server sent to `to` (a number or an address), oldest first.
  std::vector<std::string> CodesTo(const std::string& to) const {
    std::vector<std::string> codes;
    std::ifstream in(dir_ / "data" / "outbox.txt");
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
      httplib::Client c("127.0.0.1", port_);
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
  static int FreePort() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      port = ntohs(a.sin_port);
    ::close(s);
    return port;
  }
  std::filesystem::path dir_;
  int port_ = 0;
  pid_t pid_ = -1;
  bool ready_ = false;
  httplib::Server relay_;
  std::thread relayThread_;
  int relayPort_ = 0;
  std::mutex mu_;
  std::vector<SentForm> sent_;
};

}  // namespace profile_test
