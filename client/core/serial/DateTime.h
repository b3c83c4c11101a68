#pragma once
// A point in time as the local store and the server write it: ticks of 100 ns counted from
// 0001-01-01T00:00:00, and whether the value is UTC. Values with an offset are turned into UTC
// when they are read.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace Zekora::Serial {

struct DateTime {
  static constexpr std::int64_t kTicksPerSecond = 10'000'000;
  // Ticks from 0001-01-01 to 1970-01-01.
  static constexpr std::int64_t kUnixEpochTicks = 621'355'968'000'000'000;

  std::int64_t ticks = 0;
  bool utc = false;

  static DateTime UtcNow();
  static DateTime FromUnixSeconds(std::int64_t seconds, bool utc = true);
  static DateTime FromCivil(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                            std::int64_t fractionTicks = 0, bool utc = true);
  std::chrono::system_clock::time_point ToSystem() const;
  std::int64_t ToUnixSeconds() const;

  // "2024-03-05T07:08:09.1234567Z": always seven fractional digits, "Z" only for UTC values.
  std::string ToIso() const;
  // Accepts "YYYY-MM-DD", then "T" or a blank and "hh:mm[:ss[.fraction]]", then "Z" or
  // "+hh:mm"/"-hh:mm". Returns false on anything else.
  static bool Parse(std::string_view text, DateTime& out);

  friend bool operator==(const DateTime&, const DateTime&) = default;
};

}  // namespace Zekora::Serial
