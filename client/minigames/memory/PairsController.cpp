/*
 * Deals a grid of picture cards, hides them on the ready button and judges the taps two at a time.
 * RenderMiniGame fills spriteIDs, sprites, cards_ and faceUp_ in step, so one index names the same
 * card in all of them, even after SwapHidden moves it in the grid. ButtonOnClick alternates
 * between first and second card through isFirstClick, and canClick shuts out taps while cards are
 * being swapped or a mismatch is on show. RotateCard does the turning in both directions.
 */
#include "client/minigames/memory/PairsController.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>

#include "client/core/helpers/Helper.h"
#include "client/core/serial/Json.h"
#include "client/minigames/MiniGameHintController.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/tween/easing.h"
#include "engine/tween/tween.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/layout_group.h"

namespace Zekora::Controllers {

using engine::Vec2;

namespace {
// How wide a card turned `degrees` about its vertical axis looks. Never quite zero: a card
// squeezed to nothing would swallow taps meant for its neighbours.
float EdgeOn(float degrees) {
  // At 60 degrees the card shows half its width; at 90 the cosine is about 0 and the floor of 0.02
  // takes over.
  return std::max(0.02f, std::cos(degrees * engine::kPi / 180));
}
}  // namespace

void PairsController::Bind(engine::Binder& b) {
  b("objMatrixPanelInstance", objMatrixPanelInstance);
  b("objReadyButtonInstance", objReadyButtonInstance);
}

void PairsController::Awake() {
  if (auto* button = objReadyButtonInstance->GetComponent<engine::Button>())
    button->SetListener([this] { ReadyButtonOnClick(); });
}

void PairsController::Load(const nlohmann::json& j, engine::LoadContext& ctx) {
  MiniGameController::Load(j, ctx);
  objCard = ctx.String(j, "objCard", objCard);
  questionMark = ctx.String(j, "questionMark", questionMark);
  cardRotateTime = ctx.Float(j, "cardRotateTime", cardRotateTime);
  gridWidth = ctx.Float(j, "gridWidth", gridWidth);
  gridHeight = ctx.Float(j, "gridHeight", gridHeight);
  cardSpacing = ctx.Float(j, "cardSpacing", cardSpacing);
}

engine::Node* PairsController::Card(int i) const {
  if (i < 0 || i >= static_cast<int>(cards_.size())) return nullptr;
  // Cards are kept by id and looked up on each use, so a coroutine can ask again after a wait
  // instead of holding an old pointer.
  return world()->FindById(cards_[static_cast<size_t>(i)]);
}

bool PairsController::IsFaceUp(int i) const {
  return i >= 0 && i < static_cast<int>(faceUp_.size()) && faceUp_[static_cast<size_t>(i)];
}

void PairsController::RenderMiniGame() {
  question.reset();
  deletableObjects.clear();
  cards_.clear();
  faceUp_.clear();
  spriteIDs.clear();
  sprites.clear();
  // The grid follows from the pairs found so far. With meta() 6, points 0 to 5 give question 0 and
  // point 6 gives question 1; a meta() of 0 stays on question 0.
  const int qi = meta() > 0 ? points_ / meta() : 0;
  if (qi >= static_cast<int>(questions.size())) return;
  Models::PairsDetails model;
  std::string error;
  if (!Serial::Decode(questions[static_cast<size_t>(qi)].data, model, error)) {
    engine::LogError("pairs question " + std::to_string(qi) + " unreadable: " + error);
    return;
  }
  question = model;
  if (hintController != nullptr) hintController->ShowHint(0);
  // The matrix is a list of picture ids separated by spaces. Doubled spaces produce empty pieces,
  // which are dropped so they make no blank cards.
  std::istringstream in(model.matrix);
  for (std::string id; std::getline(in, id, ' ');)
    if (!id.empty()) spriteIDs.push_back(id);
  for (size_t i = 0; i < spriteIDs.size(); ++i) {
    sprites.push_back(kPictures + spriteIDs[i]);
    engine::Node* card = world()->Instantiate(objCard, objMatrixPanelInstance);
    if (card == nullptr) return;
    card->SetName("card_" + std::to_string(i));
    if (auto* image = card->GetComponent<engine::Image>()) image->color = engine::Color::White();
    if (engine::Node* picture = card->Child(0))
      if (auto* image = picture->GetComponent<engine::Image>()) image->SetSprite(sprites.back());
    // The listener holds the card's place in the matrix, not its place in the grid, so it stays
    // right after a swap.
    const int index = static_cast<int>(i);
    if (auto* button = card->GetComponent<engine::Button>())
      button->SetListener([this, index] { ButtonOnClick(index); });
    cards_.push_back(card->id());
    faceUp_.push_back(true);
    deletableObjects.push_back(card);
  }
  const int n = static_cast<int>(spriteIDs.size());
  const int columns = std::max(1, Helpers::Helper::FindBestColumnSize(n));
  // Rounds up so that a part-filled last row counts: 10 cards in 4 columns need (10 + 3) / 4 = 3
  // rows.
  const int rows = (n + columns - 1) / std::max(1, columns);
  if (auto* grid = objMatrixPanelInstance->GetComponent<engine::GridLayoutGroup>()) {
    grid->constraint = engine::GridLayoutGroup::Constraint::FixedColumnCount;
    grid->constraintCount = columns;
    // Takes the largest square cell that fits both ways once the gaps are removed. With the
    // default sizes, 12 cards in 3 columns and 4 rows allow (960 - 44) / 3 = 305.3 across and
    // (1060 - 66) / 4 = 248.5 down, so the cell is 248.5.
    float cell =
        std::min((gridWidth - cardSpacing * static_cast<float>(columns - 1)) / static_cast<float>(columns),
                 (gridHeight - cardSpacing * static_cast<float>(rows - 1)) / static_cast<float>(rows));
    // Keeps a small grid from filling the panel with huge cards.
    cell = std::min(cell, 300.f);
    grid->cellSize = {cell, cell};
    grid->spacing = {cardSpacing, cardSpacing};
    grid->ForceRebuild();
  }
  objReadyButtonInstance->SetActive(true);
  lastClickedID = 0;
  currentClickedID = 0;
  blockedIDs.clear();
  isFirstClick = true;
  // The cards answer only once they are hidden.
  canClick = false;
}

void PairsController::ReadyButtonOnClick() {
  // The button hides itself at the end of this method, so its active state also tells whether the
  // cards were already turned.
  if (!question || !objReadyButtonInstance->activeSelf()) return;
  if (hintController != nullptr) hintController->ShowHint(1);
  // The cards turn in a wave, each starting 1/30 second after the one before; card 15 starts at
  // half a second.
  for (int i = 0; i < static_cast<int>(cards_.size()); ++i)
    RotateCard(i, questionMark, static_cast<float>(i) / 30.f, true);
  const auto& swap = question->replaceCards;
  // The swap needs two different indexes that both name a card; otherwise play opens at once. When
  // it runs, SwapHidden opens play at its end.
  if (difficulty == 2 && swap.size() >= 2 && Card(swap[0]) != nullptr && Card(swap[1]) != nullptr &&
      swap[0] != swap[1]) {
    canClick = false;
    Run(SwapHidden(swap[0], swap[1]), "swap cards");
  } else {
    canClick = true;
  }
  objReadyButtonInstance->SetActive(false);
}

engine::Sequence PairsController::SwapHidden(int a, int b) {
  co_await engine::Wait(0.5);
  engine::Node* ca = Card(a);
  engine::Node* cb = Card(b);
  if (ca == nullptr || cb == nullptr) co_return;
  // Out of the grid while they travel; afterwards each takes the other's place in it.
  for (engine::Node* c : {ca, cb}) {
    auto* e = c->GetComponent<engine::LayoutElement>();
    if (e == nullptr) e = c->AddComponent<engine::LayoutElement>();
    // Without this a grid rebuild could pull the cards back to their cells in mid-flight.
    e->ignoreLayout = true;
  }
  // Both ends are read before either card moves, so the two paths mirror each other.
  const Vec2 pa = ca->WorldPosition(), pb = cb->WorldPosition();
  auto& tw = world()->tweens();
  tw.Value(ca, 0, 1, 0.5f, [ca, pa, pb](float k) {
      ca->SetWorldPosition({pa.x + (pb.x - pa.x) * k, pa.y + (pb.y - pa.y) * k});
    }).SetEase(engine::Ease::OutQuart);
  tw.Value(cb, 0, 1, 0.5f, [cb, pa, pb](float k) {
      cb->SetWorldPosition({pb.x + (pa.x - pb.x) * k, pb.y + (pa.y - pb.y) * k});
    }).SetEase(engine::Ease::OutQuart);
  co_await engine::Wait(0.5);
  ca = Card(a);
  cb = Card(b);
  if (ca != nullptr && cb != nullptr) {
    // Both places are read before the first move, because moving one card can shift the siblings
    // between them.
    const int ia = ca->SiblingIndex(), ib = cb->SiblingIndex();
    ca->SetSiblingIndex(ib);
    cb->SetSiblingIndex(ia);
    // The component is certain to be there, as the loop before the flight added it where it was
    // missing.
    for (engine::Node* c : {ca, cb}) c->GetComponent<engine::LayoutElement>()->ignoreLayout = false;
    if (auto* grid = objMatrixPanelInstance->GetComponent<engine::GridLayoutGroup>()) grid->ForceRebuild();
  }
  canClick = true;
}

void PairsController::ButtonOnClick(int i) {
  // Taps while the grid changes are dropped like any other answer then.
  if (std::find(blockedIDs.begin(), blockedIDs.end(), i) != blockedIDs.end() || !canClick || !isEnabled)
    return;
  if (i < 0 || i >= static_cast<int>(spriteIDs.size())) return;
  if (isFirstClick) {
    lastClickedID = i;
    // Blocks the open card, so tapping it again cannot match it with itself.
    blockedIDs.push_back(i);
  } else {
    currentClickedID = i;
    if (spriteIDs[static_cast<size_t>(lastClickedID)] == spriteIDs[static_cast<size_t>(i)]) {
      blockedIDs.push_back(i);
      canClick = true;
      engine::Node* card = Card(i);
      // Counted before SubmitPoint, so that a grid drawn afterwards picks its question from the
      // new total.
      points_ += 1;
      SubmitPoint(card != nullptr ? card->WorldPosition() : Vec2{}, deletableObjects);
    } else {
      // The first card becomes playable again; the second was not blocked in this branch.
      std::erase(blockedIDs, lastClickedID);
      // Taps stay shut until ResetImages, which also keeps the two remembered indexes on the
      // mismatched cards while they wait to turn back.
      canClick = false;
      Run(TurnBackLater(), "turn back");
      SubmitMistake();
    }
  }
  isFirstClick = !isFirstClick;
  RotateCard(i, sprites[static_cast<size_t>(i)], 0, false);
}

engine::Sequence PairsController::TurnBackLater() {
  // Counted from the tap. With the default cardRotateTime the opening turn takes half of this,
  // leaving about half a second to look.
  co_await engine::Wait(1.0);
  ResetImages();
}

void PairsController::ResetImages() {
  canClick = true;
  RotateCard(lastClickedID, questionMark, 0, true);
  RotateCard(currentClickedID, questionMark, 0, true);
}

void PairsController::RotateCard(int buttonIndex, const std::string& image, float delay, bool isBack) {
  engine::Node* card = Card(buttonIndex);
  if (card == nullptr) return;
  // Set at the start of the turn, so IsFaceUp tells where the card is heading and not what it
  // shows at this moment.
  faceUp_[static_cast<size_t>(buttonIndex)] = !isBack;
  const float t = cardRotateTime;
  auto& tw = world()->tweens();
  // Drops an unfinished turn, whose late picture change could otherwise overwrite the new one.
  tw.Cancel(card);
  // Turning about the vertical axis, seen flat, narrows the card by the cosine of the angle.
  tw.Value(card, 0, 1, t / 2.5f,
           [card](float k) {
             float angle = 90 * k;
             card->rect.scale = {(1 - 0.5f * k) * EdgeOn(angle), 1 + 0.5f * k};
           })
      .SetEase(engine::Ease::InQuart)
      .SetDelay(delay);
  // Changes the picture while the card is edge on. With t = 0.5 the closing half ends at 0.2
  // seconds and the opening half starts at 0.25, so the switch falls where the card is thinnest.
  tw.Value(card, 0, 1, 0.0001f, [](float) {}).SetDelay(delay + t / 2.5f).OnComplete([card, image, isBack] {
    if (auto* bg = card->GetComponent<engine::Image>())
      bg->color = isBack ? kBackColour : engine::Color::White();
    if (engine::Node* picture = card->Child(0))
      if (auto* im = picture->GetComponent<engine::Image>()) im->SetSprite(image);
  });
  tw.Value(card, 0, 1, t * 0.5f,
           [card](float k) {
             float angle = 90 * (1 - k);
             // Picks up where the first half ended, at half width factor and 1.5 height, and
             // returns to full size. OutBack carries k a little past 1, so the card briefly grows
             // wider and flatter before it settles.
             card->rect.scale = {(0.5f + 0.5f * k) * EdgeOn(angle), 1.5f - 0.5f * k};
           })
      .SetEase(engine::Ease::OutBack)
      .SetDelay(delay + t * 0.5f);
}

}  // namespace Zekora::Controllers
