/*
 * Deals the players' cards round by round, then asks a question about them. RenderQuestion builds
 * a face-down stack per seat and deals the first round itself; after that each press of Next runs
 * ShowNextCard, which sweeps the old centre cards away and turns the next ones. When numberOfCard
 * falls below zero, ShowNextCard calls ShowChoices, and a tapped choice ends in VerifyAnswer.
 * Cards and choices are found again by the index in their node names, so those names must stay in
 * step with the lookups.
 */
#include "client/minigames/findwinner/FindWinnerController.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "client/core/serial/Json.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/tween/tween.h"
#include "engine/ui/animator.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace Zekora::Controllers {

using engine::Vec2;

namespace {
constexpr float kPi = 3.14159265f;

engine::Text* TextOf(engine::Node* n) {
  return n != nullptr ? n->GetComponentInChildren<engine::Text>() : nullptr;
}

// A turn about the vertical axis, seen flat: the card narrows to an edge at 90 degrees.
void TurnAboutVertical(engine::World* w, engine::Node* card, float fromDeg, float toDeg, float seconds) {
  // The width follows the cosine: full at 0 degrees, half at 60. The floor of 0.02 keeps the scale
  // from reaching zero at 90.
  w->tweens().Value(card, fromDeg, toDeg, seconds,
                    [card](float deg) { card->rect.scale.x = std::max(0.02f, std::cos(deg * kPi / 180.f)); });
}
}  // namespace

void FindWinnerController::Bind(engine::Binder& b) {
  b("btnNext", btnNext);
  b("objQuestionSection", objQuestionSection);
  b("txtQuestionText", txtQuestionText);
  b("objChoices", objChoices);
  b("objPlayerNames", objPlayerNames);
  b("objPlayerCards", objPlayerCards);
  b("objNames", objNames);
  b("objCardsPositions", objCardsPositions);
}

void FindWinnerController::Awake() {
  if (engine::Node* next = NextButton())
    if (auto* button = next->GetComponent<engine::Button>()) button->SetListener([this] { ShowNextCard(); });
}

void FindWinnerController::Load(const nlohmann::json& j, engine::LoadContext& ctx) {
  MultiQuestions::Load(j, ctx);
  prfCard = ctx.String(j, "prfCard", prfCard);
  sprFront = ctx.String(j, "sprFront", sprFront);
  prfChoice = ctx.String(j, "prfChoice", prfChoice);
  stackStep = ctx.Float(j, "stackStep", stackStep);
  if (auto it = j.find("playerRotations"); it != j.end() && it->is_array())
    for (const auto& r : *it)
      if (r.is_number()) playerRotations.push_back(r.get<float>());
}

engine::Node* FindWinnerController::NextButton() const {
  // The bound node sits inside the button, so the parent is what gets pressed, faded and disabled.
  return btnNext != nullptr ? btnNext->parent() : nullptr;
}

std::string FindWinnerController::CardNumber(engine::Node* card) {
  engine::Node* number = card != nullptr ? card->Child(0) : nullptr;
  // An inactive number means the card is still face down, and it reads as empty.
  if (number == nullptr || !number->activeSelf()) return {};
  auto* t = number->GetComponent<engine::Text>();
  return t != nullptr ? t->text() : std::string();
}

// The canvas group and the button are both switched, and either may be missing.
void FindWinnerController::SetNextPressable(bool pressable) {
  engine::Node* next = NextButton();
  if (next == nullptr) return;
  if (auto* group = next->GetComponent<engine::CanvasGroup>()) group->interactable = pressable;
  if (auto* button = next->GetComponent<engine::Button>()) button->interactable = pressable;
}

