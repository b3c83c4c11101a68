/*
 * Lays out a stack of pieces and the bins around it, then turns a drag or a tap on a bin into an
 * answer. RenderMiniGame fills `pieces_` and `bins`; a piece dropped near a bin invokes that bin's
 * button, so both ways of answering end in VerifyAnswer, which hands the verdict to
 * SubmitQuestionAnswer. AnimationChangeItem then sends a copy of the front piece to its right bin
 * and closes up the stack. CurrentItemInQuestion tells them all which piece is in front.
 */
#include "client/minigames/trash/TrashController.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "client/core/serial/Json.h"
#include "client/minigames/TouchDrag.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/tween/tween.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace Zekora::Controllers {

using engine::Vec2;

// Categories {7, 8, 9, 10, 11} give middle 7, right 8 and 9, left 10 and 11. Without the 11 there
// is no middle: right gets 7 and 8, left 9 and 10.
TrashController::BinSplit TrashController::SplitBins(const std::vector<int>& categories) {
  BinSplit split;
  const size_t m = categories.size();
  if (m == 0) return split;
  if (m % 2 == 1) {
    split.middle = categories[0];
    for (size_t i = 1; i < m; ++i) (i <= m / 2 ? split.right : split.left).push_back(categories[i]);
  } else {
    for (size_t i = 0; i < m; ++i) (i < m / 2 ? split.right : split.left).push_back(categories[i]);
  }
  return split;
}

std::optional<int> TrashController::NearestBin(Vec2 piece, const std::vector<BinPlace>& places,
                                               float maxDistance) {
  std::optional<int> best;
  // Starting from the limit makes it part of the same test: a bin at exactly `maxDistance` is
  // missed, and of two equally near bins the first listed wins.
  float bestDistance = maxDistance;
  for (const BinPlace& b : places) {
    float d = std::hypot(b.position.x - piece.x, b.position.y - piece.y);
    if (d < bestDistance) {
      bestDistance = d;
      best = b.category;
    }
  }
  return best;
}

void TrashController::Bind(engine::Binder& b) {
  b("trashList", trashList);
  b("rightRecycleBin", rightRecycleBin);
  b("leftRecycleBin", leftRecycleBin);
  b("middelRecycleBin", middelRecycleBin);
  b("flyLayer", flyLayer);
}

void TrashController::Load(const nlohmann::json& j, engine::LoadContext& ctx) {
  MultiItems::Load(j, ctx);
  trashPrfb = ctx.String(j, "trashPrfb", trashPrfb);
  binPrfb = ctx.String(j, "binPrfb", binPrfb);
  stackSpacing = ctx.Float(j, "stackSpacing", stackSpacing);
  auto it = j.find("trashCategories");
  // The list may be left out. Its order matters, since a category's number is its index here and
  // ConfigureBin looks it up that way.
  if (it == j.end()) return;
  if (!it->is_array()) ctx.FailAt("trashCategories", "expected a list");
  for (const auto& c : *it)
    trashCategories.push_back(
        {ctx.String(c, "categoryName"), ctx.Colour(c, "categoryColor", engine::Color::White())});
}

// Slot 0 is the front and later slots go downwards: with a spacing of 150, slot 2 is at y = -300.
Vec2 TrashController::SlotPosition(int i) const {
  return {0, -stackSpacing * static_cast<float>(i)};
}

// Pieces are kept as ids rather than pointers because AnimationChangeItem destroys them as the
// stack advances. The result is null past the last piece, so callers must check it.
engine::Node* TrashController::FrontPiece() const {
  size_t i = static_cast<size_t>(CurrentItemInQuestion());
  if (i >= pieces_.size()) return nullptr;
  return world()->FindById(pieces_[i]);
}

void TrashController::ConfigureBin(engine::Node* bin, int category) {
  // A category without an entry in the list gets no colour or name here, but its bin still answers
  // taps and is still entered in `bins`.
  if (category >= 0 && category < static_cast<int>(trashCategories.size())) {
    const auto& c = trashCategories[static_cast<size_t>(category)];
    if (auto* image = bin->GetComponent<engine::Image>()) image->color = c.categoryColor;
    if (auto* label =
            bin->Child(0) != nullptr ? bin->Child(0)->GetComponentInChildren<engine::Text>() : nullptr)
      label->SetText(c.categoryName);
  }
  if (auto* button = bin->GetComponent<engine::Button>())
    button->SetListener([this, category, bin] { VerifyAnswer(category, bin); });
  // One bin is kept per category; if a question lists a category twice, the later bin takes the
  // entry.
  bins[category] = bin;
  if (bin != middelRecycleBin) bin->SetName("bin_" + std::to_string(category));
}

