#pragma once
// A real norvane-server on a free loopback port with a throw-away data folder.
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
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace play_test {

class ServerProcess {
 public:
  // The clients of these tests run on a manual clock, so a play can last longer in game time
  // than the wall time since its questions were served: the server allows for that. Every
  // player of these tests comes from the loopback address.
  static constexpr const char* kPlayConfig = R"({"matches": {"play_slack_seconds": 86400},
                                "rules": {"guests_per_address_per_hour": 0}})";

  // A server whose config file is `configJson` laid over the settings above.
  explicit ServerProcess(const std::string& configJson = {}) {
    static int started = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("norvane-play-srv-" + std::to_string(::getpid()) + "-" + std::to_string(started++));
    dataDir_ = dir_ / "data";
    std::filesystem::create_directories(dataDir_);
    port_ = FreePort();
    const auto config = dir_ / "config.json";
    nlohmann::json settings = nlohmann::json::parse(kPlayConfig);
    if (!configJson.empty()) settings.merge_patch(nlohmann::json::parse(configJson));
    { std::ofstream(config) << settings.dump(); }
    pid_ = ::fork();
    if (pid_ == 0) {
      std::vector<std::string> args{NORVANE_SERVER_BINARY,
                                    "--host",
                                    "127.0.0.1",
                                    "--port",
                                    std::to_string(port_),
                                    "--data-dir",
                                    dataDir_.string(),
                                    "--config",
                                    config.string(),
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
  }
  ~ServerProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  bool ready() const { return ready_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int port() const { return port_; }
  // The server's data folder (its store and outbox).
  const std::filesystem::path& dataDir() const { return dataDir_; }

 private:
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
  std::filesystem::path dataDir_;
  int port_ = 0;
  pid_t pid_ = -1;
  bool ready_ = false;
};

}  // namespace play_test
