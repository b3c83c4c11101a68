/*
 * Converts between 100 ns ticks counted from year 1 and the forms used elsewhere: Unix seconds,
 * system_clock time points, calendar fields and ISO text. The conversions go through the Unix
 * epoch, adding or subtracting kUnixEpochTicks, because std::chrono's calendar counts days from
 * 1970. Parse checks the text first, builds the value with FromCivil and then removes the offset.
 * The utc member is only a mark carried along; apart from Parse applying a written offset, no
 * conversion shifts the ticks because of it.
 */
#include "client/core/serial/DateTime.h"

#include <cstdio>

namespace Zekora::Serial {
namespace {

// Reads exactly count decimal digits at pos, with no sign or blanks. It checks the length itself,
// so callers may pass a position past the end, and out is left untouched on failure. Callers ask
// for 2 or 4 digits, so v cannot overflow.
bool Digits(std::string_view s, std::size_t pos, std::size_t count, int& out) {
  if (pos + count > s.size()) return false;
  int v = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char c = s[pos + i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  return true;
}

constexpr std::int64_t kTicksPerDay = 86400 * DateTime::kTicksPerSecond;

}  // namespace

DateTime DateTime::UtcNow() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  // A ratio of 1/10,000,000 second is one tick; anything finer that the clock delivers is cut off.
  const auto ticks =
      std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>>(now);
  return DateTime{kUnixEpochTicks + ticks.count(), true};
}

DateTime DateTime::FromUnixSeconds(std::int64_t seconds, bool utc) {
  return DateTime{kUnixEpochTicks + seconds * kTicksPerSecond, utc};
}

// Does not validate its fields; Parse does so before calling. Example: 1970-01-02 01:00:00 gives
// days = 1 and secs = 86400 + 3600 = 90000, so the result is the epoch plus 900,000,000,000 ticks.
DateTime DateTime::FromCivil(int year, int month, int day, int hour, int minute, int second,
                             std::int64_t fractionTicks, bool utc) {
  using namespace std::chrono;
  const year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                            std::chrono::day{static_cast<unsigned>(day)}};
  // Negative for dates before 1970, which the signed arithmetic below carries through.
  const std::int64_t days = sys_days(date).time_since_epoch().count();
  const std::int64_t secs = days * 86400 + hour * 3600 + minute * 60 + second;
  return DateTime{kUnixEpochTicks + secs * kTicksPerSecond + fractionTicks, utc};
}

std::chrono::system_clock::time_point DateTime::ToSystem() const {
  const std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>> since(ticks - kUnixEpochTicks);
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(since));
}

std::int64_t DateTime::ToUnixSeconds() const {
  const std::int64_t t = ticks - kUnixEpochTicks;
  // Rounds down for times before 1970, where plain division would round towards zero. One tick
  // before the epoch, t = -1, gives -(10,000,000 / 10,000,000) = -1 rather than 0.
  return t >= 0 ? t / kTicksPerSecond : -((-t + kTicksPerSecond - 1) / kTicksPerSecond);
}

std::string DateTime::ToIso() const {
  const std::int64_t sinceUnix = ticks - kUnixEpochTicks;
  std::int64_t days = sinceUnix / kTicksPerDay;
  std::int64_t rest = sinceUnix % kTicksPerDay;
  // Division truncates towards zero, so a time before 1970 leaves a negative remainder. Borrowing
  // one day fixes it: -1 tick becomes day -1 with 863,999,999,999 ticks, printed as
  // 1969-12-31T23:59:59.9999999.
  if (rest < 0) {
    rest += kTicksPerDay;
    --days;
  }
  const std::chrono::year_month_day date{std::chrono::sys_days(std::chrono::days(days))};
  const int y = static_cast<int>(date.year());
  const unsigned m = static_cast<unsigned>(date.month());
  const unsigned d = static_cast<unsigned>(date.day());
  const std::int64_t secs = rest / kTicksPerSecond;
  const std::int64_t frac = rest % kTicksPerSecond;
  char buf[48];
  // The casts make the arguments match %lld on platforms where std::int64_t is not long long.
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02lld:%02lld:%02lld.%07lld%s", y, m, d,
                static_cast<long long>(secs / 3600), static_cast<long long>(secs / 60 % 60),
                static_cast<long long>(secs % 60), static_cast<long long>(frac), utc ? "Z" : "");
  return buf;
}

