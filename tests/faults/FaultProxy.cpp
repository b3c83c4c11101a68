/*
 * Relays HTTP between clients and a server on loopback and applies the chosen fault at fixed
 * points on the way. Accept starts one thread per connection; Serve reads a whole request,
 * forwards it over its own upstream connection and returns the reply. The mutex guards the
 * counters, the path filter, the open sockets and the thread list, while mode, delay and stop flag
 * are atomics that can change during a run.
 */
#include "FaultProxy.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace faults {
namespace {

// Reads one HTTP message (head and a Content-Length body) from `fd` into `out`; false when
// the connection closed or broke first.
bool ReadMessage(int fd, std::string& buffer, std::string& out) {
  // Looks in the buffer before receiving, so bytes left from the previous read are used first.
  // With the blank line at 100 and a body of 20, the message is 124 bytes; anything beyond stays
  // for the next call.
  for (;;) {
    const auto head_end = buffer.find("\r\n\r\n");
    if (head_end != std::string::npos) {
      std::size_t length = 0;
      std::string head = buffer.substr(0, head_end);
      // Header names ignore case, so the search uses a lowercased copy; the message itself is
      // passed on unchanged.
      for (auto& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      const auto cl = head.find("content-length:");
      // 15 is the length of "content-length:", and strtoul skips the space after it. Without the
      // header the body counts as empty.
      if (cl != std::string::npos) length = std::strtoul(head.c_str() + cl + 15, nullptr, 10);
      const std::size_t total = head_end + 4 + length;
      if (buffer.size() >= total) {
        out = buffer.substr(0, total);
        buffer.erase(0, total);
        return true;
      }
    }
    char chunk[16384];
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(n));
  }
}

bool SendAll(int fd, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    // send may take just part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer into
    // an error return where SIGPIPE would end the process.
    const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// "GET /a/b?x=1 HTTP/1.1" gives "/a/b"; a request line without both separators gives an empty
// path.
std::string PathOf(const std::string& request) {
  const auto a = request.find(' ');
  const auto b = request.find_first_of(" ?", a + 1);
  if (a == std::string::npos || b == std::string::npos) return "";
  return request.substr(a + 1, b - a - 1);
}

int ConnectTo(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

}  // namespace

FaultProxy::FaultProxy(int upstream_port) : upstream_port_(upstream_port) {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // The port stays 0, so the system picks a free one, which getsockname then reads back.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 64) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    throw std::runtime_error("the proxy cannot listen");
  port_ = ntohs(a.sin_port);
  acceptor_ = std::thread([this] { Accept(); });
}

// The order matters. The flag is set first, so the failed accept is read as a stop. The acceptor
// is joined before threads_ is walked, because it adds to that list. The lock is released before
// the joins, because Serve needs it to finish.
FaultProxy::~FaultProxy() {
  stopping_ = true;
  ::shutdown(listener_, SHUT_RDWR);
  ::close(listener_);
  acceptor_.join();
  {
    std::lock_guard lock(mu_);
    for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
  }
  for (auto& t : threads_) t.join();
}

void FaultProxy::set_only(const std::string& path_prefix) {
  std::lock_guard lock(mu_);
  only_ = path_prefix;
}

int FaultProxy::delivered(const std::string& path) const {
  std::lock_guard lock(mu_);
  auto it = delivered_.find(path);
  return it == delivered_.end() ? 0 : it->second;
}

int FaultProxy::received(const std::string& path) const {
  std::lock_guard lock(mu_);
  auto it = received_.find(path);
  return it == received_.end() ? 0 : it->second;
}

void FaultProxy::Accept() {
  while (!stopping_) {
    const int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0) {
      if (stopping_) return;
      continue;
    }
    ++connections_;
    std::lock_guard lock(mu_);
    // Registered before its thread starts, so the destructor can find and shut down this socket.
    open_.push_back(client);
    threads_.emplace_back([this, client] { Serve(client); });
  }
}

void FaultProxy::Serve(int client) {
  int one = 1;
  ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  int upstream = -1;
  // The two buffers outlive a single request, since one connection may carry several.
  std::string from_client, from_server, request, reply;
  while (!stopping_) {
    if (mode_ == ProxyMode::Gone) break;  // as if nothing listened: the connection just closes
    if (!ReadMessage(client, from_client, request)) break;
    const std::string path = PathOf(request);
    bool targeted = true;
    {
      std::lock_guard lock(mu_);
      ++received_[path];
      targeted = only_.empty() || path.rfind(only_, 0) == 0;
    }
    // Read once per request, so a set_mode call halfway through cannot mix two behaviours.
    const ProxyMode mode = targeted ? mode_.load() : ProxyMode::Pass;
    if (mode == ProxyMode::Gone || mode == ProxyMode::DropBeforeDelivery) break;
    if (mode == ProxyMode::Answer500) {
      const std::string body = R"({"status":"error","description":"مشکلی در سرور پیش آمده است.","coin":0})";
      SendAll(client,
              "HTTP/1.1 500 Internal Server Error\r\nContent-Type: application/json\r\nContent-Length: " +
                  std::to_string(body.size()) + "\r\n\r\n" + body);
      // The connection stays open for another request, and the server never hears of this one.
      continue;
    }
    if (upstream < 0) upstream = ConnectTo(upstream_port_);
    if (upstream < 0 || !SendAll(upstream, request) || !ReadMessage(upstream, from_server, reply)) break;
    {
      std::lock_guard lock(mu_);
      // Counted once the full reply is in, so a delivered request is one the server has answered.
      ++delivered_[path];
    }
    if (mode == ProxyMode::DropAfterDelivery) break;
    if (mode == ProxyMode::Slow) {
      // Waits in small steps so the proxy can still stop.
      for (int waited = 0; waited < delay_ms_ && !stopping_; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!SendAll(client, reply)) break;
  }
  if (upstream >= 0) ::close(upstream);
  // Removing and closing happen under one lock; otherwise the destructor could shut down a number
  // already reused elsewhere.
  std::lock_guard lock(mu_);
  open_.erase(std::remove(open_.begin(), open_.end(), client), open_.end());
  ::close(client);
}

}  // namespace faults
