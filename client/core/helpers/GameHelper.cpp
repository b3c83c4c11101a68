/*
 * Turns a match record into one status word for a player: the short GetGameStatus takes that
 * player from the shared DataManager::gameData and passes on to the long one, where the first test
 * that fits decides.
 */
#include "client/core/helpers/GameHelper.h"

#include "client/core/store/DataManager.h"

namespace Zekora::Helpers {

bool GameHelper::IsUserTurn(const Models::GameModel& game, const Models::UserModel& player) {
  return (player.IsSameUser(game.firstPlayer) && !game.turn) ||
         (player.IsSameUser(game.secondPlayer) && game.turn);
}

std::string GameHelper::GetGameStatus(const Models::GameModel& game, const Models::UserModel& player) {
  if (game.isFriendly && game.currentSet == 1 && !game.turn) return "waiting_for_acceptance";
  if (!game.isFinished) return "not_finished";
  // On a time-out the player whose turn it still is has lost: with turn true, the second player
  // gets "rival_win_by_time" and the first "user_win_by_time".
  if (game.finishedByTime) return IsUserTurn(game, player) ? "rival_win_by_time" : "user_win_by_time";
  if (game.firstPlayerScore == game.secondPlayerScore) return "draws";
  const std::string& winner =
      game.firstPlayerScore > game.secondPlayerScore ? game.firstPlayer : game.secondPlayer;
  const std::string& loser =
      game.firstPlayerScore > game.secondPlayerScore ? game.secondPlayer : game.firstPlayer;
  if (player.IsSameUser(winner)) return "user_win_by_score";
  if (player.IsSameUser(loser)) return "rival_win_by_score";
  return "draws";
}

std::string GameHelper::GetGameStatus(const Models::GameModel& game) {
  const auto& data = Project::Common::Controllers::DataManager::gameData;
  // While gameData is null a default-constructed user stands in, so the pointer is not
  // dereferenced.
  return GetGameStatus(game, data ? data->user : Models::UserModel{});
}

}  // namespace Zekora::Helpers
