/*
 * Fills the static play settings before a game starts and converts their enums to and from text.
 * The settings are shared by the whole program, so a new start overwrites the values of the last
 * one.
 */
#include "client/matches/PlaySettings.h"

namespace Zekora::Controllers {

const char* ToString(PlayEnums::QuestionMode m) {
  switch (m) {
    case PlayEnums::QuestionMode::Exercise:
      return "Exercise";
    case PlayEnums::QuestionMode::Competition:
      return "Competition";
    case PlayEnums::QuestionMode::Challenge:
      return "Challenge";
  }
  return "Exercise";
}

const char* ToString(PlayEnums::DifficultyMode d) {
  switch (d) {
    case PlayEnums::DifficultyMode::Easy:
      return "Easy";
    case PlayEnums::DifficultyMode::Normal:
      return "Normal";
    case PlayEnums::DifficultyMode::Hard:
      return "Hard";
  }
  return "Easy";
}

// Unknown or empty text gives Easy, as does "0"; the match is case-sensitive.
PlayEnums::DifficultyMode ParseDifficulty(const std::string& text) {
  if (text == "1" || text == "Normal") return PlayEnums::DifficultyMode::Normal;
  if (text == "2" || text == "Hard") return PlayEnums::DifficultyMode::Hard;
  return PlayEnums::DifficultyMode::Easy;
}

void PlaySettings::StartPractice(const Models::MiniGameTypeModel& g, DifficultyMode difficulty,
                                 int remoteScoringMethod) {
  miniGameTypeModel = g;
  questionMode = QuestionMode::Exercise;
  difficultyLevel = difficulty;
  // Only the value 1 selects the count-down; other values mean a timed play.
  scoringMethod = remoteScoringMethod == 1 ? ScoringMethod::QuestionCount : ScoringMethod::Time;
  answeringTime = g.answeringTime;
}

// A challenge is scored by time, so answeringTime and difficultyLevel keep the values they had.
void PlaySettings::StartChallenge(const Models::MiniGameTypeModel& g) {
  questionMode = QuestionMode::Challenge;
  miniGameTypeModel = g;
  scoringMethod = ScoringMethod::Time;
}

}  // namespace Zekora::Controllers
