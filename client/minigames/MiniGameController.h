#pragma once
// The base of every mini-game and its three flows. A concrete mini-game draws its question
// and decides whether an answer is right; scoring, sounds, penalties, progress marks, the pace
// between questions and the end of the play live here and in the game screen.
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "client/core/models/Config.h"
#include "client/core/models/MiniGames.h"
#include "client/minigames/MiniGameRunner.h"
#include "engine/core/component.h"
#include "engine/sequence/sequence.h"

namespace engine {
class Node;
}

namespace Zekora::Controllers {

class MiniGameHintController;

enum class WrongType { Color = 0, Icon = 1 };

class MiniGameController : public engine::Behaviour {
 public:
  MiniGameRunner* gameController = nullptr;
  MiniGameHintController* hintController = nullptr;
  QuizProgressView* quizProgress = nullptr;
  std::vector<Models::QuestionModel> questions;
  float finishDelayTime = 0.5f;
  WrongType wrongType = WrongType::Color;
  float wrongIconPos = 1;
  int setID = 0;
  int difficulty = 0;
  Models::GameThemeModel theme;
  int cameraRenderMode = 0;
  engine::Color timerColor3 = engine::Color::White();
  std::string audWrongAnswer = "Sounds/wrong";
  std::string audCorrectAnswer = "Sounds/right";
  int moverItems = 0;
  std::mt19937 random{std::random_device{}()};

  virtual void OnGameStart() = 0;
  virtual void GoToGame(int setID, const std::vector<Models::QuestionModel>& questions,
                        const Models::MiniGameTypeModel& miniGameTypeModel, int difficulty, int scoringMethod,
                        float answeringTime) = 0;

  // A bonus icon that flies up across the screen during question `q`, when it carries one.
  void SendMoverItemToGame(const Models::QuestionModel& q);
  // A tapped mover item counts and goes away.
  void OnMoverItemClick(engine::Node* item);

  void Load(const nlohmann::json& j, engine::LoadContext& ctx) override;

 protected:
  virtual void FinishMiniGame() = 0;
  void PlayRight();
  void PlayWrong();
  // Tells the game screen about one right answer or one mistake.
  void CountAnswer(bool right);
  // Plays the root's "change_content" state, or its legacy animation.
  void PlayChangeContent();
  // Objects are kept by id: one that went away meanwhile is simply skipped.
  std::vector<uint64_t> Ids(const std::vector<engine::Node*>& nodes) const;
  std::vector<engine::Node*> Live(const std::vector<uint64_t>& ids) const;
  void DestroyAll(const std::vector<uint64_t>& ids) const;
  void Run(engine::Sequence seq, const char* label);
  int scoringMethod_ = 0;
  float answeringTime_ = 0;
};

// Several items per question, one answer per item.
class MultiItems : public MiniGameController {
 public:
  int totalItemNumber = 0;
  int currentItemNumber = 0;
  bool pauseOnWrongAnswer = true;
  float changeItemTime = 0;
  bool isEnabled = false;
  bool pauseOnTrueAnswer = false;
  int moverItemNum = -1;

  void GoToGame(int setID, const std::vector<Models::QuestionModel>& questions,
                const Models::MiniGameTypeModel& miniGameTypeModel, int difficulty, int scoringMethod,
                float answeringTime) override;
  void SubmitQuestionAnswer(bool isTrueAnswer, const std::vector<engine::Node*>& trueObjs,
                            const std::vector<engine::Node*>& falseObjs, engine::Vec2 clickedObjPosition,
                            const std::vector<engine::Node*>& deletableObjects,
                            std::optional<float> pauseTime = std::nullopt);
  int meta() const { return questions.empty() ? 0 : questions[0].meta; }
  int CurrentQuestionIndex() const { return meta() > 0 ? currentItemNumber / meta() : 0; }
  int CurrentItemInQuestion() const { return meta() > 0 ? currentItemNumber % meta() : 0; }

  virtual void AnimationChangeItem() = 0;
  virtual void OnGoingNextItem() = 0;
  virtual void RenderMiniGame() = 0;

  void Load(const nlohmann::json& j, engine::LoadContext& ctx) override;

 private:
  void Advance(const std::vector<uint64_t>& deletable);
  engine::Sequence ItemChange();
  engine::Sequence QuestionChange(std::vector<uint64_t> deletable);
  void MoverDraw();
  void MoverCheck();
};

// One answer per question.
class MultiQuestions : public MiniGameController {
 public:
  bool pauseOnTrueAnswer = false;
  int totalQuestionNumber = 0;
  int currentQuestionNumber = 0;
  int correctAnswerNumber = 0;
  int correctSpecialAnswerNumber = 0;
  bool isEnabled = false;

  void GoToGame(int setID, const std::vector<Models::QuestionModel>& questions,
                const Models::MiniGameTypeModel& miniGameTypeModel, int difficulty, int scoringMethod,
                float answeringTime) override;
  void SubmitQuestionAnswer(bool isTrueAnswer, const std::vector<engine::Node*>& trueObjs,
                            const std::vector<engine::Node*>& falseObjs, engine::Vec2 clickedObjPosition,
                            const std::vector<engine::Node*>& deletableObjects, float pauseTime = 1.0f);
  virtual void RenderQuestion() = 0;
  // Special questions of a challenge take the challenge's colours.
  void ChangeTheme(const Models::QuestionModel& next);

  void Load(const nlohmann::json& j, engine::LoadContext& ctx) override;

 private:
  engine::Sequence QuestionChange(bool wasRight, float pauseTime, std::vector<uint64_t> deletable);
  bool shownSpecial_ = false;
};

// Points collected and mistakes counted, no verdict per answer.
class TargetPoint : public MiniGameController {
 public:
  int totalPointNumber = 0;
  int collectedPoints = 0;  // in this play
  bool isEnabled = false;
  Models::MiniGameTypeModel miniGameTypeModel;
  int moverItemNum = -1;

  void GoToGame(int setID, const std::vector<Models::QuestionModel>& questions,
                const Models::MiniGameTypeModel& miniGameTypeModel, int difficulty, int scoringMethod,
                float answeringTime) override;
  void SubmitPoint(engine::Vec2 pointPosition, const std::vector<engine::Node*>& deletableObjects);
  void SubmitMistake();
  int meta() const { return questions.empty() ? 0 : questions[0].meta; }
  virtual void RenderMiniGame() = 0;

 private:
  engine::Sequence QuestionChange(std::vector<uint64_t> deletable);
  void MoverDraw();
  void MoverCheck();
};

}  // namespace Zekora::Controllers
