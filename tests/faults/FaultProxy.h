#pragma once
// A small HTTP proxy on loopback that stands between the client and a real server and
// misbehaves on demand: it passes requests through, refuses connections as if the server
// were gone, drops the connection before or after the request reached the server, answers
// 500 itself, or holds each reply back for a while.
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace faults {

enum class ProxyMode { Pass, Gone, DropBeforeDelivery, DropAfterDelivery, Answer500, Slow };

class FaultProxy {
 public:
  explicit FaultProxy(int upstream_port);
  ~FaultProxy();
  FaultProxy(const FaultProxy&) = delete;
  FaultProxy& operator=(const FaultProxy&) = delete;

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  void set_mode(ProxyMode mode) { mode_ = mode; }
  // How long Slow holds each reply back.
  void set_delay_ms(int ms) { delay_ms_ = ms; }
  // Only requests whose path starts with this misbehave; the others pass ("" = all).
  void set_only(const std::string& path_prefix);

  // Requests that reached the server, by path without the query.
  int delivered(const std::string& path) const;
  // Connections the client opened to the proxy.
  int connections() const { return connections_; }
  // Requests the proxy received from the client, by path.
  int received(const std::string& path) const;

 private:
  void Accept();
  void Serve(int client);

  int upstream_port_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<ProxyMode> mode_{ProxyMode::Pass};
  std::atomic<int> delay_ms_{0};
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  mutable std::mutex mu_;
  std::string only_;
  std::map<std::string, int> delivered_, received_;
  std::vector<std::thread> threads_;
  std::vector<int> open_;
  std::thread acceptor_;
};

}  // namespace faults
