/*
 * Plays a quiz in which the player answers a shown hand with one of three, where the background
 * colour decides whether the winning or the losing hand is right. GoToGame builds the hands once,
 * resets the score and, in single player mode, requests the questions. When they arrive,
 * GoNextQuestion shows the one at currentQuestionNumber; each press of an answer button runs
 * VerifyAnswer, which scores it, moves the number on and shows the next. RPSQuizStarter sets this
 * off from values in its template.
 */
#include "client/minigames/rps/RPSController.h"

#include <nlohmann/json.hpp>

#include "client/core/WebServiceController.h"
#include "client/minigames/MiniGameRunner.h"
#include "client/shell/MessageController.h"
#include "client/shell/ShellUi.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/tween/tween.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"

namespace Zekora::Controllers {

// Blue asks for the hand that wins, otherwise the one that loses. For hand 2, blue gives (2 + 1) %
// 3 = 0 and red (2 + 2) % 3 = 1. Adding 2 steps one back round the circle without a negative
// remainder. A hand outside the range has no answer.
std::optional<int> RPSController::RightAnswer(int handType, bool blue) {
  if (handType < Rock || handType > Scissors) return std::nullopt;
  // Each hand is beaten by the next one round the circle rock, paper, scissors.
  return blue ? (handType + 1) % 3 : (handType + 2) % 3;
}

void RPSController::Bind(engine::Binder& b) {
  if (Ui::HasPart(node(), "container")) b("container", container);
  if (Ui::HasPart(node(), "mainContainer")) b("mainContainer", mainContainer);
  // The hands need a parent to be made under, so a template without a container part uses this
  // node.
  if (container == nullptr) container = node();
}

void RPSController::Load(const nlohmann::json& j, engine::LoadContext& ctx) {
  question_hand_background = ctx.String(j, "question_hand_background", question_hand_background);
  question_hand = ctx.String(j, "question_hand", question_hand);
  answer_hand_1 = ctx.String(j, "answer_hand_1", answer_hand_1);
  answer_hand_2 = ctx.String(j, "answer_hand_2", answer_hand_2);
  answer_hand_3 = ctx.String(j, "answer_hand_3", answer_hand_3);
}

// Gives null before GoToGame has built the buttons, for a hand out of range and for a button whose
// template could not be made.
engine::Node* RPSController::AnswerButton(int hand) const {
  return hand >= 0 && hand < static_cast<int>(answers_.size()) ? answers_[static_cast<size_t>(hand)]
                                                               : nullptr;
}

void RPSController::GoToGame(bool isSinglePlayerMode, int firstQuestionID, int setId, int questionNumber,
                             bool /*isTryingAgain*/) {
  // Later calls keep the nodes and listeners from the first one; building again would stack a
  // second set of hands in the container.
  if (!built_) {
    built_ = true;
    if (gameController != nullptr) gameComponent = gameController->GetComponent<MiniGameRunner>();
    question_hand_background_object = world()->Instantiate(question_hand_background, container);
    question_hand_object = world()->Instantiate(question_hand, container);
    const std::string* templates[] = {&answer_hand_1, &answer_hand_2, &answer_hand_3};
    for (int hand = 0; hand < 3; ++hand) {
      engine::Node* button = world()->Instantiate(*templates[hand], container);
      // Stored even when null, so that the position in answers_ stays equal to the hand number.
      answers_.push_back(button);
      if (button == nullptr) continue;
      if (auto* b = button->GetComponent<engine::Button>())
        b->SetListener([this, hand] { VerifyAnswer(hand); });
    }
  }
  setID = setId;
  currentQuestionNumber = 0;
  rightAnswers = wrongAnswers = 0;
  // Without single player mode the counters are reset but no questions are requested here.
  if (isSinglePlayerMode) GetQuestions(firstQuestionID, questionNumber);
}

// Returns before the questions are there; the rest happens in the callbacks. On failure the
// message gets a retry that repeats the call with the same two numbers, captured by value.
void RPSController::GetQuestions(int firstQuestionID, int questionNumber) {
  lastRequest = "/api/mg/rps/?limit=" + std::to_string(questionNumber) +
                "&first_question_id=" + std::to_string(firstQuestionID);
  WebServiceController<std::vector<Models::RPSDetails>> request;
  request.Request(
      node(), lastRequest, "GET", true,
      [this](long long, std::vector<Models::RPSDetails> list) {
        RPS_Details = std::move(list);
        // The count comes from the list received, which may be shorter than questionNumber, and
        // the runner hears it before the first hand is shown.
        totalQuestionNumber = static_cast<int>(RPS_Details.size());
        if (gameComponent != nullptr) gameComponent->OnQuestionLoaded(totalQuestionNumber);
        GoNextQuestion();
      },
      [this, firstQuestionID, questionNumber](long long, std::string error, std::optional<Models::IQModel>) {
        engine::LogError("Retrofit Error On GetRPSQuestions:" + error);
        MessageController::ShowCheckInternetConnection(
            mainContainer,
            [this, firstQuestionID, questionNumber] { GetQuestions(firstQuestionID, questionNumber); });
      });
}

// Shows the current question without moving on; VerifyAnswer advances the number first. With no
// question to show it leaves everything as it is.
void RPSController::GoNextQuestion() {
  if (!QuestionShown()) return;
  // VerifyAnswer hides the hand after the last question, so a new round has to bring it back.
  if (question_hand_object != nullptr) question_hand_object->SetActive(true);
  const Models::RPSDetails& q = RPS_Details[static_cast<size_t>(currentQuestionNumber)];
  // The same colour flag goes to RightAnswer as blue, so the background and the rule it stands for
  // must be changed together.
  if (question_hand_background_object != nullptr)
    if (auto* image = question_hand_background_object->GetComponent<engine::Image>())
      image->SetSprite(q.getColor() ? blue_hand_background : red_hand_background);
  if (question_hand_object != nullptr) {
    if (auto* image = question_hand_object->GetComponent<engine::Image>())
      image->SetSprite(q.getHandType() == Scissors ? questions_scissors
                       : q.getHandType() == Paper  ? questions_paper
                                                   : questions_rock);
    // Each new hand pops in.
    question_hand_object->rect.scale = {0.6f, 0.6f};
    world()->tweens().Scale(question_hand_object, {1, 1}, 0.25f).SetEase(engine::Ease::OutBack);
  }
}

void RPSController::VerifyAnswer(int answerHandType) {
  bool isTrue = false;
  if (QuestionShown()) {
    const Models::RPSDetails& q = RPS_Details[static_cast<size_t>(currentQuestionNumber)];
    // An empty result from RightAnswer equals no hand, so the answer then counts as wrong.
    isTrue = RightAnswer(q.getHandType(), q.getColor()) == answerHandType;
  }
  (isTrue ? rightAnswers : wrongAnswers) += 1;
  if (gameComponent != nullptr) gameComponent->CountAnswer(isTrue);
  // Moves on only after the answer is judged, since the number picks the question being judged;
  // QuestionShown below then tests the next one.
  currentQuestionNumber += 1;
  if (QuestionShown()) {
    GoNextQuestion();
  } else if (question_hand_object != nullptr) {
    // Nothing left to answer: the last hand goes, so no one answers a hand that is not asked.
    question_hand_object->SetActive(false);
  }
}

void RPSQuizStarter::Load(const nlohmann::json& j, engine::LoadContext& ctx) {
  firstQuestionID = ctx.Int(j, "firstQuestionID", firstQuestionID);
  questionNumber = ctx.Int(j, "questionNumber", questionNumber);
}

// Takes the first quiz found on this node or below it and starts it in single player mode with set
// 0; with no quiz there, nothing happens.
void RPSQuizStarter::Start() {
  if (auto* quiz = node()->GetComponentInChildren<RPSController>())
    quiz->GoToGame(true, firstQuestionID, 0, questionNumber, false);
}

}  // namespace Zekora::Controllers
