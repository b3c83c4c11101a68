#pragma once
// The calculation games: a chain of operations kept in mind, two phrases to compare, and
// exact change paid from a spread of notes. Each is one answer per question.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "client/core/models/MiniGames.h"
#include "client/minigames/MiniGameController.h"

namespace engine {
class Node;
}

namespace Zekora::Controllers {

// Arithmetic on a right-to-left screen: a text of digits and signs alone starts its line
// right to left, so "12 + 7" would come out as "7 + 12". A left-to-right mark in front
// keeps the phrase in the order it is read.
std::string LeftToRight(const std::string& phrase);

// Step through the operations one press of Next at a time, then pick the result.
class SequentialCalculationsController : public MultiQuestions {
 public:
  engine::Node* objOPTextInstance = nullptr;        // the operation on screen, with its pop animation
  engine::Node* objNextButtonInstance = nullptr;    // Next
  engine::Node* objChoicesPanelInstance = nullptr;  // fixed choice buttons, text in child 1
  int opNumber = 1;                                 // 1-based operation on screen
  std::optional<Models::SequentialCalculationsDetails> question;

  void OnGameStart() override {}
  void FinishMiniGame() override {}
  void RenderQuestion() override;
  void NextButtonOnClick();
  void VerifyAnswer(int choice, engine::Node* btn);
  // The text the operation line shows now.
  std::string OperationText() const;
  engine::Node* ChoiceButton(int i) const;

  void Bind(engine::Binder& b) override;

 private:
  void ShowOP();
  engine::Sequence ShowLater(float delay);
  void ShowChoices();
  void SetOperation(const std::string& text);
};

// Two phrases and the three signs between them.
class ComparisonController : public MultiQuestions {
 public:
  // The signs of buttons 0, 1 and 2.
  static constexpr std::array<char, 3> kSigns = {'>', '=', '<'};
  // The button that holds `sign`; any other character is taken as button 0.
  static int ButtonOf(char sign);

  engine::Node* objMatrixPanelInstance = nullptr;  // the three sign buttons
  engine::Node* objFirstPhraseTextInstance = nullptr;
  engine::Node* objSecondPhraseTextInstance = nullptr;
  std::optional<Models::ComparisonModel> question;

  void OnGameStart() override {}
  void FinishMiniGame() override {}
  void RenderQuestion() override;
  void VerifyAnswer(char sign, int btnIndex);

  void Bind(engine::Binder& b) override;
};

// Tap notes from the spread until they add up to the bill exactly.
class ChangeMoneyController : public MultiQuestions {
 public:
  engine::Node* spread = nullptr;          // where the notes lie (the controller's first child)
  engine::Node* resid = nullptr;           // the bill; child 0 shows the amount
  engine::Node* selectedMonies = nullptr;  // the row of chosen notes: empty slots
  engine::Node* sum = nullptr;             // shows an overshoot
  engine::Node* flyLayer = nullptr;        // chosen notes fly above everything
  std::vector<engine::Color> moneyColors;
  std::string money = "MiniGames/Parts/MoneyPiece";
  std::optional<Models::ChangeMoneyModel> question;
  int totalMoneysSelected = 0;
  int numberOfMoneysSelected = 0;
  std::vector<engine::Node*> deletableObjs;

  // The colour of a note of `value`: its place among `units` picks it; none when missing.
  static std::optional<engine::Color> ColourOf(int value, const std::vector<int>& units,
                                               const std::vector<engine::Color>& colours);

  void OnGameStart() override {}
  void FinishMiniGame() override {}
  void RenderQuestion() override;
  void VerifyAnswer(engine::Node* clickedMoney, int coin);
  // The notes of the spread, in the order of the question.
  const std::vector<engine::Node*>& Pieces() const { return pieces_; }
  std::string SumText() const;

  void Bind(engine::Binder& b) override;
  void Load(const nlohmann::json& j, engine::LoadContext& ctx) override;

 private:
  void SetMoneyProperties(engine::Node* piece, int coin, bool isEffect);
  engine::Node* AddSlot();
  std::vector<engine::Node*> pieces_;
};

}  // namespace Zekora::Controllers
