/*
 * Runs three calculation games on the one-answer-per-question flow. In each, RenderQuestion
 * decodes the current question into the question member and wires the buttons, and VerifyAnswer
 * judges a tap and hands the outcome to SubmitQuestionAnswer. An unreadable question leaves that
 * member empty, which turns the later calls into no-ops. Chain sums add a stage before the answer,
 * stepping through operations with Next, while exact change adds up several taps and submits only
 * once the bill is reached or passed.
 */
#include "client/minigames/calculation/CalculationControllers.h"

#include <nlohmann/json.hpp>

#include "client/core/helpers/Helper.h"
#include "client/core/serial/Json.h"
#include "client/minigames/MiniGameHintController.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/tween/tween.h"
#include "engine/ui/animator.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/text.h"

namespace Zekora::Controllers {

using engine::Vec2;

std::string LeftToRight(const std::string& phrase) {
  // The mark is invisible but still a character, three bytes in UTF-8, so the result does not
  // compare equal to the bare phrase.
  return "\u200E" + phrase;
}

namespace {

// An index out of range gives no model silently, while data that fails to decode is logged with
// the game's name and the index. Callers treat both alike: no model, no question.
template <class Model>
std::optional<Model> ParseCurrent(const std::vector<Models::QuestionModel>& questions, int index,
                                  const char* what) {
  if (index < 0 || index >= static_cast<int>(questions.size())) return std::nullopt;
  Model model;
  std::string error;
  if (!Serial::Decode(questions[static_cast<size_t>(index)].data, model, error)) {
    engine::LogError(std::string(what) + " question " + std::to_string(index) + " unreadable: " + error);
    return std::nullopt;
  }
  return model;
}

// Accepts null so that callers can pass a part that was not bound or a child that was not found.
engine::Text* TextIn(engine::Node* n) {
  return n != nullptr ? n->GetComponentInChildren<engine::Text>() : nullptr;
}

void SetTextOf(engine::Node* n, const std::string& text) {
  if (auto* t = TextIn(n)) t->SetText(text);
}

}  // namespace

// ---- chain sums ----

void SequentialCalculationsController::Bind(engine::Binder& b) {
  b("objOPTextInstance", objOPTextInstance);
  b("objNextButtonInstance", objNextButtonInstance);
  b("objChoicesPanelInstance", objChoicesPanelInstance);
}

engine::Node* SequentialCalculationsController::ChoiceButton(int i) const {
  // The sign is tested before the cast, since -1 as size_t would be a huge index.
  return i >= 0 && objChoicesPanelInstance != nullptr ? objChoicesPanelInstance->Child(static_cast<size_t>(i))
                                                      : nullptr;
}

std::string SequentialCalculationsController::OperationText() const {
  auto* t = TextIn(objOPTextInstance);
  return t != nullptr ? t->text() : std::string();
}

void SequentialCalculationsController::SetOperation(const std::string& text) {
  SetTextOf(objOPTextInstance, LeftToRight(text));
}

void SequentialCalculationsController::RenderQuestion() {
  question =
      ParseCurrent<Models::SequentialCalculationsDetails>(questions, currentQuestionNumber, "chain sums");
  if (!question) return;
  // Each question starts in the operations stage, with the choices hidden until Next has gone past
  // the last operand.
  opNumber = 1;
  objOPTextInstance->SetActive(true);
  objNextButtonInstance->SetActive(true);
  objChoicesPanelInstance->SetActive(false);
  if (auto* next = objNextButtonInstance->GetComponent<engine::Button>())
    next->SetListener([this] { NextButtonOnClick(); });
  ShowOP();
}

void SequentialCalculationsController::ShowOP() {
  if (hintController != nullptr) hintController->ShowHint(0);
  if (!question) return;
  // The first operation appears at once. Colour, alpha and scale are set back first, so nothing
  // left over from the question before shows on it.
  if (opNumber == 1) {
    if (auto* t = TextIn(objOPTextInstance)) t->SetColor(engine::Color::White());
    if (auto* group = objOPTextInstance->GetComponent<engine::CanvasGroup>()) group->alpha = 1;
    objOPTextInstance->rect.scale = {1, 1};
    SetOperation(question->operands.empty() ? std::string() : question->operands[0]);
    return;
  }
  // Later operations start the animation now and swap the text a quarter of a second into it.
  if (auto* animator = objOPTextInstance->GetComponent<engine::Animator>()) animator->Play("change");
  Run(ShowLater(0.25f), "next operation");
}

engine::Sequence SequentialCalculationsController::ShowLater(float delay) {
  co_await engine::Wait(delay);
  if (!question) co_return;
  // opNumber is read after the wait, not passed in. If Next is pressed twice quickly, going from 1
  // to 3, both waiting sequences write operands[2] and an older operation cannot overwrite a newer
  // one.
  size_t i = static_cast<size_t>(opNumber - 1);
  if (i < question->operands.size()) SetOperation(question->operands[i]);
}

void SequentialCalculationsController::NextButtonOnClick() {
  if (!question) return;
  // With three operands the first two presses move opNumber to 2 and 3, and the third opens the
  // choices. With an empty list the first press opens them.
  if (opNumber < static_cast<int>(question->operands.size())) {
    opNumber += 1;
    ShowOP();
  } else {
    opNumber = 1;
    ShowChoices();
  }
}

void SequentialCalculationsController::ShowChoices() {
  objOPTextInstance->SetActive(false);
  objNextButtonInstance->SetActive(false);
  objChoicesPanelInstance->SetActive(true);
  for (size_t i = 0; i < objChoicesPanelInstance->childCount(); ++i) {
    engine::Node* btn = objChoicesPanelInstance->Child(i);
    // The panel has a fixed number of buttons: with four buttons and three answers the last one is
    // hidden and left without a listener.
    const bool used = i < question->answers.size();
    btn->SetActive(used);
    auto* button = btn->GetComponent<engine::Button>();
    if (button == nullptr) continue;
    // The buttons outlive a question, so the listener of the previous one has to go, or a tap
    // would verify twice.
    button->RemoveAllListeners();
    if (!used) continue;
    const int choice = static_cast<int>(i);
    button->AddListener([this, choice, btn] { VerifyAnswer(choice, btn); });
    SetTextOf(btn->Child(1), LeftToRight(question->answers[i]));
  }
  if (question->answers.size() > objChoicesPanelInstance->childCount())
    engine::LogError("chain sums: more answers than choice buttons");
  if (hintController != nullptr) hintController->ShowHint(1);
}

void SequentialCalculationsController::VerifyAnswer(int choice, engine::Node* btn) {
  if (!isEnabled || !question || btn == nullptr) return;
  const bool right = choice == question->trueAnswer;
  std::vector<engine::Node*> trueObjs, falseObjs;
  // Only a wrong tap names buttons to mark: the tapped one as false and the correct one as true,
  // if the panel has it. After a right tap both lists stay empty.
  if (!right) {
    falseObjs.push_back(btn);
    if (engine::Node* r = ChoiceButton(question->trueAnswer)) trueObjs.push_back(r);
  }
  SubmitQuestionAnswer(right, trueObjs, falseObjs, btn->WorldPosition(), {}, 1.0f);
}

// ---- comparison ----

int ComparisonController::ButtonOf(char sign) {
  for (size_t k = 0; k < kSigns.size(); ++k)
    if (kSigns[k] == sign) return static_cast<int>(k);
  return 0;
}

void ComparisonController::Bind(engine::Binder& b) {
  b("objMatrixPanelInstance", objMatrixPanelInstance);
  b("objFirstPhraseTextInstance", objFirstPhraseTextInstance);
  b("objSecondPhraseTextInstance", objSecondPhraseTextInstance);
}

void ComparisonController::RenderQuestion() {
  question = ParseCurrent<Models::ComparisonModel>(questions, currentQuestionNumber, "comparison");
  if (!question) return;
  SetTextOf(objFirstPhraseTextInstance, LeftToRight(question->firstPhrase));
  SetTextOf(objSecondPhraseTextInstance, LeftToRight(question->secondPhrase));
  // Buttons are matched to signs by child order, so the panel's children must stand in the order
  // of kSigns.
  for (size_t k = 0; k < kSigns.size(); ++k) {
    engine::Node* btn = objMatrixPanelInstance->Child(k);
    if (btn == nullptr) break;
    // A lone sign in a right-to-left line is drawn mirrored: '>' would show as '<'.
    SetTextOf(btn, LeftToRight(std::string(1, kSigns[k])));
    if (auto* button = btn->GetComponent<engine::Button>()) {
      button->RemoveAllListeners();
      const char sign = kSigns[k];
      const int index = static_cast<int>(k);
      button->AddListener([this, sign, index] { VerifyAnswer(sign, index); });
    }
  }
}

void ComparisonController::VerifyAnswer(char sign, int btnIndex) {
  if (!isEnabled || !question) return;
  engine::Node* tapped = objMatrixPanelInstance->Child(static_cast<size_t>(btnIndex));
  engine::Node* holder = objMatrixPanelInstance->Child(static_cast<size_t>(ButtonOf(question->sign)));
  if (tapped == nullptr) return;
  // The lists are filled without regard to the outcome, which travels in the first argument. When
  // the answer is right, both hold the same button.
  std::vector<engine::Node*> trueObjs, falseObjs{tapped};
  if (holder != nullptr) trueObjs.push_back(holder);
  SubmitQuestionAnswer(sign == question->sign, trueObjs, falseObjs, tapped->WorldPosition(), {}, 1.0f);
}

// ---- exact change ----

std::optional<engine::Color> ChangeMoneyController::ColourOf(int value, const std::vector<int>& units,
                                                             const std::vector<engine::Color>& colours) {
  // Besides having nothing to pick from, an empty list would make the modulo below divide by zero.
  if (colours.empty()) return std::nullopt;
  // Colours repeat when there are fewer of them than units: with three colours, the unit at index
  // 3 takes colour 0 and the one at index 4 takes colour 1.
  for (size_t k = 0; k < units.size(); ++k)
    if (units[k] == value) return colours[k % colours.size()];
  return std::nullopt;
}

void ChangeMoneyController::Bind(engine::Binder& b) {
  b("spread", spread);
  b("resid", resid);
  b("selectedMonies", selectedMonies);
  b("sum", sum);
  b("flyLayer", flyLayer);
}

void ChangeMoneyController::Load(const nlohmann::json& j, engine::LoadContext& ctx) {
  MultiQuestions::Load(j, ctx);
  money = ctx.String(j, "money", money);
  auto it = j.find("moneyColors");
  if (it == j.end()) return;
  if (!it->is_array()) ctx.FailAt("moneyColors", "expected a list of colours");
  for (const auto& c : *it) {
    engine::Color colour;
    if (!engine::ParseColor(c, colour)) ctx.FailAt("moneyColors", "not a colour");
    moneyColors.push_back(colour);
  }
}

std::string ChangeMoneyController::SumText() const {
  auto* t = TextIn(sum);
  return t != nullptr ? t->text() : std::string();
}

// A slot is made from the same template as a note, but cannot be pressed and gets no amount. It
// marks a place in the row for a chosen note to fly to.
engine::Node* ChangeMoneyController::AddSlot() {
  engine::Node* slot = world()->Instantiate(money, selectedMonies);
  if (slot == nullptr) return nullptr;
  slot->SetName("slot");
  slot->SetActive(true);
  if (auto* button = slot->GetComponent<engine::Button>()) button->interactable = false;
  deletableObjs.push_back(slot);
  // Laid out at once, because VerifyAnswer reads a slot's world position in the same call.
  if (auto* layout = selectedMonies->GetComponent<engine::GridLayoutGroup>()) layout->ForceRebuild();
  return slot;
}

void ChangeMoneyController::RenderQuestion() {
  // Only the lists are emptied here; the nodes of an answered question were passed on to
  // SubmitQuestionAnswer for removal.
  deletableObjs.clear();
  pieces_.clear();
  pauseOnTrueAnswer = true;  // a right payment stays on screen a moment
  totalMoneysSelected = numberOfMoneysSelected = 0;
  question = ParseCurrent<Models::ChangeMoneyModel>(questions, currentQuestionNumber, "exact change");
  SetTextOf(sum, "");
  if (!question) return;
  // One slot waits before the first tap and each tap adds another, so the row stays one slot ahead
  // of the chosen notes.
  AddSlot();
  SetTextOf(resid != nullptr ? resid->Child(0) : nullptr, Helpers::Helper::SeparatNumber(question->Cash));
  for (size_t i = 0; i < question->Coins.size(); ++i) {
    engine::Node* piece = world()->Instantiate(money, spread);
    if (piece == nullptr) return;
    piece->SetName("money_" + std::to_string(i + 1));
    // Both ends are included: a whole number of degrees from -20 to 20.
    piece->rect.rotation = static_cast<float>(std::uniform_int_distribution<int>(-20, 20)(random));
    SetMoneyProperties(piece, question->Coins[i], false);
    pieces_.push_back(piece);
  }
  if (auto* layout = spread->GetComponent<engine::GridLayoutGroup>()) layout->ForceRebuild();
}

// With isEffect false the piece is a note of the spread, which fades in and answers taps. With
// true it is the flying copy, which gets only its amount and colour here; the caller sets its
// alpha and disables its button.
void ChangeMoneyController::SetMoneyProperties(engine::Node* piece, int coin, bool isEffect) {
  deletableObjs.push_back(piece);
  piece->SetActive(true);
  if (!isEffect) {
    float delay = std::uniform_real_distribution<float>(0.f, 0.5f)(random);
    // Rounding can make a float distribution return its upper bound, which is meant to be
    // excluded.
    if (delay >= 0.5f) delay = 0;
    world()->tweens().Fade(piece, 1, 0.5f).SetDelay(delay);
    if (auto* button = piece->GetComponent<engine::Button>())
      button->SetListener([this, piece, coin] { VerifyAnswer(piece, coin); });
  }
  SetTextOf(piece->Child(0), Helpers::Helper::SeparatNumber(coin));
  if (auto colour = ColourOf(coin, question->coinUnits, moneyColors))
    if (auto* image = piece->GetComponent<engine::Image>()) image->color = *colour;
}

void ChangeMoneyController::VerifyAnswer(engine::Node* clickedMoney, int coin) {
  if (!isEnabled || !question || clickedMoney == nullptr) return;
  auto* tappedButton = clickedMoney->GetComponent<engine::Button>();
  // The flag is cleared at the end of the first tap, so one note can never be added to the total
  // twice.
  if (tappedButton != nullptr && !tappedButton->interactable) return;  // already in the row
  totalMoneysSelected += coin;
  numberOfMoneysSelected += 1;
  // The next slot is added before the target is measured, since a new cell can shift the others.
  AddSlot();

  // The n-th note goes to child n - 1: the first tap makes the count 1 and uses slot 0, while slot
  // 1 has just been added. This holds only if the row contains nothing but this question's slots.
  engine::Node* slot = selectedMonies->Child(static_cast<size_t>(numberOfMoneysSelected - 1));
  engine::Node* copy = world()->Instantiate(money, flyLayer != nullptr ? flyLayer : node());
  if (copy != nullptr) {
    copy->SetName("chosen");
    SetMoneyProperties(copy, coin, true);
    if (auto* group = copy->GetComponent<engine::CanvasGroup>()) group->alpha = 1;
    if (auto* button = copy->GetComponent<engine::Button>()) button->interactable = false;
    copy->rect.rotation = clickedMoney->rect.rotation;
    Vec2 from = clickedMoney->WorldPosition();
    Vec2 to = slot != nullptr ? slot->WorldPosition() : from;
    copy->SetWorldPosition(from);
    auto& tw = world()->tweens();
    // Start and end are captured by value, so the flight does not depend on the tapped note or the
    // slot. At k = 0.5 the copy is halfway between them.
    tw.Value(copy, 0, 1, 0.5f, [copy, from, to](float k) {
        copy->SetWorldPosition({from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k});
      }).SetEase(engine::Ease::OutCubic);
    tw.Rotate(copy, 0, 0.5f).SetEase(engine::Ease::OutCubic);
  }
  if (auto* group = clickedMoney->GetComponent<engine::CanvasGroup>()) {
    // The note may still be fading in; without the cancel that tween would bring it back after
    // alpha is set to 0.
    world()->tweens().Cancel(clickedMoney);
    group->alpha = 0;
  }
  if (tappedButton != nullptr) tappedButton->interactable = false;

  // For a bill of 50, notes of 20 and 20 make 40 and the game waits. A further 10 makes 50 and is
  // right; a further 20 makes 60, which is shown as the overshoot and is wrong.
  if (totalMoneysSelected < question->Cash) return;
  if (totalMoneysSelected > question->Cash)
    SetTextOf(sum, LeftToRight("= " + Helpers::Helper::SeparatNumber(totalMoneysSelected)));
  SubmitQuestionAnswer(totalMoneysSelected == question->Cash, {}, {}, clickedMoney->WorldPosition(),
                       deletableObjs, 0.7f);
  totalMoneysSelected = numberOfMoneysSelected = 0;
}

}  // namespace Zekora::Controllers