void TrashController::RenderMiniGame() {
  // Everything from the last question is dropped before decoding, so when that fails VerifyAnswer
  // and AnimationChangeItem find no question and do nothing.
  question.reset();
  deletableObjs.clear();
  pieces_.clear();
  bins.clear();
  size_t qi = static_cast<size_t>(CurrentQuestionIndex());
  if (qi >= questions.size()) return;
  Models::TrashModel model;
  std::string error;
  if (!Serial::Decode(questions[qi].data, model, error)) {
    engine::LogError("trash question " + std::to_string(qi) + " unreadable: " + error);
    return;
  }
  question = model;

  for (size_t i = 0; i < model.Trashes.size(); ++i) {
    engine::Node* piece = world()->Instantiate(trashPrfb, trashList);
    if (piece == nullptr) return;
    piece->SetName("piece_" + std::to_string(i + 1));
    piece->rect.anchorMin = piece->rect.anchorMax = {0.5f, 1};
    piece->rect.anchoredPosition = SlotPosition(static_cast<int>(i));
    piece->rect.rotation = static_cast<float>(std::uniform_int_distribution<int>(-90, 89)(random));
    if (auto* image = piece->GetComponentInChildren<engine::Image>())
      image->SetSprite("MiniGames/Content/Trash/" + std::to_string(model.Trashes[i]));
    auto* drag = piece->GetComponent<TouchDrag>();
    if (drag == nullptr) drag = piece->AddComponent<TouchDrag>();
    // The handler need not say which piece was released, because only the front one can be
    // dragged.
    drag->onFingerUp = [this](Vec2, bool wasTap) { OnPieceReleased(wasTap); };
    // Waiting pieces are half size, half faded and fixed in place. AnimationChangeItem undoes all
    // three when a piece comes to the front, so a change here needs its match there.
    if (i > 0) {
      if (auto* group = piece->GetComponent<engine::CanvasGroup>()) group->alpha = 0.5f;
      piece->rect.scale = {0.5f, 0.5f};
      drag->draggable = false;
    }
    pieces_.push_back(piece->id());
  }
  // Later pieces stand behind the front one.
  for (size_t i = pieces_.size(); i-- > 0;)
    if (auto* p = world()->FindById(pieces_[i])) p->SetAsLastSibling();

  BinSplit split = SplitBins(model.Categories);
  // This bin is a fixed node, shown or hidden for each question. It is not put in `deletableObjs`,
  // unlike the bins created below.
  middelRecycleBin->SetActive(split.middle.has_value());
  if (split.middle) ConfigureBin(middelRecycleBin, *split.middle);
  auto add = [this](engine::Node* group, int category, bool mirrored) {
    engine::Node* bin = world()->Instantiate(binPrfb, group);
    if (bin == nullptr) return;
    if (mirrored && bin->Child(0) != nullptr) {
      bin->Child(0)->rect.scale.x = -1;
      // The label inside turns back, so it still reads.
      if (auto* label = bin->Child(0)->GetComponentInChildren<engine::Text>())
        label->node()->rect.scale.x = -1;
    }
    ConfigureBin(bin, category);
    deletableObjs.push_back(bin);
  };
  for (int c : split.right) add(rightRecycleBin, c, false);
  for (int c : split.left) add(leftRecycleBin, c, true);
}

void TrashController::OnPieceReleased(bool wasTap) {
  if (wasTap) return;
  engine::Node* piece = FrontPiece();
  if (piece == nullptr) return;
  std::vector<BinPlace> places;
  // Hidden bins are left out, so a piece cannot be dropped on one.
  for (auto& [category, bin] : bins)
    if (bin->activeInHierarchy()) places.push_back({category, bin->WorldPosition()});
  std::optional<int> hit = NearestBin(piece->WorldPosition(), places);
  if (hit) {
    // Goes through the button so that a drop runs the same listener as a tap.
    if (auto* button = bins[*hit]->GetComponent<engine::Button>()) button->onClick.Invoke();
  }
  // `isEnabled` is read after the click, so a piece over a bin also goes back when answers are
  // switched off at that point.
  if (!hit || !isEnabled) {
    // Released away from every bin: back to its place on the stack.
    world()->tweens().Move(piece, SlotPosition(0), 0.3f).SetEase(engine::Ease::OutBack);
  }
}

