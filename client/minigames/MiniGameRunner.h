#pragma once
// What a mini-game asks of the game screen that runs it: penalties, answer marks, the count
// of answers, the clock, the end of the play, the progress strip, sounds, theme and mover items.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "client/core/models/Config.h"
#include "client/core/models/MiniGames.h"
#include "engine/core/math.h"

namespace engine {
class Node;
}

namespace Zekora::Controllers {

class MiniGameRunner {
 public:
  virtual ~MiniGameRunner() = default;
  virtual void AddDelay() = 0;  // starts the wrong-answer penalty
  // One more right answer (or collected point) or one more mistake in this play; the screen
  // keeps the counts for the result panel and the record.
  virtual void CountAnswer(bool right) = 0;
  // The questions of a mini-game that fetches its own arrived; the strip and clock follow them.
  virtual void OnQuestionLoaded(int totalQuestionNumber) = 0;
  virtual void ShowTrueAndFalseAnswer(std::vector<engine::Node*> falseObjs,
                                      std::vector<engine::Node*> trueObjs, std::optional<float> pauseTime,
                                      std::function<void()> onFinish) = 0;
  virtual void TurnOffTimer() = 0;
  virtual void FinishMiniGame(const std::string& category, std::vector<engine::Node*> deletableObjects,
                              int correctSpecialAnswerNumber, int moverItems) = 0;
  virtual void ShowFreezeTimeTutorial(int currentQuestionNumber, int totalQuestionNumber) = 0;
  virtual void PlaySound(const std::string& clip, float volume) = 0;
  // The special-question look, or the mini-game's own one again.
  virtual void SetGameTheme(const Models::GameThemeModel& theme) = 0;
  virtual void ShowSpecialBackground(const std::string& pictureAddress) = 0;
  // Where mover items are made: the template path, the parent and the two spawn places.
  struct MoverSpawn {
    std::string templatePath;
    engine::Node* container = nullptr;
    engine::Vec2 positions[2];
  };
  virtual std::optional<MoverSpawn> MoverItemSpawn() = 0;
};

// The strip of question marks above the play area.
class QuizProgressView {
 public:
  virtual ~QuizProgressView() = default;
  virtual void RenderQuestionIcons(int totalPoint, const std::vector<Models::QuestionModel>* questions,
                                   int scoringMethod, float answeringTime) = 0;
  virtual void ChangeQuestionIcon(bool isTrue, int qNumber, engine::Vec2 startPosition) = 0;
};

}  // namespace Zekora::Controllers
