// The calendar of the league, the daily prize, the video reward and the
// challenge entry fee. Times are Unix seconds (UTC).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace norvane::server::game {

// The league week runs from Saturday 00:00 to the next Saturday 00:00 in
// Tehran time (UTC+03:30, no daylight saving), the start of the Persian week.
struct Week {
  std::int64_t start = 0;
  std::int64_t end = 0;
};
Week week_of(std::int64_t now);

// The day number (days since the epoch, Tehran time) a daily prize belongs to.
std::int64_t prize_day(std::int64_t now);

// "yyyy-MM-ddTHH:mm" in UTC, as the ranking page reads the end of the week.
std::string utc_minutes_text(std::int64_t t);
// "yyyy-MM-ddTHH:mm:ssZ", as the challenge card reads its end.
std::string utc_seconds_z_text(std::int64_t t);
// "yyyy-MM-ddTHH:mm:ss", the form of the perk end times in a user record.
std::string utc_seconds_text(std::int64_t t);

// The next video reward is paid no sooner than `interval_hours` after the last.
bool video_reward_due(std::int64_t last_paid, std::int64_t now, int interval_hours);

// Entry fee of the next challenge try: free while fewer than `max_free` tries were used.
int challenge_fee(int tries_used, int max_free, int fee);

struct RankEntry {
  std::int64_t user_id = 0;
  double score = 0;
  std::int64_t reached_at = 0;  // when the score was last raised
};

// Higher score first; on a tie, who reached it first; then the lower user id.
void rank_entries(std::vector<RankEntry>& entries, bool higher_is_better = true);

}  // namespace norvane::server::game
