#pragma once
// The rock-paper-scissors quiz: a hand is shown on blue or red, and the player taps the hand
// that beats it (blue) or the one that loses to it (red). It fetches its own questions and
// tells the play only that they arrived and how each answer went.
#include <optional>
#include <string>
#include <vector>

#include "client/core/models/MiniGames.h"
#include "engine/core/component.h"

namespace engine {
class Node;
}

namespace Zekora::Controllers {

class MiniGameRunner;

class RPSController : public engine::Behaviour {
 public:
  enum Hand { Rock = 0, Paper = 1, Scissors = 2 };
  static constexpr int kMaxHands = 10;
  // The hand that is right on this background, or none for a hand the quiz does not know.
  static std::optional<int> RightAnswer(int handType, bool blue);

  engine::Node* gameController = nullptr;  // the play's object; its runner is looked up there
  engine::Node* container = nullptr;
  engine::Node* mainContainer = nullptr;
  std::string question_hand_background = "MiniGames/Parts/RPSBackground";
  std::string question_hand = "MiniGames/Parts/RPSHand";
  std::string answer_hand_1 = "MiniGames/Parts/RPSRock";
  std::string answer_hand_2 = "MiniGames/Parts/RPSPaper";
  std::string answer_hand_3 = "MiniGames/Parts/RPSScissors";
  std::string questions_rock = "MiniGames/Content/RPS/rock";
  std::string questions_paper = "MiniGames/Content/RPS/paper";
  std::string questions_scissors = "MiniGames/Content/RPS/scissors";
  std::string blue_hand_background = "MiniGames/Content/RPS/blue";
  std::string red_hand_background = "MiniGames/Content/RPS/red";
  MiniGameRunner* gameComponent = nullptr;
  engine::Node* question_hand_object = nullptr;
  engine::Node* question_hand_background_object = nullptr;
  std::vector<Models::RPSDetails> RPS_Details;
  int currentQuestionNumber = 0;
  int totalQuestionNumber = 0;
  int setID = 0;
  // Verdicts given in this play (the game screen's own answer hook keeps no count).
  int rightAnswers = 0, wrongAnswers = 0;
  // The address of the last question request, kept for its retry.
  std::string lastRequest;

  void GoToGame(bool isSinglePlayerMode, int firstQuestionID, int setID, int questionNumber,
                bool isTryingAgain);
  void GetQuestions(int firstQuestionID, int questionNumber);
  void GoNextQuestion();
  void VerifyAnswer(int answerHandType);
  engine::Node* AnswerButton(int hand) const;
  // A hand is on screen: one remains, and no more than ten were shown.
  bool QuestionShown() const {
    return currentQuestionNumber < totalQuestionNumber && currentQuestionNumber < kMaxHands;
  }

  void Bind(engine::Binder& b) override;
  void Load(const nlohmann::json& j, engine::LoadContext& ctx) override;

 private:
  std::vector<engine::Node*> answers_;
  bool built_ = false;
};

// Starts the quiz found below it as soon as its screen opens: the quiz's own screen, used to
// try it outside a play.
class RPSQuizStarter : public engine::Behaviour {
 public:
  int firstQuestionID = 1;
  int questionNumber = RPSController::kMaxHands;
  void Start() override;
  void Load(const nlohmann::json& j, engine::LoadContext& ctx) override;
};

}  // namespace Zekora::Controllers
