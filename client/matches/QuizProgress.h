#pragma once
// The strip of question marks above the play area, and the counter of right answers in
// count-down plays.
#include <string>
#include <vector>

#include "client/minigames/MiniGameRunner.h"
#include "engine/core/component.h"

namespace engine {
class Node;
class Text;
}  // namespace engine

namespace Zekora::Controllers {

class QuizProgress : public engine::Behaviour, public QuizProgressView {
 public:
  engine::Node* canvas = nullptr;  // layer of the flying marks
  engine::Node* strip = nullptr;   // holds the marks
  engine::Text* QCText = nullptr;
  std::string questionIconPrfb = "MiniGames/Parts/QuestionIcon";
  std::string checkSprite = "MiniGames/Parts/check";
  std::string wrongSprite = "MiniGames/Parts/cross";

  void RenderQuestionIcons(int totalPoint, const std::vector<Models::QuestionModel>* questions,
                           int scoringMethod, float answeringTime) override;
  void ChangeQuestionIcon(bool isTrue, int qNumber, engine::Vec2 startPosition) override;
  void DestroyQuestionIcons();
  size_t MarkCount() const;

  void Bind(engine::Binder& b) override;
};

// Paints the screen in a mini-game's colours.
class GameThemeController : public engine::Behaviour {
 public:
  engine::Node* mainBackground = nullptr;
  engine::Node* shadowBackground = nullptr;
  engine::Node* progressBackground = nullptr;
  engine::Node* timeBar = nullptr;
  void SetGameTheme(const Models::GameThemeModel& theme);
  void Bind(engine::Binder& b) override;
};

}  // namespace Zekora::Controllers
