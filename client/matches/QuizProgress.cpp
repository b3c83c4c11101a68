/*
 * Shows the progress of a play and paints the screen in the mini-game's colours. In time plays
 * RenderQuestionIcons lays out the marks first, and ChangeQuestionIcon later turns the mark of an
 * answered question into a check or a cross. In count-down plays there are no marks to lay out,
 * and a right answer flies to the counter instead. Both classes branch on
 * PlaySettings::scoringMethod, so the settings must be filled before they are called.
 */
#include "client/matches/QuizProgress.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "client/core/store/DataManager.h"
#include "client/core/web/WebService.h"
#include "client/matches/PlaySettings.h"
#include "client/platform/image/PictureTarget.h"
#include "client/shell/ShellUi.h"
#include "engine/core/node.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/tween/tween.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace Zekora::Controllers {

namespace {
constexpr engine::Color kRight{0.27f, 0.78f, 0.26f, 1};
constexpr engine::Color kWrong{1, 0.26f, 0.26f, 1};
// The inner picture of a mark: its first child, else the mark itself.
engine::Image* Inner(engine::Node* mark) {
  engine::Node* n = mark->Child(0) != nullptr ? mark->Child(0) : mark;
  return n->GetComponent<engine::Image>();
}
}  // namespace

// Parts missing from the layout are skipped and keep their null pointers, which is why the methods
// test them. Without a strip part, the component's own node holds the marks.
void QuizProgress::Bind(engine::Binder& b) {
  auto opt = [this, &b](const char* n, auto*& ref) {
    if (Ui::HasPart(node(), n)) b(n, ref);
  };
  opt("canvas", canvas);
  opt("strip", strip);
  opt("QCText", QCText);
  if (strip == nullptr) strip = node();
}

size_t QuizProgress::MarkCount() const {
  return strip != nullptr ? strip->childCount() : 0;
}

void QuizProgress::RenderQuestionIcons(int totalPoint, const std::vector<Models::QuestionModel>* questions,
                                       int, float) {
  if (PlaySettings::scoringMethod != PlayEnums::ScoringMethod::Time) return;
  // Long plays get smaller marks, so the strip still holds them all.
  float width = strip->Size().x;
  // The 8 units taken off leave a gap between marks. A strip 1000 wide with 20 questions gives
  // 1000 / 20 - 8 = 42; with 10 questions the result of 92 is capped at 58.
  float size = totalPoint > 0 ? std::min(58.f, width / static_cast<float>(totalPoint) - 8.f) : 58.f;
  for (int i = 0; i < totalPoint; ++i) {
    engine::Node* mark = world()->Instantiate(questionIconPrfb, strip);
    if (mark == nullptr) return;
    // A size of zero or less, as from a strip without width, is not applied, so the mark keeps the
    // size of its prefab.
    if (size > 0 && size < 58.f) mark->SetSize({size, size});
    // A special question's mark shows the challenge's icon.
    if (questions != nullptr && i < static_cast<int>(questions->size()) &&
        (*questions)[static_cast<size_t>(i)].isSpecial) {
      const auto& data = Project::Common::Controllers::DataManager::gameData;
      std::string icon = data && data->challenge ? data->challenge->mainIcon : std::string();
      auto* raw = mark->GetComponentInChildren<engine::RawImage>();
      if (raw != nullptr && !icon.empty()) Platform::ShowPicture(Web::WebService::Images(), raw, icon, 0);
    }
  }
}

