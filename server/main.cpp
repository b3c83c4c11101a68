// norvane-server: flags in, server up, until SIGINT or SIGTERM.
#include <pthread.h>
#include <spdlog/spdlog.h>

#include <csignal>
#include <thread>

#include "server/app/server.hpp"

int main(int argc, char** argv) {
  int code = 0;
  auto opts = norvane::server::parse_command_line(argc, argv, code);
  if (!opts) return code;
  spdlog::set_level(spdlog::level::from_str(opts->log_level));
  // Signals are taken by one waiting thread, so stopping never runs inside a signal handler.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  try {
    norvane::server::GameServer server(std::move(*opts));
    std::thread waiter([&] {
      int sig = 0;
      sigwait(&stop_signals, &sig);
      spdlog::info("stopping on signal {}", sig);
      server.stop();
    });
    // However the listener ends, wake the waiter so it can be joined.
    struct Join {
      std::thread& t;
      ~Join() {
        pthread_kill(t.native_handle(), SIGTERM);
        t.join();
      }
    } join{waiter};
    server.run();
  } catch (const std::exception& e) {
    spdlog::critical("norvane-server stopped: {}", e.what());
    return 1;
  }
  return 0;
}
