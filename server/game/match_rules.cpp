/*
 * Works out a match from plain values, with no state kept between calls. Set states lead to points
 * and to whose turn it is; points and a possible timeout give the outcome, which becomes one
 * result per side and then a reward. The last functions write rewards and remaining time as text.
 */
#include "server/game/match_rules.hpp"

#include <cmath>
#include <cstdio>

namespace norvane::server::game {

Side set_starter(int set_number) {
  return set_number % 2 == 1 ? Side::First : Side::Second;
}

SetResult set_result(const SetState& set) {
  if (!set.complete()) return SetResult::Unknown;
  // Only exactly equal values draw; there is no tolerance.
  if (set.first_value == set.second_value) return SetResult::Draw;
  const bool first_smaller = set.first_value < set.second_value;
  const bool first_wins = set.scoring == Scoring::Time ? first_smaller : !first_smaller;
  return first_wins ? SetResult::FirstWins : SetResult::SecondWins;
}

// Draws raise the total: a win, a loss and two draws end 3 to 3. Unfinished sets add nothing, so
// this also works in mid-match.
Points match_points(const std::array<SetState, kSetsPerMatch>& sets) {
  Points p;
  for (const auto& s : sets) {
    switch (set_result(s)) {
      case SetResult::FirstWins:
        ++p.first;
        break;
      case SetResult::SecondWins:
        ++p.second;
        break;
      case SetResult::Draw:
        ++p.first;
        ++p.second;
        break;
      case SetResult::Unknown:
        break;
    }
  }
  return p;
}

TurnState turn_state(const std::array<SetState, kSetsPerMatch>& sets) {
  for (int i = 0; i < kSetsPerMatch; ++i) {
    const auto& s = sets[static_cast<std::size_t>(i)];
    if (s.complete()) continue;
    const Side starter = set_starter(i + 1);
    // In set 2 the second player starts, so once that side is done the turn passes to the first.
    return TurnState{i + 1, s.done(starter) ? other(starter) : starter};
  }
  return TurnState{kSetsPerMatch + 1, std::nullopt};
}

Outcome match_outcome(Points points, std::optional<Side> timed_out) {
  // A timeout overrides the points, even when the late player leads.
  if (timed_out) return *timed_out == Side::First ? Outcome::SecondWins : Outcome::FirstWins;
  if (points.first == points.second) return Outcome::Draw;
  return points.first > points.second ? Outcome::FirstWins : Outcome::SecondWins;
}

PlayerResult result_for(Outcome outcome, Side side, std::optional<Side> timed_out) {
  if (outcome == Outcome::Draw) return PlayerResult::Draw;
  const bool won = (outcome == Outcome::FirstWins) == (side == Side::First);
  if (won) return PlayerResult::Win;
  // If the first side timed out, it gets LoseByTime and the second gets Win.
  return timed_out && *timed_out == side ? PlayerResult::LoseByTime : PlayerResult::Lose;
}

Reward reward_for(PlayerResult result, const RewardTable& table, double xp_multiplier) {
  Reward r;
  switch (result) {
    case PlayerResult::Win:
      r = table.win;
      break;
    case PlayerResult::Draw:
      r = table.draw;
      break;
    case PlayerResult::Lose:
      r = table.lose;
      break;
    case PlayerResult::LoseByTime:
      r = table.lose_by_time;
      break;
  }
  // A multiplier of 1 or less changes nothing, so it cannot lower a reward; 15 xp at 1.5 is 22.5
  // and becomes 22.
  if (xp_multiplier > 1.0) r.xp = static_cast<int>(std::floor(r.xp * xp_multiplier));
  return r;
}

namespace {
std::string number_text(double v) {
  // Whole scores print without decimals, 10 as "10" and 2.5 as "2.50". The size limit keeps the
  // cast within long long.
  if (v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}
}  // namespace

std::string rewards_text(const Reward& reward, bool double_coin) {
  return "coin:" + std::to_string(reward.coin) + ",xp:" + std::to_string(reward.xp) +
         ",score:" + number_text(reward.score) + ",double_coin:" + (double_coin ? "true" : "false");
}

std::string format_remind_time(std::int64_t seconds_left) {
  if (seconds_left < 0) seconds_left = 0;
  // Hours are not wrapped at a day: 360000 seconds read "100:00:00".
  const auto h = seconds_left / 3600;
  const auto m = (seconds_left / 60) % 60;
  const auto s = seconds_left % 60;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(h), static_cast<long long>(m),
                static_cast<long long>(s));
  return buf;
}

}  // namespace norvane::server::game
