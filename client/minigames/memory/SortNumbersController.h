#pragma once
// Number order: numbers appear in some of sixteen fixed slots. Once they are hidden (the
// ready button, or simply the first tap), the player taps the slots from the smallest number
// up; every tap must be right, and the first wrong one ends the question.
#include <optional>
#include <string>
#include <vector>

#include "client/core/models/MiniGames.h"
#include "client/minigames/MiniGameController.h"

namespace engine {
class Node;
}

namespace Zekora::Controllers {

class SortNumbersController : public MultiQuestions {
 public:
  static constexpr int kSlots = 16;

  engine::Node* objCardsPanelInstance = nullptr;
  engine::Node* objReadyButtonInstance = nullptr;
  int clickNumber = 0;
  bool canRotate = false;
  bool resetButtons = false;
  std::optional<Models::SortNumberModel> question;

  void OnGameStart() override {}
  void FinishMiniGame() override {}
  void RenderQuestion() override;
  void StartAnswering();
  void onCardsClick(int b);
  engine::Node* Slot(int b) const;
  // The number slot `b` shows now, or an empty text.
  std::string SlotText(int b) const;

  void Bind(engine::Binder& b) override;
  void Awake() override;

 private:
  void ShowCard(int index, const std::string& strNums);
  engine::Sequence Reveal(int index, std::string strNums);
  void SetNumber(int b, const std::string& text);
  std::string NumberAt(int b) const;
};

}  // namespace Zekora::Controllers
