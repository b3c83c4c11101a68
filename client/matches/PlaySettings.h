#pragma once
// What a starter (match screen, exercise list, challenge page) hands to the game screen.
#include <optional>

#include "client/core/models/Matches.h"
#include "client/core/models/MiniGames.h"

namespace Zekora::Controllers {

class GameController;

struct PlayEnums {
  enum class QuestionMode { Exercise = 0, Competition = 1, Challenge = 2 };
  enum class DifficultyMode { Easy = 0, Normal = 1, Hard = 2 };
  enum class ScoringMethod { Time = 0, QuestionCount = 1 };
};

const char* ToString(PlayEnums::QuestionMode m);
const char* ToString(PlayEnums::DifficultyMode d);
// The set's difficulty text: the member's number ("0".."2") or its name; Easy otherwise.
PlayEnums::DifficultyMode ParseDifficulty(const std::string& text);

// The play settings outlive the game screen; the starter fills them before switching to it.
struct PlaySettings : PlayEnums {
  static inline QuestionMode questionMode = QuestionMode::Competition;
  static inline DifficultyMode difficultyLevel = DifficultyMode::Easy;
  static inline ScoringMethod scoringMethod = ScoringMethod::Time;
  static inline float answeringTime = 0;
  static inline Models::MiniGameTypeModel miniGameTypeModel{};
  static inline int setID = 0;
  static inline std::optional<Models::GameModel> game;
  static inline std::optional<Models::SetModel> currentSet;
  static inline bool CanUseHelpFreezeTime = false;
  static inline bool CanUseHelpWrongTime = false;
  static inline bool IsUseFreezTime = false;
  static inline int correctAnswerNumber = 0;
  static inline int mistakeAnswerNumber = 0;
  static inline int trueQC = 0;

  // A practice run of `game`: the exercise list's and the new-game dialog's settings.
  static void StartPractice(const Models::MiniGameTypeModel& game, DifficultyMode difficulty,
                            int remoteScoringMethod);
  // A challenge run of the mini-game with this id from the catalogue.
  static void StartChallenge(const Models::MiniGameTypeModel& game);
};

}  // namespace Zekora::Controllers
