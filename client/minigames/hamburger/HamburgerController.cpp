/*
 * Shows a model burger, then lets the player rebuild it layer by layer from rows of plates.
 * RenderMiniGame decodes the current question and stacks the model; the ready button replaces it
 * with the first plates, and a tapped plate goes through VerifyAnswer to SubmitQuestionAnswer.
 * AnimationChangeItem adds the right layer to the rebuilt burger and OnGoingNextItem offers the
 * next row. These steps find their layer through CurrentItemInQuestion(), while question and
 * waitingForReady_ decide whether taps count.
 */
#include "client/minigames/hamburger/HamburgerController.h"

#include <algorithm>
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

namespace Zekora::Controllers {

using engine::Vec2;

namespace {
// Overshoots a little at both ends: the layer squashes as it starts and settles with a bounce.
float InOutBack(float t) {
  // The curve leaves the 0 to 1 range on purpose: t = 0.25 gives about -0.1 and t = 0.75 about
  // 1.1. A layer's height scale, 0.5 + 0.5 * k, therefore dips to 0.45 and later peaks near 1.05
  // before settling at 1.
  constexpr float c = 1.70158f * 1.525f;
  if (t < 0.5f) return (2 * t) * (2 * t) * ((c + 1) * 2 * t - c) / 2;
  float u = 2 * t - 2;
  return (u * u * ((c + 1) * u + c) + 2) / 2;
}
}  // namespace

void HamburgerController::Bind(engine::Binder& b) {
  b("hamburgerFirst", hamburgerFirst);
  b("selectedHamburgerItems", selectedHamburgerItems);
  b("hamburgerItems", hamburgerItems);
  b("btnReady", btnReady);
}

void HamburgerController::Awake() {
  if (auto* button = btnReady->GetComponent<engine::Button>())
    button->SetListener([this] { ReadyButtonOnClick(); });
}

void HamburgerController::Load(const nlohmann::json& j, engine::LoadContext& ctx) {
  MultiItems::Load(j, ctx);
  hamburgerItem = ctx.String(j, "hamburgerItem", hamburgerItem);
  boshqab = ctx.String(j, "boshqab", boshqab);
}

std::string HamburgerController::ExpectedLayer() const {
  // An empty result means there is no layer to build, either because no question is loaded or
  // because the index is past the last layer. AddItemToHamburger ignores an empty name.
  if (!question) return {};
  size_t k = static_cast<size_t>(CurrentItemInQuestion());
  return k < question->TrueAns.size() ? question->TrueAns[k] : std::string();
}

void HamburgerController::RenderMiniGame() {
  // Cleared before anything can fail, so after an unreadable question the ready button, the plates
  // and the closing bun all find no question and do nothing.
  question.reset();
  deletableObjs.clear();
  // A burger finished in the last question goes with it, its last layer included.
  for (size_t i = 0; i < selectedHamburgerItems->childCount(); ++i)
    selectedHamburgerItems->Child(i)->Destroy();
  // Walking forward by index relies on Destroy leaving the child list unchanged during the loop;
  // if children dropped out at once, every second one would be skipped.
  for (size_t i = 0; i < hamburgerItems->childCount(); ++i) hamburgerItems->Child(i)->Destroy();
  size_t qi = static_cast<size_t>(CurrentQuestionIndex());
  if (qi >= questions.size()) return;
  Models::HamburgerModel model;
  std::string error;
  // A burger without layers is refused here because TrueAns[0], the bottom bread, is read without
  // a check below and in CloseBurger.
  if (!Serial::Decode(questions[qi].data, model, error) || model.TrueAns.empty()) {
    engine::LogError("hamburger question " + std::to_string(qi) + " unreadable: " + error);
    return;
  }
  question = model;
  btnReady->SetActive(true);
  hamburgerFirst->SetActive(true);
  waitingForReady_ = true;
  std::vector<std::string> layers = model.TrueAns;
  // The top bun is not part of the answer; its picture name comes from the bottom bread, so "b1"
  // gives "b1T". Three answer layers thus make a model of four.
  layers.push_back(TopBun(model.TrueAns[0]));
  for (size_t i = 0; i < layers.size(); ++i) {
    engine::Node* layer = world()->Instantiate(hamburgerItem, hamburgerFirst);
    if (layer == nullptr) return;
    layer->SetName("model_" + std::to_string(i));
    layer->SetActive(true);
    if (auto* image = layer->GetComponent<engine::Image>()) {
      image->SetSprite(kPictures + layers[i]);
      image->color = engine::Color::White();
    }
    deletableObjs.push_back(layer);
  }
}

void HamburgerController::ReadyButtonOnClick() {
  // A second press finds the flag already down and cannot deal the plates again.
  if (!waitingForReady_ || !question) return;
  waitingForReady_ = false;
  OfferPlates();
}

void HamburgerController::OnGoingNextItem() {
  // Halfway through an item change. A new burger's first plates wait for the ready button,
  // and after the last layer of a burger there is nothing left to offer.
  if (waitingForReady_ || CurrentItemInQuestion() == 0) return;
  OfferPlates();
}

void HamburgerController::OfferPlates() {
  btnReady->SetActive(false);
  hamburgerFirst->SetActive(false);
  for (size_t i = 0; i < hamburgerItems->childCount(); ++i) {
    engine::Node* plate = hamburgerItems->Child(i);
    std::erase(deletableObjs, plate);  // gone now, so never handed on
    plate->Destroy();
  }
  if (!question) return;
  size_t k = static_cast<size_t>(CurrentItemInQuestion());
  // The plate rows run parallel to the answer layers: row k holds the choices for layer k. With no
  // such row the table stays empty.
  if (k >= question->Hamburger.size()) return;
  auto& tw = world()->tweens();
  for (const std::string& name : question->Hamburger[k]) {
    engine::Node* plate = world()->Instantiate(boshqab, hamburgerItems);
    if (plate == nullptr) return;
    plate->SetName("plate_" + name);
    plate->SetActive(true);
    if (engine::Node* picture = plate->Child(0)) {
      // Plates use their own picture of an ingredient, marked by a trailing P: "s1" on a plate is
      // "s1P", while the layer on the burger is plain "s1".
      if (auto* image = picture->GetComponent<engine::Image>()) image->SetSprite(kPictures + name + "P");
      picture->rect.anchoredPosition.y = IsTallPlate(name) ? 50 : 0;
    }
    if (auto* group = plate->GetComponent<engine::CanvasGroup>()) group->alpha = 0;
    tw.Fade(plate, 1, 0.5f);
    // The listener keeps its own copy of the name, because the loop's reference points into
    // question, which the next render resets.
    if (auto* button = plate->GetComponent<engine::Button>())
      button->SetListener([this, name, plate] { VerifyAnswer(name, plate); });
    deletableObjs.push_back(plate);
  }
}

void HamburgerController::VerifyAnswer(const std::string& item, engine::Node* clickobj) {
  if (!isEnabled || !question || clickobj == nullptr || waitingForReady_) return;
  const std::string expected = ExpectedLayer();
  const bool right = item == expected;
  std::vector<engine::Node*> trueObjs, falseObjs;
  if (!right) {
    falseObjs.push_back(clickobj);
    // The plate that offered the right layer (the last one, should several).
    for (size_t i = 0; i < hamburgerItems->childCount(); ++i) {
      // A destroyed plate can still be listed as a child, so it is skipped here.
      engine::Node* plate = hamburgerItems->Child(i);
      // Finds the plate by the node name OfferPlates gave it; the "plate_" prefix must stay the
      // same in both places.
      if (!plate->destroyed() && plate->name() == "plate_" + expected) trueObjs.assign(1, plate);
    }
  }
  SubmitQuestionAnswer(right, trueObjs, falseObjs, clickobj->WorldPosition(), deletableObjs,
                       right ? 0.f : 1.f);
}

void HamburgerController::AnimationChangeItem() {
  // Uses the expected layer and not the tapped one, so a mistake still leaves a correct burger. It
  // has to run while CurrentItemInQuestion() still points at the answered layer, or the next one
  // would drop instead.
  AddItemToHamburger(ExpectedLayer(), false);
  if (auto* animator = hamburgerItems->GetComponent<engine::Animator>()) animator->Play("change_content");
}

void HamburgerController::AddItemToHamburger(const std::string& item, bool lastBread) {
  if (item.empty()) return;
  engine::Node* layer = world()->Instantiate(hamburgerItem, selectedHamburgerItems);
  if (layer == nullptr) return;
  layer->SetName(lastBread ? "top_bun" : "layer_" + std::to_string(CurrentItemInQuestion()));
  layer->SetActive(true);
  deletableObjs.push_back(layer);
  auto* image = layer->GetComponent<engine::Image>();
  if (image != nullptr) {
    image->SetSprite(kPictures + item);
    // Lands pale and takes its colours a moment later.
    image->color = {1, 1, 1, 0.6f};
  }
  // The bun goes meta() places above the current index. With index 0 and meta() 4 it rests at 4 *
  // 20 + 1 = 81, one step above layer 3 at 61.
  const int k = CurrentItemInQuestion() + (lastBread ? meta() : 0);
  auto& tw = world()->tweens();
  layer->rect.scale = {0.8f, 0.5f};
  layer->rect.anchoredPosition = {0, 700};
  tw.Value(layer, 0, 1, 1, [layer](float t) {
    // This k is the eased progress and hides the outer k, which is the layer's place in the stack.
    float k = InOutBack(t);
    layer->rect.scale = {0.8f + 0.2f * k, 0.5f + 0.5f * k};
  });
  tw.Move(layer, {0, LayerHeight(k)}, 1).SetEase(engine::Ease::OutCubic);
  // An empty tween serves as a 0.1 second timer for the colour change.
  tw.Value(layer, 0, 1, 0.1f, [](float) {}).OnComplete([layer] {
    if (auto* im = layer->GetComponent<engine::Image>()) im->color = engine::Color::White();
  });
}

void HamburgerController::FinishMiniGame() {
  Run(CloseBurger(), "top bun");
}

engine::Sequence HamburgerController::CloseBurger() {
  co_await engine::Wait(0.5);
  // The question is checked after the wait, since a render in the meantime may have cleared it.
  if (question) AddItemToHamburger(TopBun(question->TrueAns[0]), true);
}

}  // namespace Zekora::Controllers