// The shared counter or the mark changes only after a one-second flight, while this call returns
// at once. In count-down plays a wrong answer leaves no trace here.
void QuizProgress::ChangeQuestionIcon(bool isTrue, int qNumber, engine::Vec2 startPosition) {
  auto& tw = world()->tweens();
  engine::Node* layer = canvas != nullptr ? canvas : node();
  if (PlaySettings::scoringMethod == PlayEnums::ScoringMethod::QuestionCount) {
    if (!isTrue) return;
    // Counted at once, although the text follows a second later. The callback reads the total at
    // that moment, so when two answers come quickly the first landing already shows both.
    PlaySettings::trueQC += 1;
    engine::Node* fly = world()->Instantiate(questionIconPrfb, layer);
    if (fly == nullptr) return;
    fly->SetWorldPosition(startPosition);
    if (auto* image = Inner(fly)) {
      image->SetSprite(checkSprite);
      image->color = kRight;
    }
    engine::Vec2 to = QCText != nullptr ? QCText->node()->WorldPosition() : startPosition;
    engine::Vec2 from = startPosition;
    tw.Value(fly, 0, 1, 1, [fly, from, to](float k) {
        fly->SetWorldPosition({from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k});
      }).SetEase(engine::Ease::OutBack);
    tw.Scale(fly, {0, 0}, 0.4f).SetEase(engine::Ease::InQuad).SetDelay(0.7f);
    engine::Text* counter = QCText;
    // An empty tween serves as a one-second timer, matching the length of the flight above.
    tw.Value(fly, 0, 1, 1, [](float) {}).OnComplete([fly, counter] {
      if (counter != nullptr) counter->SetText(std::to_string(PlaySettings::trueQC));
      fly->Destroy();
    });
    return;
  }
  // qNumber is a zero-based index into the strip. A number without a mark is ignored, which also
  // covers a strip that was never filled.
  if (strip == nullptr || qNumber < 0 || qNumber >= static_cast<int>(strip->childCount())) return;
  engine::Node* target = strip->Child(static_cast<size_t>(qNumber));
  const std::string sprite = isTrue ? checkSprite : wrongSprite;
  const engine::Color colour = isTrue ? kRight : kWrong;
  engine::Node* fly = nullptr;
  // A start position at the origin means that there is nowhere to fly from: no flying mark is
  // made, but the mark in the strip still changes after the second has passed.
  if (startPosition.x * startPosition.x + startPosition.y * startPosition.y >= 1e-10f) {
    fly = world()->Instantiate(questionIconPrfb, layer);
    if (fly != nullptr) {
      fly->SetWorldPosition(startPosition);
      if (auto* image = Inner(fly)) {
        image->SetSprite(sprite);
        image->color = colour;
      }
      engine::Vec2 from = startPosition, to = target->WorldPosition();
      // The flying mark takes on the target's size on the way, since marks in a long play are
      // smaller than the prefab.
      tw.Size(fly, target->rect.sizeDelta, 1);
      tw.Value(fly, 0, 1, 1, [fly, from, to](float k) {
          fly->SetWorldPosition({from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k});
        }).SetEase(engine::Ease::OutBack);
    }
  }
  // The callback keeps the id and looks the node up again, because the flying mark may be gone by
  // the time the second is over.
  uint64_t flyId = fly != nullptr ? fly->id() : 0;
  engine::World* w = world();
  // Bound to the target and not to the flying mark, so the change also happens when there was no
  // flight.
  tw.Value(target, 0, 1, 1, [](float) {}).OnComplete([w, target, flyId, sprite, colour] {
    target->rect.scale = {1, 1};
    if (auto* image = Inner(target)) {
      image->SetSprite(sprite);
      image->color = colour;
      image->node()->rect.scale = {0.8f, 0.8f};
    }
    if (flyId != 0)
      if (auto* f = w->FindById(flyId)) f->Destroy();
  });
}

void QuizProgress::DestroyQuestionIcons() {
  if (strip == nullptr) return;
  for (size_t i = 0; i < strip->childCount(); ++i) strip->Child(i)->Destroy();
}

void GameThemeController::Bind(engine::Binder& b) {
  auto opt = [this, &b](const char* n, auto*& ref) {
    if (Ui::HasPart(node(), n)) b(n, ref);
  };
  opt("mainBackground", mainBackground);
  opt("shadowBackground", shadowBackground);
  opt("progressBackground", progressBackground);
  opt("timeBar", timeBar);
}

// A missing node or one without an Image is passed over, so a layout may leave out any of the four
// parts.
void GameThemeController::SetGameTheme(const Models::GameThemeModel& theme) {
  auto paint = [](engine::Node* n, engine::Color c) {
    if (n == nullptr) return;
    if (auto* image = n->GetComponent<engine::Image>()) {
      if (image->gradient) {
        // A soft gradient from the colour to a deeper shade of it.
        image->gradientColors[0] = c;
        image->gradientColors[1] = c * engine::Color{0.55f, 0.55f, 0.6f, 1};
        // The colour now sits in the two gradient stops, so the image's own colour is set to white
        // and does not carry the theme colour a second time.
        image->color = engine::Color::White();
      } else {
        image->color = c;
      }
    }
  };
  paint(mainBackground, theme.sColor);
  paint(shadowBackground, theme.sColor);
  // Time plays give the primary colour to the progress background. Count-down plays give it to the
  // time bar and put half-transparent black behind the progress.
  if (PlaySettings::scoringMethod == PlayEnums::ScoringMethod::Time) {
    paint(progressBackground, theme.pColor);
  } else {
    paint(timeBar, theme.pColor);
    paint(progressBackground, engine::Color{0, 0, 0, 0.5f});
  }
}

}  // namespace Zekora::Controllers
