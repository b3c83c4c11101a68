/*
 * Implements the raw socket side of the test servers, and the loop that polls the client until a
 * condition holds. SilentListener accepts and serves on a thread of its own while the test reads
 * its results, which is why the count is atomic and the received requests are kept under a mutex.
 */
#include "TestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testing_support {

namespace {
// Port 0 lets the kernel choose a free port, which getsockname reads back. The socket is bound but
// not yet listening, and the caller has to close it.
int ListenOnLoopback(int& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return fd;
}
}  // namespace

SilentListener::SilentListener(Mode mode, std::string reply) : mode_(mode), reply_(std::move(reply)) {
  socket_ = ListenOnLoopback(port_);
  ::listen(socket_, 16);
  thread_ = std::thread([this] {
    while (!stopping_) {
      pollfd p{socket_, POLLIN, 0};
      // The 20 ms limit brings the loop back to its stop flag even when nobody connects.
      if (::poll(&p, 1, 20) <= 0) continue;
      int client = ::accept(socket_, nullptr, nullptr);
      if (client < 0) continue;
      ++accepted_;
      if (mode_ == Mode::HangUp) {
        ::close(client);
      } else if (mode_ == Mode::KeepOpen) {
        open_.push_back(client);
      } else {
        Serve(client);
      }
    }
  });
}

void SilentListener::Serve(int client) {
  std::string request;
  char buffer[4096];
  // npos stands for a length not yet known. Once the blank line is found it becomes the full size:
  // headers ending at 50 with a Content-Length of 5 give 50 + 4 + 5 = 59.
  std::size_t wanted = std::string::npos;
  while (request.size() < wanted) {
    pollfd p{client, POLLIN, 0};
    if (::poll(&p, 1, 2000) <= 0) break;
    ssize_t n = ::read(client, buffer, sizeof buffer);
    if (n <= 0) break;
    request.append(buffer, static_cast<std::size_t>(n));
    std::size_t end = request.find("\r\n\r\n");
    if (end != std::string::npos && wanted == std::string::npos) {
      std::size_t length = 0;
      std::size_t at = request.find("Content-Length: ");
      if (at != std::string::npos && at < end) length = std::stoul(request.substr(at + 16));
      wanted = end + 4 + length;
    }
  }
  {
    // Stored before the reply is written, so a test that has its response also finds the request.
    std::lock_guard lock(mutex_);
    received_.push_back(request);
  }
  std::size_t sent = 0;
  while (sent < reply_.size()) {
    ssize_t n = ::write(client, reply_.data() + sent, reply_.size() - sent);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  ::close(client);
}

SilentListener::~SilentListener() {
  stopping_ = true;
  // Joined before the sockets are closed, because the thread uses them until it ends.
  thread_.join();
  for (int fd : open_) ::close(fd);
  ::close(socket_);
}

int UnusedPort() {
  int port = 0;
  int fd = ListenOnLoopback(port);
  ::close(fd);  // bound but never listened on: connections to it are refused
  return port;
}

bool PumpUntil(Zekora::Platform::HttpClient& http, const std::function<bool()>& done, double maxSeconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxSeconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    http.Poll();
    // Asked again right after the poll, so a condition that was just met does not cost another
    // wait.
    if (done()) break;
    http.Wait(10);
  }
  return true;
}

}  // namespace testing_support
