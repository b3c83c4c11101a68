// Settings of the match side that the client never sees, with their defaults;
// the config file may override them under "matches".
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "server/game/match_rules.hpp"

namespace norvane::server::game {

struct Prize {
  int coin = 0;
  int xp = 0;
  double score = 0;
  std::string sundry;
};

struct MatchSettings {
  int bot_wait_seconds = 30;  // a random match waits this long for a human rival
  int bot_delay_seconds = 6;  // a bot plays its turn this long after it came
  int history_count = 10;     // finished matches in the games list
  int offered_free = 3;       // free mini-games offered to a set's starter
  int suggestions = 3;        // mini-games of one step-wise suggestion
  int bot_accounts = 8;
  int difficulty_by_set[kSetsPerMatch] = {0, 1, 1, 2};
  double max_time_value = 3600;   // seconds: a longer recorded time is refused
  double max_count_value = 1000;  // right answers: a larger count is refused
  int max_practice_questions = 50;
  // Seconds a recorded time may exceed the wall time since its questions were served
  // (network, clock steps); a test server whose clients run on a manual clock raises it.
  double play_slack_seconds = 30;
  // Friendly invitations not yet answered, per player: a full inbox refuses
  // more, so nobody is flooded; unanswered ones never count towards the
  // invited player's running matches.
  int max_invitations_received = 10;
  int max_invitations_sent = 5;
  RewardTable rewards;

  int league_best = 10;   // players in the best list of a ranking
  int league_around = 2;  // players above and below the requester
  int history_weeks = 5;
  std::vector<Prize> league_prizes = {{500, 100, 0, ""}, {300, 60, 0, ""}, {200, 40, 0, ""}, {100, 20, 0, ""},
                                      {100, 20, 0, ""},  {50, 10, 0, ""},  {50, 10, 0, ""},  {50, 10, 0, ""},
                                      {50, 10, 0, ""},   {50, 10, 0, ""}};

  bool auto_challenges = true;  // a mini-game challenge runs every league week
  int challenge_fee = 50;
  int challenge_best = 10;
  std::vector<Prize> challenge_prizes = {{300, 50, 0, ""}, {200, 30, 0, ""}, {100, 20, 0, ""}};
};

// Throws std::invalid_argument on a value of the wrong type.
MatchSettings match_settings_from(const nlohmann::json& overrides);

}  // namespace norvane::server::game