void TrashController::VerifyAnswer(int clickedID, engine::Node* recycleBinObj) {
  if (!isEnabled || !question || recycleBinObj == nullptr) return;
  size_t item = static_cast<size_t>(CurrentItemInQuestion());
  // `TrashesCategory` runs parallel to `Trashes`: entry i is the right category of piece i.
  if (item >= question->TrashesCategory.size()) return;
  int expected = question->TrashesCategory[item];
  std::vector<engine::Node*> trueObjs, falseObjs;
  // Bins are listed only for a wrong answer: the expected one, if it is on screen, and the chosen
  // one. After a right answer both lists stay empty.
  if (clickedID != expected) {
    if (auto it = bins.find(expected); it != bins.end()) trueObjs.push_back(it->second);
    falseObjs.push_back(recycleBinObj);
  }
  auto& tw = world()->tweens();
  tw.Scale(recycleBinObj, {1.3f, 0.9f}, 0.3f).SetEase(engine::Ease::InBack);
  // The delay equals the length of the squash above, so the bin springs back only once that has
  // ended.
  tw.Scale(recycleBinObj, {1, 1}, 0.2f).SetEase(engine::Ease::OutBack).SetDelay(0.3f);
  SubmitQuestionAnswer(clickedID == expected, trueObjs, falseObjs, recycleBinObj->WorldPosition(),
                       deletableObjs, std::nullopt);
}

// Must run while CurrentItemInQuestion still points at the answered piece, since the next one is
// taken as `item + 1`.
void TrashController::AnimationChangeItem() {
  if (!question) return;
  size_t item = static_cast<size_t>(CurrentItemInQuestion());
  engine::Node* piece = FrontPiece();
  if (piece == nullptr || item >= question->TrashesCategory.size()) return;
  auto& tw = world()->tweens();
  int expected = question->TrashesCategory[item];

  // Looked up with `count` first, because `bins[expected]` alone would add a null bin that
  // OnPieceReleased would later dereference.
  engine::Node* target = bins.count(expected) != 0 ? bins[expected] : nullptr;
  // A copy makes the flight, so the original can stay in the list and shrink there.
  engine::Node* fly = world()->Instantiate(trashPrfb, flyLayer != nullptr ? flyLayer : node());
  if (fly != nullptr) {
    if (auto* drag = fly->GetComponent<TouchDrag>()) drag->draggable = false;
    if (auto* src = piece->GetComponentInChildren<engine::Image>())
      if (auto* dst = fly->GetComponentInChildren<engine::Image>()) dst->SetSprite(src->sprite);
    fly->rect.rotation = piece->rect.rotation;
    fly->rect.scale = piece->rect.scale;
    Vec2 from = piece->WorldPosition();
    fly->SetWorldPosition(from);
    // With no bin for the category the copy stays where it is and only turns and fades.
    Vec2 to = target != nullptr ? target->WorldPosition() : from;
    tw.Value(fly, 0, 1, 0.5f, [fly, from, to](float k) {
        fly->SetWorldPosition({from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k});
      }).SetEase(engine::Ease::OutQuart);
    tw.Fade(fly, 0, 0.5f).SetEase(engine::Ease::OutQuart);
    tw.Rotate(fly, 100, 0.5f);
    // An empty tween used as a timer: it lasts as long as the flight and then removes the copy.
    tw.Value(fly, 0, 1, 0.5f, [](float) {}).OnComplete([fly] { fly->Destroy(); });
  }

  // After the last piece there is nothing to bring forward. Otherwise each later piece moves up
  // one slot: when piece 0 of three leaves, pieces 1 and 2 go to slots 0 and 1.
  if (item + 1 < pieces_.size()) {
    if (engine::Node* next = world()->FindById(pieces_[item + 1])) {
      tw.Scale(next, {1, 1}, 0.5f).SetEase(engine::Ease::OutBack);
      tw.Fade(next, 1, 0.5f).SetEase(engine::Ease::OutBack);
      if (auto* drag = next->GetComponent<TouchDrag>()) drag->draggable = true;
    }
    // The stack closes up.
    for (size_t k = item + 1; k < pieces_.size(); ++k)
      if (engine::Node* p = world()->FindById(pieces_[k]))
        tw.Move(p, SlotPosition(static_cast<int>(k - item - 1)), 0.5f).SetEase(engine::Ease::OutBack);
  }
  // Hidden at once, so only the flying copy is seen while the original shrinks for half a second
  // and is then destroyed.
  if (auto* group = piece->GetComponent<engine::CanvasGroup>()) group->alpha = 0;
  if (auto* drag = piece->GetComponent<TouchDrag>()) drag->draggable = false;
  tw.Size(piece, {piece->rect.sizeDelta.x, -stackSpacing}, 0.5f)
      .SetEase(engine::Ease::OutBack)
      .OnComplete([piece] { piece->Destroy(); });
}

}  // namespace Zekora::Controllers
