// Time comes from a clock so tests can move the server past a deadline.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace norvane::server {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since 1970-01-01 UTC.
  virtual std::int64_t now() const = 0;
};

class SystemClock final : public Clock {
 public:
  std::int64_t now() const override {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  }
};

// A clock that moves only when told to.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(std::int64_t start = 1'767'225'600) : t_(start) {}  // 2026-01-01 00:00 UTC
  std::int64_t now() const override { return t_.load(); }
  void set(std::int64_t t) { t_ = t; }
  void advance(std::int64_t seconds) { t_ += seconds; }

 private:
  std::atomic<std::int64_t> t_;
};

// "2026-01-01T12:30:05" (UTC, no zone letter): the date-time form the client parses.
std::string iso_time(std::int64_t t);
// Day number since the epoch (UTC), for once-a-day rules.
inline std::int64_t utc_day(std::int64_t t) {
  return t >= 0 ? t / 86400 : (t - 86399) / 86400;
}

}  // namespace norvane::server
