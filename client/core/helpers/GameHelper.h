#pragma once
// The status of a match as the signed-in player sees it.
#include <string>

#include "client/core/models/Matches.h"
#include "client/core/models/Users.h"

namespace Zekora::Helpers {

class GameHelper {
 public:
  // One of "waiting_for_acceptance", "not_finished", "rival_win_by_time", "user_win_by_time",
  // "user_win_by_score", "rival_win_by_score", "draws"; the player is the signed-in user.
  static std::string GetGameStatus(const Models::GameModel& game);
  static std::string GetGameStatus(const Models::GameModel& game, const Models::UserModel& player);
  // Whether `player` is to play in `game`.
  static bool IsUserTurn(const Models::GameModel& game, const Models::UserModel& player);
};

}  // namespace Zekora::Helpers
