#pragma once
// A virtual X display for window tests: the one in DISPLAY, or an Xvfb started here
// and stopped at the end. Tests skip when neither is available.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace engine::testing_support {

class XvfbDisplay {
 public:
  XvfbDisplay() {
    if (const char* d = std::getenv("DISPLAY"); d && *d) {
      ready_ = true;
      return;
    }
    const char* candidates[] = {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"};
    std::string xvfb;
    for (const char* c : candidates)
      if (std::filesystem::exists(c)) xvfb = c;
    if (xvfb.empty()) return;
    // A free display number: none with a lock file, and ours must stay up.
    for (int attempt = 0; attempt < 8 && !ready_; ++attempt) {
      int display = 100 + int((::getpid() + attempt * 97) % 800);
      std::string name = ":", socket = "/tmp/.X11-unix/X", lock = "/tmp/.X";
      name += std::to_string(display);
      socket += std::to_string(display);
      lock += std::to_string(display);
      lock += "-lock";
      if (std::filesystem::exists(lock) || std::filesystem::exists(socket)) continue;
      pid_ = ::fork();
      if (pid_ == 0) {
        ::execl(xvfb.c_str(), "Xvfb", name.c_str(), "-screen", "0", "1080x1920x24", "-nolisten", "tcp",
                static_cast<char*>(nullptr));
        ::_exit(127);
      }
      if (pid_ < 0) return;
      bool exited = false;
      for (int i = 0; i < 100 && !std::filesystem::exists(socket); ++i) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
          exited = true;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      if (exited || !std::filesystem::exists(socket)) {
        if (!exited) {
          ::kill(pid_, SIGTERM);
          ::waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
        continue;
      }
      ::setenv("DISPLAY", name.c_str(), 1);
      ready_ = true;
    }
  }
  ~XvfbDisplay() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
      ::unsetenv("DISPLAY");
    }
  }
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;
  bool ready() const { return ready_; }

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
};

}  // namespace engine::testing_support
