// Timed work a request runs on its way (a week or a challenge that ended):
// a failure of it is logged and left to the next run, never the request's.
#pragma once

#include <spdlog/spdlog.h>

#include <exception>

namespace norvane::server::game {

template <class Fn>
void run_timed_work(const char* what, Fn&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    spdlog::error("background work ({}) failed: {}", what, e.what());
  }
}

}  // namespace norvane::server::game
