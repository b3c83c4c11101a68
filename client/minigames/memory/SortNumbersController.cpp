/*
 * Shows numbers in a panel of slots, hides them and checks that the player taps the slots in the
 * order listed by the question. RenderQuestion fills the slots, StartAnswering clears them, and
 * onCardsClick compares each tap with positions[clickNumber]. Correct taps before the last just
 * reveal their number; the last correct tap or a first mistake submits the answer. Slots count
 * from 0 here while positions count from 1, hence the shifts by one.
 */
#include "client/minigames/memory/SortNumbersController.h"

#include <nlohmann/json.hpp>

#include "client/core/serial/Json.h"
#include "client/minigames/MiniGameHintController.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/ui/animator.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"

namespace Zekora::Controllers {

void SortNumbersController::Bind(engine::Binder& b) {
  b("objCardsPanelInstance", objCardsPanelInstance);
  b("objReadyButtonInstance", objReadyButtonInstance);
}

void SortNumbersController::Awake() {
  if (auto* button = objReadyButtonInstance->GetComponent<engine::Button>())
    button->SetListener([this] { StartAnswering(); });
}

engine::Node* SortNumbersController::Slot(int b) const {
  // An index outside the panel gives null, and the callers rely on that: onCardsClick asks for
  // slot -1 when no tap is expected.
  return b >= 0 && b < kSlots ? objCardsPanelInstance->Child(static_cast<size_t>(b)) : nullptr;
}

std::string SortNumbersController::SlotText(int b) const {
  engine::Node* slot = Slot(b);
  engine::Node* label = slot != nullptr ? slot->Child(1) : nullptr;
  auto* t = label != nullptr ? label->GetComponent<engine::Text>() : nullptr;
  return t != nullptr ? t->text() : std::string();
}

void SortNumbersController::SetNumber(int b, const std::string& text) {
  engine::Node* slot = Slot(b);
  engine::Node* label = slot != nullptr ? slot->Child(1) : nullptr;
  if (auto* t = label != nullptr ? label->GetComponent<engine::Text>() : nullptr) t->SetText(text);
}

std::string SortNumbersController::NumberAt(int b) const {
  if (!question) return {};
  // With positions {5, 2} and numbers {3, 8}, slot 4 gives "3", slot 1 gives "8" and the others
  // give an empty text. If a position is listed twice, the first entry wins.
  for (size_t i = 0; i < question->positions.size() && i < question->numbers.size(); ++i)
    if (question->positions[i] == b + 1) return std::to_string(question->numbers[i]);
  return {};
}

void SortNumbersController::RenderQuestion() {
  question.reset();
  if (currentQuestionNumber >= static_cast<int>(questions.size())) return;
  Models::SortNumberModel model;
  std::string error;
  if (!Serial::Decode(questions[static_cast<size_t>(currentQuestionNumber)].data, model, error)) {
    engine::LogError("number order question " + std::to_string(currentQuestionNumber) +
                     " unreadable: " + error);
    return;
  }
  question = model;
  if (hintController != nullptr) hintController->ShowHint(0);
  // Tells a Reveal still waiting from the previous question to leave the fresh slots alone.
  resetButtons = true;
  // Listeners are set again for every question because onCardsClick removes or replaces them.
  for (int b = 0; b < kSlots; ++b) {
    if (engine::Node* slot = Slot(b))
      if (auto* button = slot->GetComponent<engine::Button>())
        button->SetListener([this, b] { onCardsClick(b); });
    SetNumber(b, "");
  }
  for (size_t i = 0; i < model.numbers.size() && i < model.positions.size(); ++i)
    SetNumber(model.positions[i] - 1, std::to_string(model.numbers[i]));
  clickNumber = 0;
  objReadyButtonInstance->SetActive(true);
}

void SortNumbersController::StartAnswering() {
  for (int b = 0; b < kSlots; ++b) SetNumber(b, "");
  objReadyButtonInstance->SetActive(false);
  if (hintController != nullptr) hintController->ShowHint(1);
}

void SortNumbersController::onCardsClick(int b) {
  if (!question || !isEnabled) return;
  // Tapping a slot while the numbers are still visible hides them and also counts as the first
  // answer.
  if (objReadyButtonInstance->activeSelf()) StartAnswering();
  engine::Node* tapped = Slot(b);
  if (tapped == nullptr) return;
  // A slot answers once per question, so a repeated tap cannot count as a mistake.
  if (auto* button = tapped->GetComponent<engine::Button>()) button->RemoveAllListeners();
  canRotate = true;
  const int count = static_cast<int>(question->positions.size());
  // Once the list is used up, 0 stands for no slot, since b + 1 is at least 1.
  const int expected = clickNumber < count ? question->positions[static_cast<size_t>(clickNumber)] : 0;
  // Raised before the test below, so clickNumber < count means that numbers remain. With positions
  // {5, 2}, tapping slot 4 makes it 1 and play goes on; tapping slot 1 makes it 2 and the answer
  // is submitted.
  clickNumber += 1;
  const bool rightTap = b + 1 == expected;
  if (rightTap && clickNumber < count) {
    ShowCard(b, NumberAt(b));
    return;
  }
  engine::Node* expectedSlot = Slot(expected - 1);
  std::vector<engine::Node*> trueObjs, falseObjs{tapped};
  if (expectedSlot != nullptr) trueObjs.push_back(expectedSlot);
  if (!rightTap) {
    // Shows where the player should have tapped, and takes no more taps in this question.
    if (expectedSlot != nullptr) ShowCard(expected - 1, NumberAt(expected - 1));
    for (int s = 0; s < kSlots; ++s)
      if (engine::Node* slot = Slot(s))
        if (auto* button = slot->GetComponent<engine::Button>()) button->SetListener([] {});
  }
  SubmitQuestionAnswer(rightTap, trueObjs, falseObjs, tapped->WorldPosition(), {}, 1.0f);
  // A wrongly tapped slot shows its number too, if it has one; an empty slot does not flip.
  const std::string number = NumberAt(b);
  if (!number.empty()) ShowCard(b, number);
}

void SortNumbersController::ShowCard(int index, const std::string& strNums) {
  if (!canRotate) return;
  // Lets the Reveal started below write its number, unless a new question raises the flag again
  // first.
  resetButtons = false;
  if (engine::Node* slot = Slot(index))
    if (auto* animator = slot->GetComponent<engine::Animator>()) animator->Play("flip");
  Run(Reveal(index, strNums), "reveal slot");
}

// The text is taken by value because the coroutine outlives the caller's string.
engine::Sequence SortNumbersController::Reveal(int index, std::string strNums) {
  co_await engine::Wait(0.25);
  // A new question drawn meanwhile keeps its slots clear.
  if (!resetButtons) SetNumber(index, strNums);
}

}  // namespace Zekora::Controllers