bool DateTime::Parse(std::string_view s, DateTime& out) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
    s.remove_suffix(1);
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // The size test must stand before s[4] and s[7] are read; the first Digits call is fine on short
  // input because it checks the length.
  if (!Digits(s, 0, 4, year) || s.size() < 10 || s[4] != '-' || !Digits(s, 5, 2, month) || s[7] != '-' ||
      !Digits(s, 8, 2, day))
    return false;
  // A day the calendar does not have (2024-02-31, 2023-02-29) is refused, not carried over
  // into the next month.
  const std::chrono::year_month_day date{std::chrono::year{year},
                                         std::chrono::month{static_cast<unsigned>(month)},
                                         std::chrono::day{static_cast<unsigned>(day)}};
  if (year < 1 || !date.ok()) return false;
  std::size_t pos = 10;
  std::int64_t fraction = 0;
  bool utc = false;
  std::int64_t offsetSeconds = 0;
  // A date alone is accepted: it means midnight and is not marked as UTC.
  if (pos < s.size()) {
    if (s[pos] != 'T' && s[pos] != ' ') return false;
    ++pos;
    // Hours start at 11, the colon is at 13 and minutes start at 14, so adding 5 moves pos to 16,
    // just behind the minutes.
    if (!Digits(s, pos, 2, hour) || pos + 2 >= s.size() || s[pos + 2] != ':' ||
        !Digits(s, pos + 3, 2, minute))
      return false;
    pos += 5;
    if (pos < s.size() && s[pos] == ':') {
      if (!Digits(s, pos + 1, 2, second)) return false;
      pos += 3;
      if (pos < s.size() && s[pos] == '.') {
        ++pos;
        int n = 0;
        std::int64_t scale = 1'000'000;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
          // The first digit is worth 1,000,000 ticks, so ".5" gives 5,000,000. Digits after the
          // seventh are consumed but dropped, without rounding.
          if (n < 7) {
            fraction += (s[pos] - '0') * scale;
            scale /= 10;
          }
          ++n;
          ++pos;
        }
        if (n == 0) return false;
      }
    }
    // Both 24:00 and a leap second written as 60 are refused.
    if (hour > 23 || minute > 59 || second > 59) return false;
    if (pos < s.size()) {
      if (s[pos] == 'Z' && pos + 1 == s.size()) {
        utc = true;
      } else if (s[pos] == '+' || s[pos] == '-') {
        int oh = 0, om = 0;
        const std::string_view off = s.substr(pos + 1);
        // The empty branches are intentional: the conditions themselves fill oh and om. Accepted
        // shapes are "03:30", "0330" and "03", the last leaving om at 0.
        if (off.size() == 5 && off[2] == ':' && Digits(off, 0, 2, oh) && Digits(off, 3, 2, om)) {
        } else if (off.size() == 4 && Digits(off, 0, 2, oh) && Digits(off, 2, 2, om)) {
        } else if (off.size() == 2 && Digits(off, 0, 2, oh)) {
        } else {
          return false;
        }
        if (oh > 23 || om > 59) return false;
        offsetSeconds = (oh * 3600 + om * 60) * (s[pos] == '+' ? 1 : -1);
        utc = true;
      } else {
        return false;
      }
    }
  }
  out = FromCivil(year, month, day, hour, minute, second, fraction, utc);
  // Local time minus its offset is UTC: 10:38 with "+03:30" subtracts 12,600 seconds and gives
  // 07:08. As out is first written just above, a failed parse leaves the caller's value alone.
  out.ticks -= offsetSeconds * kTicksPerSecond;
  return true;
}

}  // namespace Zekora::Serial
