/*
 * Records for a match and for the replies around it. A GameModel owns its list of SetModel rounds,
 * and each round can carry the reactions and the mini-games on offer. GameHelper reads the turn,
 * the finish flags, the names and the scores of a GameModel together to work out a status, so
 * these fields have to stay consistent with each other. Except for CurrentSetModel, the records
 * describe their wire keys in a static Visit.
 */
#pragma once
// Matches, sets and what the server answers about them.
#include <optional>
#include <string>
#include <vector>

#include "client/core/models/Avatars.h"
#include "client/core/models/MiniGames.h"
#include "client/core/serial/Fields.h"

namespace Models {

// The reaction each player sent in a set.
struct ReactionModel {
  static constexpr const char* kXmlName = "ReactionModel";
  std::string firstPlayer;
  std::string secondPlayer;
  template <class S, class V>
  static void Visit(S& s, V& v) {
    NV_FIELD(firstPlayer, "first_player");
    NV_FIELD(secondPlayer, "second_player");
  }
};

}  // namespace Models

namespace Zekora::Models {
using ::Models::ReactionModel;

// One set (round) of a match.
struct SetModel {
  static constexpr const char* kXmlName = "SetModel";
  int id = 0;
  // The match this round belongs to; it corresponds to GameModel::id, which travels under the same
  // key "game_id".
  int gameID = 0;
  // A plain number starting at 0, with no separate "no value" state such as
  // ChallengeModel::currentScore has.
  float firstPlayerTime = 0;
  float secondPlayerTime = 0;
  // With miniGameType this forms the pair that Helper::FindMiniGameByBrainAndMiniGameType looks up
  // in the catalogue.
  int brainType = 0;
  int miniGameType = 0;
  int firstQuestionID = 0;
  bool CanUseHelpWrongTime = false;
  bool CanUseHelpFreezeTime = false;
  // No value is distinct from a reaction record with two empty texts, so check before reading
  // either player's entry.
  std::optional<ReactionModel> reaction;
  std::vector<MiniGameTypeModel> miniGamesTypes;
  int coin = 0;
  bool canSeeRivalTime = false;
  std::string difficultyLevel;
  int scoringMethod = 0;
  float answeringTime = 0;

  template <class S, class V>
  static void Visit(S& s, V& v) {
    NV_FIELD(id, "id");
    NV_FIELD(gameID, "game_id");
    NV_FIELD(firstPlayerTime, "first_player_time");
    NV_FIELD(secondPlayerTime, "second_player_time");
    NV_FIELD(brainType, "brain_type");
    NV_FIELD(miniGameType, "mini_game_type");
    NV_FIELD(firstQuestionID, "first_question_id");
    NV_FIELD(CanUseHelpWrongTime, "can_use_help_wrong_time");
    NV_FIELD(CanUseHelpFreezeTime, "can_use_help_freeze_time");
    NV_FIELD(reaction, "reaction");
    NV_FIELD(miniGamesTypes, "mini_games");
    NV_FIELD(coin, "coin");
    NV_FIELD(canSeeRivalTime, "can_see_rival_time");
    NV_FIELD(difficultyLevel, "difficulty_level");
    // The key says "scoring_type", not the member's name.
    NV_FIELD(scoringMethod, "scoring_type");
    NV_FIELD(answeringTime, "answering_time");
  }
};

// One match between two players.
struct GameModel {
  static constexpr const char* kXmlName = "GameModel";
  int id = 0;
  bool turn = false;  // false: the first player is to play; true: the second
  bool isFinished = false;
  // GameHelper looks at this only once isFinished is set, and then before the scores: a match lost
  // on time stays lost even with a lead of 3 to 1.
  bool finishedByTime = false;
  std::string remindingTime;  // "hh:mm:ss" left to the player on turn
  std::string firstPlayer;
  std::string secondPlayer;  // empty while no rival is assigned
  // Compared by GameHelper when a finished match did not end on time: 3 to 1 makes firstPlayer the
  // winner, 2 to 2 is a draw.
  int firstPlayerScore = 0;
  int secondPlayerScore = 0;
  std::vector<SetModel> sets;
  std::optional<AvatarModel> firstPlayerAvatar;
  std::optional<AvatarModel> secondPlayerAvatar;
  int firstPlayerId = 0;
  std::string secondPlayerColor;
  std::string firstPlayerColor;
  int secondPlayerId = 0;
  std::string user_rewards;
  int coin = 0;
  bool isFriendly = false;
  // In a friendly match the value 1 with turn false is reported as "waiting_for_acceptance",
  // before any other state is considered.
  int currentSet = 0;
  bool isBot = false;