void FindWinnerController::RenderQuestion() {
  // Cleared before anything can fail, so that after an early return Next and the choices find no
  // question and do nothing.
  question.reset();
  deletableObjects.clear();
  centerCards.clear();
  if (currentQuestionNumber >= static_cast<int>(questions.size())) return;
  Models::FindWinnerModel model;
  std::string error;
  // A question without rounds is refused too, because the player count is read from round 0 below.
  if (!Serial::Decode(questions[static_cast<size_t>(currentQuestionNumber)].data, model, error) ||
      model.playerCards.empty()) {
    engine::LogError("find-the-winner question " + std::to_string(currentQuestionNumber) +
                     " unreadable: " + error);
    return;
  }
  question = model;
  const int rounds = static_cast<int>(model.playerCards.size());
  // Index of the next round to deal, counted down from the top of the stacks: three rounds give 2,
  // 1, 0, and -1 means that all are dealt.
  numberOfCard = rounds - 1;
  numberOfPlayers = static_cast<int>(model.playerCards[0].size());

  auto& tw = world()->tweens();
  objQuestionSection->SetActive(false);
  if (auto* group = objQuestionSection->GetComponent<engine::CanvasGroup>()) group->alpha = 0;
  if (engine::Node* next = NextButton()) {
    next->SetActive(true);
    tw.Fade(next, 1, 0.5f);
  }
  SetNextPressable(true);
  tw.Fade(objPlayerNames, 1, 0.5f);

  const int seats = static_cast<int>(objPlayerCards->childCount());
  // All seats are hidden first; round 0 below turns on just those that have a player.
  for (int p = 0; p < seats; ++p) {
    objPlayerCards->Child(static_cast<size_t>(p))->SetActive(false);
    if (engine::Node* plate = objNames->Child(static_cast<size_t>(p))) plate->SetActive(false);
  }
  for (int r = 0; r < rounds; ++r) {
    const auto& round = model.playerCards[static_cast<size_t>(r)];
    for (int p = 0; p < numberOfPlayers && p < seats && p < static_cast<int>(round.size()); ++p) {
      engine::Node* stack = objPlayerCards->Child(static_cast<size_t>(p));
      if (r == 0) {
        stack->SetActive(true);
        // Each seat's name plate holds its name text.
        engine::Node* plate = objNames->Child(static_cast<size_t>(p));
        if (auto* t = TextOf(plate))
          t->SetText(p < static_cast<int>(model.playerNames.size())
                         ? model.playerNames[static_cast<size_t>(p)]
                         : std::string());
        if (plate != nullptr) plate->SetActive(true);
      }
      engine::Node* card = world()->Instantiate(prfCard, stack);
      if (card == nullptr) return;
      card->SetName("card_" + std::to_string(r));
      // Round 0 lies at the bottom; each later card sits a little higher on the stack.
      card->rect.anchoredPosition = {0, stackStep * static_cast<float>(r)};
      if (engine::Node* number = card->Child(0)) {
        // The number is written now but stays hidden until the card has been turned.
        number->SetActive(false);
        if (auto* t = number->GetComponent<engine::Text>())
          t->SetText(std::to_string(round[static_cast<size_t>(p)]));
      }
      deletableObjects.push_back(card);
    }
  }
  for (int p = 0; p < numberOfPlayers && p < seats; ++p) {
    engine::Node* stack = objPlayerCards->Child(static_cast<size_t>(p));
    stack->SetActive(false);
    stack->SetActive(true);
  }
  // With three rounds this deals the first, two presses of Next deal the others, and the third
  // press opens the choices.
  ShowNextCard();
}

void FindWinnerController::ShowNextCard() {
  if (!question) return;
  auto& tw = world()->tweens();
  Vec2 sweep = btnNext->WorldPosition();
  for (engine::Node* c : centerCards) {
    if (c == nullptr || c->destroyed()) continue;
    if (auto* animator = c->GetComponent<engine::Animator>()) animator->Play("hide_card");
    // Stops a move or turn still under way, which would otherwise write the same position or
    // rotation as the sweep.
    tw.Cancel(c);
    Vec2 from = c->WorldPosition();
    tw.Value(c, 0, 1, 0.5f, [c, from, sweep](float k) {
      c->SetWorldPosition({from.x + (sweep.x - from.x) * k, from.y + (sweep.y - from.y) * k});
    });
    tw.Rotate(c, 0, 0.5f);
    // An empty tween as a timer: it lasts as long as the sweep and then destroys the card.
    tw.Value(c, 0, 1, 0.5f, [](float) {}).OnComplete([c] { c->Destroy(); });
  }
  centerCards.clear();
  // Checked after the sweep, so the last round's cards leave the centre before the choices come.
  if (numberOfCard < 0) {
    ShowChoices();
    return;
  }
  const int seats = static_cast<int>(objPlayerCards->childCount());
  for (int p = 0; p < numberOfPlayers && p < seats; ++p) {
    engine::Node* stack = objPlayerCards->Child(static_cast<size_t>(p));
    engine::Node* card = stack->FindChild("card_" + std::to_string(numberOfCard));
    if (card == nullptr) continue;
    // The moving card is a fresh copy under the controller's own node, placed where the stack's
    // card was, and that card is then removed.
    engine::Node* copy = world()->Instantiate(prfCard, node());
    if (copy == nullptr) return;
    copy->SetName("center_" + std::to_string(p));
    if (engine::Node* number = copy->Child(0)) {
      number->SetActive(false);
      if (auto* t = number->GetComponent<engine::Text>())
        if (auto* src = TextOf(card)) t->SetText(src->text());
    }
    copy->SetWorldPosition(card->WorldPosition());
    copy->rect.rotation =
        p < static_cast<int>(playerRotations.size()) ? playerRotations[static_cast<size_t>(p)] : 0;
    // Leaves the stack for good at once, so a quick Next never turns it twice.
    card->SetName("played");
    // Taken off the list before it is destroyed, so the list submitted with the answer holds no
    // dead card. The centre copies are never put on it, as the next press of Next destroys them.
    std::erase(deletableObjects, card);
    card->Destroy();
    engine::Node* spot = objCardsPositions->Child(static_cast<size_t>(p));
    Run(AnimateCenterCard(copy->id(), spot != nullptr ? spot->WorldPosition() : copy->WorldPosition(), p),
        "turn card");
    centerCards.push_back(copy);
  }
  numberOfCard -= 1;
}

