#pragma once
// Find the winner: each player holds a face-down stack of numbered cards. Every press of Next
// turns the top card of every stack and slides it to the middle; once all are played, a
// question about the deal is asked and the player picks one of the choices.
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "client/core/models/MiniGames.h"
#include "client/minigames/MiniGameController.h"

namespace engine {
class Node;
}

namespace Zekora::Controllers {

class FindWinnerController : public MultiQuestions {
 public:
  std::string prfCard = "MiniGames/Parts/WinnerCard";
  std::string sprFront = "MiniGames/Content/FindWinner/front";
  std::string prfChoice = "MiniGames/Parts/WinnerChoice";
  engine::Node* btnNext = nullptr;
  engine::Node* objQuestionSection = nullptr;
  engine::Node* txtQuestionText = nullptr;
  engine::Node* objChoices = nullptr;
  engine::Node* objPlayerNames = nullptr;
  engine::Node* objPlayerCards = nullptr;
  engine::Node* objNames = nullptr;  // one name plate per seat, each holding its name text
  engine::Node* objCardsPositions = nullptr;
  std::vector<float> playerRotations;
  float stackStep = 5;  // how far each card of a stack sits above the one below
  std::vector<engine::Node*> deletableObjects;
  std::vector<engine::Node*> centerCards;
  std::optional<Models::FindWinnerModel> question;
  int numberOfCard = 0;
  int numberOfPlayers = 0;
  std::mt19937 _random{std::random_device{}()};

  void OnGameStart() override {}
  void FinishMiniGame() override {}
  void RenderQuestion() override;
  // Turns the next round, or shows the choices once every round is in the middle.
  void ShowNextCard();
  void ShowChoices();
  void VerifyAnswer(int clickedButton);
  // The button the Next press goes to (the parent of btnNext).
  engine::Node* NextButton() const;
  // The number a card shows, or an empty text while it is face down.
  static std::string CardNumber(engine::Node* card);

  void Bind(engine::Binder& b) override;
  void Awake() override;
  void Load(const nlohmann::json& j, engine::LoadContext& ctx) override;

 private:
  engine::Sequence AnimateCenterCard(uint64_t card, engine::Vec2 targetPos, int playerIndex);
  void SetNextPressable(bool pressable);
};

}  // namespace Zekora::Controllers