  template <class S, class V>
  static void Visit(S& s, V& v) {
    // The match number uses "game_id" here, whereas a round's own number uses plain "id".
    NV_FIELD(id, "game_id");
    NV_FIELD(turn, "turn");
    NV_FIELD(isFinished, "is_finished");
    NV_FIELD(finishedByTime, "finished_by_time");
    NV_FIELD(remindingTime, "remind_time");
    NV_FIELD(firstPlayer, "first_player");
    NV_FIELD(secondPlayer, "second_player");
    NV_FIELD(firstPlayerScore, "first_player_score");
    NV_FIELD(secondPlayerScore, "second_player_score");
    NV_FIELD(sets, "sets");
    // The avatar keys end in "_avatar_items", unlike the member names.
    NV_FIELD(firstPlayerAvatar, "first_player_avatar_items");
    NV_FIELD(secondPlayerAvatar, "second_player_avatar_items");
    NV_FIELD(firstPlayerId, "first_player_id");
    NV_FIELD(secondPlayerColor, "second_player_color");
    NV_FIELD(firstPlayerColor, "first_player_color");
    NV_FIELD(secondPlayerId, "second_player_id");
    NV_FIELD(user_rewards, "user_rewards");
    NV_FIELD(coin, "coin");
    NV_FIELD(isFriendly, "is_friendly");
    NV_FIELD(currentSet, "current_set");
    NV_FIELD(isBot, "with_bot");
  }
};

// Reply of the set-time submission.
struct SetTimeModel {
  static constexpr const char* kXmlName = "SetTimeModel";
  std::string status;
  // Starts as false, so a default record grants no further try.
  bool canTryAgain = false;
  template <class S, class V>
  static void Visit(S& s, V& v) {
    NV_FIELD(status, "status");
    NV_FIELD(canTryAgain, "can_try_again");
  }
};

// A personal record.
struct RecordModel {
  static constexpr const char* kXmlName = "RecordModel";
  float time = 0;
  int place = 0;
  template <class S, class V>
  static void Visit(S& s, V& v) {
    NV_FIELD(time, "time");
    NV_FIELD(place, "place");
  }
};

// Mini-games to choose from.
struct ChooseMinigameModel {
  static constexpr const char* kXmlName = "ChooseMinigameModel";
  std::vector<MiniGameTypeModel> freeGames;
  std::vector<MiniGameTypeModel> avalibleGames;
  template <class S, class V>
  static void Visit(S& s, V& v) {
    // Both keys are singular although each holds a list.
    NV_FIELD(freeGames, "free_game");
    NV_FIELD(avalibleGames, "available_game");
  }
};

// The stepwise mini-game suggestion.
struct ChooseMiniGameModel2 {
  static constexpr const char* kXmlName = "ChooseMiniGameModel2";
  std::vector<MiniGameTypeModel> miniGames;
  int currentStep = 0;
  bool canChange = false;
  int coin = 0;
  template <class S, class V>
  static void Visit(S& s, V& v) {
    NV_FIELD(miniGames, "mini_games");
    NV_FIELD(currentStep, "current_step");
    NV_FIELD(canChange, "can_change");
    NV_FIELD(coin, "coin");
  }
};

// The set being shown (never on the wire): `icon` is a picture's resource path.
struct CurrentSetModel {
  // Without a Visit this record cannot be passed to code that walks fields; it has to be filled
  // member by member.
  std::string icon;
  std::string name;
  int setNumber = 0;
};

}  // namespace Zekora::Models