// Takes the node's id instead of a pointer, because a quick Next can destroy the card during a
// wait. The card is therefore looked up again after each one.
engine::Sequence FindWinnerController::AnimateCenterCard(uint64_t id, Vec2 targetPos, int playerIndex) {
  // Seats start a tenth of a second apart: index 0 at once, index 2 after 0.2 seconds.
  co_await engine::Wait(static_cast<float>(playerIndex) * 0.1f);
  engine::Node* card = world()->FindById(id);
  if (card == nullptr) co_return;
  TurnAboutVertical(world(), card, 0, 90, 0.15f);
  co_await engine::Wait(0.15);
  card = world()->FindById(id);
  if (card == nullptr || card->destroyed()) co_return;
  if (auto* image = card->GetComponent<engine::Image>()) {
    // The card is at its narrowest now, so the change to the front sprite and the number's
    // appearance go unnoticed. The second turn then widens it again.
    image->SetSprite(sprFront);
    image->type = engine::ImageType::Sliced;
  }
  if (engine::Node* number = card->Child(0)) number->SetActive(true);
  TurnAboutVertical(world(), card, 90, 0, 0.15f);
  co_await engine::Wait(0.15);
  card = world()->FindById(id);
  if (card == nullptr || card->destroyed()) co_return;
  auto& tw = world()->tweens();
  // The slide starts from wherever the card is now, and ends at a random tilt of -20 to 19 whole
  // degrees.
  Vec2 from = card->WorldPosition();
  tw.Value(card, 0, 1, 0.4f, [card, from, targetPos](float k) {
      card->SetWorldPosition({from.x + (targetPos.x - from.x) * k, from.y + (targetPos.y - from.y) * k});
    }).SetEase(engine::Ease::OutCubic);
  float angle = static_cast<float>(std::uniform_int_distribution<int>(-20, 19)(_random));
  tw.Rotate(card, angle, 0.4f).SetEase(engine::Ease::OutCubic);
}

void FindWinnerController::ShowChoices() {
  auto& tw = world()->tweens();
  // RenderQuestion left the section at alpha 0, so activating it shows nothing until the fade
  // runs.
  objQuestionSection->SetActive(true);
  tw.Fade(objQuestionSection, 1, 0.5f);
  if (engine::Node* next = NextButton()) tw.Fade(next, 0, 0.25f);
  // Next remains active while it fades out; a press in that time would add a second set of
  // choices.
  SetNextPressable(false);
  tw.Fade(objPlayerNames, 0, 0.5f);
  if (auto* t = TextOf(txtQuestionText)) t->SetText(question->questionText);
  for (size_t i = 0; i < question->choices.size(); ++i) {
    engine::Node* choice = world()->Instantiate(prfChoice, objChoices);
    if (choice == nullptr) return;
    choice->SetName("choice_" + std::to_string(i));
    if (auto* t = TextOf(choice->Child(0))) t->SetText(question->choices[i]);
    // Each listener keeps its own copy of the index, the same number that is in the node's name.
    const int index = static_cast<int>(i);
    if (auto* button = choice->GetComponent<engine::Button>())
      button->SetListener([this, index] { VerifyAnswer(index); });
    deletableObjects.push_back(choice);
  }
}

void FindWinnerController::VerifyAnswer(int clickedButton) {
  if (!isEnabled || !question) return;
  // Stays null when trueAnswer matches no choice; then no button is marked as the right one.
  engine::Node* right = objChoices->FindChild("choice_" + std::to_string(question->trueAnswer));
  engine::Node* clicked = objChoices->FindChild("choice_" + std::to_string(clickedButton));
  if (clicked == nullptr) return;
  std::vector<engine::Node*> trueObjs, falseObjs{clicked};
  if (right != nullptr) trueObjs.push_back(right);
  // By now the list holds just the choice buttons, each card having been erased from it when it
  // was played.
  SubmitQuestionAnswer(clickedButton == question->trueAnswer, trueObjs, falseObjs, clicked->WorldPosition(),
                       deletableObjects, 1.0f);
}

}  // namespace Zekora::Controllers
