/*
 * Turns Unix seconds into league weeks, Tehran day numbers and UTC texts, and settles when a
 * reward is due, what a try costs and how entries rank. The week and day functions shift the time
 * by the Tehran offset and floor it to whole days; week_of shifts back so that its bounds are Unix
 * seconds again. The text functions apply no offset. Nothing here reads the clock or keeps state,
 * so callers pass the time in.
 */
#include "server/game/calendar_rules.hpp"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace norvane::server::game {

namespace {
constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kTehranOffset = 3 * 3600 + 30 * 60;

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  // C++ division truncates toward zero: -1 / 86400 gives 0, and this step lowers it to -1, the day
  // that holds that second.
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

std::tm utc_tm(std::int64_t t) {
  std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  return tm;
}
}  // namespace

Week week_of(std::int64_t now) {
  const std::int64_t local_day = floor_div(now + kTehranOffset, kDay);
  // Day 0 (1970-01-01) was a Thursday; Saturday is two days later.
  const std::int64_t since_saturday = ((local_day - 2) % 7 + 7) % 7;
  // For now = 0 the local day is 0 and since_saturday is 5, so the week starts on day -5, a
  // Saturday.
  const std::int64_t start_day = local_day - since_saturday;
  Week w;
  w.start = start_day * kDay - kTehranOffset;
  w.end = w.start + 7 * kDay;
  return w;
}

std::int64_t prize_day(std::int64_t now) {
  return floor_div(now + kTehranOffset, kDay);
}

std::string utc_minutes_text(std::int64_t t) {
  const std::tm tm = utc_tm(t);
  char buf[80];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min);
  return buf;
}

std::string utc_seconds_text(std::int64_t t) {
  const std::tm tm = utc_tm(t);
  char buf[80];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

std::string utc_seconds_z_text(std::int64_t t) {
  return utc_seconds_text(t) + "Z";
}

bool video_reward_due(std::int64_t last_paid, std::int64_t now, int interval_hours) {
  // A last_paid of zero or less counts as never paid.
  if (last_paid <= 0) return true;
  return now - last_paid >= static_cast<std::int64_t>(interval_hours) * 3600;
}

int challenge_fee(int tries_used, int max_free, int fee) {
  // With max_free 3, tries_used 2 costs nothing and 3 costs the fee; a negative fee counts as 0.
  return tries_used < max_free ? 0 : std::max(0, fee);
}

void rank_entries(std::vector<RankEntry>& entries, bool higher_is_better) {
  std::stable_sort(entries.begin(), entries.end(), [&](const RankEntry& a, const RankEntry& b) {
    if (a.score != b.score) return higher_is_better ? a.score > b.score : a.score < b.score;
    if (a.reached_at != b.reached_at) return a.reached_at < b.reached_at;
    return a.user_id < b.user_id;
  });
}

}  // namespace norvane::server::game
