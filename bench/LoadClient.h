#pragma once
// The load client of the server benches: keep-alive connections to a loopback server that send
// one raw request at a time and read the whole reply, and the figures of a run's latencies.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench_load {

struct Figures {
  double rps = 0;
  double p50_ms = 0;
  double p99_ms = 0;
  long requests = 0;
  long failures = 0;
};

// Requests per second over `seconds` and the median and 99th-percentile latency of `ms`.
inline Figures FiguresOf(std::vector<float>& ms, long failures, double seconds) {
  Figures f;
  f.requests = static_cast<long>(ms.size());
  f.failures = failures;
  f.rps = static_cast<double>(ms.size()) / seconds;
  if (!ms.empty()) {
    std::sort(ms.begin(), ms.end());
    f.p50_ms = ms[ms.size() / 2];
    f.p99_ms = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  }
  return f;
}

// One keep-alive connection that sends a request and reads the whole reply.
class Conn {
 public:
  explicit Conn(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(fd_);
      throw std::runtime_error("connect failed");
    }
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  ~Conn() { ::close(fd_); }
  Conn(const Conn&) = delete;
  Conn& operator=(const Conn&) = delete;

  // Gives the status, or 0 when the connection broke.
  int round_trip(const std::string& request) {
    if (::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
      return 0;
    buf_.clear();
    std::size_t header_end = std::string::npos;
    while ((header_end = buf_.find("\r\n\r\n")) == std::string::npos) {
      if (!fill()) return 0;
    }
    const auto cl = buf_.find("Content-Length: ");
    std::size_t length = 0;
    if (cl != std::string::npos && cl < header_end)
      length = std::strtoul(buf_.c_str() + cl + 16, nullptr, 10);
    while (buf_.size() < header_end + 4 + length) {
      if (!fill()) return 0;
    }
    return std::atoi(buf_.c_str() + 9);
  }

 private:
  bool fill() {
    char tmp[16384];
    const auto n = ::recv(fd_, tmp, sizeof tmp, 0);
    if (n <= 0) return false;
    buf_.append(tmp, static_cast<std::size_t>(n));
    return true;
  }
  int fd_ = -1;
  std::string buf_;
};

}  // namespace bench_load
