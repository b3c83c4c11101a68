// The rules of a match that need no database: whose turn it is, who starts a
// set, set and match points, the end of a match, rewards by result and the
// turn clock. The match store and the endpoints build on these.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace norvane::server::game {

inline constexpr int kSetsPerMatch = 4;

enum class Scoring { Time = 0, QuestionCount = 1 };
enum class Side { First, Second };

inline Side other(Side s) {
  return s == Side::First ? Side::Second : Side::First;
}

// Sets 1 and 3 are started by the first player, 2 and 4 by the second: the
// player who plays a set second starts the next one.
Side set_starter(int set_number);

struct SetState {
  bool first_done = false;
  bool second_done = false;
  double first_value = 0;
  double second_value = 0;
  Scoring scoring = Scoring::Time;

  bool done(Side s) const { return s == Side::First ? first_done : second_done; }
  bool complete() const { return first_done && second_done; }
};

enum class SetResult { Unknown, FirstWins, SecondWins, Draw };

// The smaller value wins under Time, the larger under QuestionCount.
SetResult set_result(const SetState& set);

struct Points {
  int first = 0;
  int second = 0;
};

// One point to the set winner, one to each after a draw.
Points match_points(const std::array<SetState, kSetsPerMatch>& sets);

struct TurnState {
  int current_set = 1;          // 1..4; 5 once every set is complete
  std::optional<Side> on_turn;  // empty once the match is complete
};

// The current set is the first incomplete one; in it the starter plays first,
// then the other player.
TurnState turn_state(const std::array<SetState, kSetsPerMatch>& sets);

enum class Outcome { FirstWins, SecondWins, Draw };

// A match that ran out of time is lost by the player who was on turn.
Outcome match_outcome(Points points, std::optional<Side> timed_out);

enum class PlayerResult { Win, Draw, Lose, LoseByTime };

PlayerResult result_for(Outcome outcome, Side side, std::optional<Side> timed_out);

struct Reward {
  int coin = 0;
  int xp = 0;
  double score = 0;
};

struct RewardTable {
  Reward win{20, 30, 10};
  Reward draw{10, 15, 4};
  Reward lose{0, 10, 0};
  Reward lose_by_time{0, 0, 0};
};

// Experience is multiplied by an active accelerator and cut to a whole number.
Reward reward_for(PlayerResult result, const RewardTable& table, double xp_multiplier);

// "coin:20,xp:30,score:10,double_coin:true", as the client's reward splitter reads it.
std::string rewards_text(const Reward& reward, bool double_coin);

// Time left on the turn clock as hours, minutes and seconds, each at least
// two digits ("05:10:00"); nothing left reads "00:00:00".
std::string format_remind_time(std::int64_t seconds_left);

}  // namespace norvane::server::game
