/*
 * Picks the text for a tutorial key and shows it either as a tooltip or as a full overlay that
 * points at a control. ShowTutorial stores the request in the controller's fields, and the overlay
 * route then runs in stages that read them: ShowOld blocks input and waits, BuildOverlay creates
 * the overlay and may take over the target's click handlers, Close records the dismissal, and
 * TutorialSteps::Finish gives the handlers back and removes the overlay. One set of fields serves
 * one tutorial at a time, so a new request overwrites the previous one.
 */
#include "client/shell/TutorialController.h"

#include <algorithm>

#include "client/core/helpers/AnalyticsHelper.h"
#include "client/core/store/DataManager.h"
#include "client/core/store/GameData.h"
#include "client/shell/BackController.h"
#include "client/shell/GameAnalytics.h"
#include "client/shell/MessageController.h"
#include "client/shell/ShellUi.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/image.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/text.h"

namespace Zekora::Controllers {

using engine::Node;
using engine::NodeRef;
using engine::Vec2;
using Models::TutorialModel;

// Fills the tables once; later calls find them non-empty and leave them alone. The two tables
// don't hold the same keys: "iq", "coin", "xp", "start_sec_set" and "please_wait" exist only in
// tutorials, "reaction" only in tutorials2. A key absent from the table in use shows nothing.
void TutorialController::FillTables() {
  if (tutorials.empty()) {
    tutorials.emplace("welcome", TutorialModel{"نروین",
                                               "سلام\nبه نروین خوش آمدید.\nخیلیا منتظر رقابت با تو هستند. "
                                               "\nاگر برای شروع آماده ای، صفحه رو لمس کن.",
                                               "ﻢﯾﺮﺑ ﻥﺰﺑ"});
    tutorials.emplace("create_new_game",
                      TutorialModel{"رقابت جدید", "با این دکمه میتونی رقابت جدید ایجاد کنی", ""});
    tutorials.emplace(
        "start_set",
        TutorialModel{"شروع بازی", "ایول، حریف پیدا شد!\nحریفت نوبتشو بازی کرده\nالان نوبت توئه", ""});
    tutorials.emplace("finish_first_set",
                      TutorialModel{"آفرین!", "مدت زمان خوبی رو ثبت کردی. برگرد و به رقابتت ادامه بده.", ""});
    tutorials.emplace(
        "restart_set",
        TutorialModel{"تلاش مجدد", "زمانی که ثبت کردی بیشتر از حریفت شد\nبا این دکمه میتونی مجددا تلاش کنی",
                      ""});
    tutorials.emplace(
        "start_sec_set",
        TutorialModel{"چجوری بازی تموم میشه؟",
                      "شما در هر رقابت باید 4 نوبت بازی کنی پس ادامه بده تا این رقابت تموم بشه.", ""});
    tutorials.emplace(
        "iq", TutorialModel{
                  "آی کیو",
                  "سعی کن با بردن رقابت هات آی کیو رو زیاد کنی. چون باعث میشه تو رتبه بندی بیای بالا.", ""});
    tutorials.emplace(
        "coin", TutorialModel{"سکه", "با سکه میتونی راحت تر رقیبات رو شکست بدی و سریعتر پیشرفت کنی.", ""});
    tutorials.emplace(
        "xp",
        TutorialModel{"تجربه و سطح",
                      "هر چی بیشتر بازی کنی تجربه ات هم زیاد میشه. با به دست آوردن تعداد خاصی تجربه میری به "
                      "سطح بعد و هر چی هم که سطحت بیشتر بشه، باعث میشه امکانات بیشتری از بازی برات باز بشن.",
                      ""});
    tutorials.emplace("game_rules", TutorialModel{"قوانین بازی", "", ""});
    tutorials.emplace("rival_personal_page", TutorialModel{"اطلاعات حریف", "", ""});
    tutorials.emplace("please_wait",
                      TutorialModel{"توجه!",
                                    "دوست عزیز؛ ما در حال کار بر روی نروین هستیم و به زودی بخش های متنوعی به "
                                    "بازی اضافه خواهد شد.\nاز صبوری شما متشکریم.",
                                    "ﻡﺪﺷ ﻪﺟﻮﺘﻣ"});
    tutorials.emplace("go_to_exercises",
                      TutorialModel{"بازی تمرینی",
                                    " میتونی در این بخش تمرین کنی \nو خودت رو برای رقابت ها آماده کنی.", ""});
    tutorials.emplace("go_to_ranking", TutorialModel{"رتبه بندی", "از اینجا میتونی رتبه خودت رو ببینی", ""});
    tutorials.emplace("choose_mini_game",
                      TutorialModel{"", "خب، حالا نوبت توئه که نوع بازی رو انتخاب کنی.", ""});
    tutorials.emplace("change_mini_game",
                      TutorialModel{"", "برای تغییر بازی پیشنهادی میتونی از این دو گزینه استفاده کنی", ""});
    tutorials.emplace(
        "create_sec_game",
        TutorialModel{
            "", "هر وقت منتظری تا رقیب هات نوبتشون رو بازی کنن، میتونی با زدن این دکمه بازی جدید ایجاد کنی",
            ""});
    tutorials.emplace("how_to_finish_game",
                      TutorialModel{"", "الان باید صبر کنی تا حریفت نوبتش رو بازی کنه", ""});
    tutorials.emplace(
        "see_rival_time",
        TutorialModel{"", "راستی از الان با این دکمه میتونی مدت زمان حریفت تو هر نوبت رو ببینی", ""});
    tutorials.emplace("decrease_wrong_time",
                      TutorialModel{"", "مدت زمانی که با زدن هر غلط جریمه میشی رو کاهش بده", ""});
    tutorials.emplace("freeze_time", TutorialModel{"", "زمان رو متوقف کن", ""});
  }
  // The text sits in the title here because the tooltip route passes on the title alone. "welcome"
  // can also have a description, since it gets the overlay, which shows both.
  if (tutorials2.empty()) {
    tutorials2.emplace("welcome",
                       TutorialModel{"سلام رفیق", "به نروین خوش اومدی\n بیا یکم با بازی آشنات کنم.", ""});
    tutorials2.emplace("create_new_game", TutorialModel{"بازی رقابتی جدید بساز", "", ""});
    tutorials2.emplace("start_set", TutorialModel{"نوبتت رو بازی کن", "", ""});
    tutorials2.emplace("finish_first_set", TutorialModel{"برگرد به ادامه رقابت", "", ""});
    tutorials2.emplace("how_to_finish_game", TutorialModel{"برگرد به صفحه اصلی", "", ""});
    tutorials2.emplace(
        "create_sec_game",
        TutorialModel{"تا حریفت نوبتشو بازی میکنه \n میتونی دوباره بازی جدید ایجاد کنی", "", ""});
    tutorials2.emplace("game_rules", TutorialModel{"قوانین رقابت ها رو حتما بخوان", "", ""});
    tutorials2.emplace("rival_personal_page", TutorialModel{"اطلاعات حریف رو ببین", "", ""});
    tutorials2.emplace("go_to_exercises", TutorialModel{"اینجا میتونی انواع بازی ها رو تمرین کنی", "", ""});
    tutorials2.emplace("go_to_ranking", TutorialModel{"از اینجا میتونی رتبه خودت رو ببینی", "", ""});
    tutorials2.emplace("restart_set",
                       TutorialModel{"زمانت زیاد خوب نشد! \n بد نیست دوباره امتحان کنی", "", ""});
    tutorials2.emplace("choose_mini_game", TutorialModel{"بازی پیشنهاد شده رو انتخاب کن", "", ""});
    tutorials2.emplace(
        "change_mini_game",
        TutorialModel{"برای تغییر بازی پیشنهادی \n میتونی از این دو گزینه استفاده کنی", "", ""});
    tutorials2.emplace("see_rival_time", TutorialModel{"با این دکمه مدت زمان حریفت رو ببین", "", ""});
    tutorials2.emplace("decrease_wrong_time",
                       TutorialModel{"مدت زمانی که با زدن هر غلط \n جریمه میشی رو کاهش بده", "", ""});
    tutorials2.emplace("freeze_time", TutorialModel{"زمان رو متوقف کن", "", ""});
    tutorials2.emplace(
        "reaction",
        TutorialModel{"میتونی بر روی نوبت هایی که بازی کردی کلیک کنی\n و برای رقیبت شکلک بفرستی!", "", ""});
  }
  // A key listed here gets the overlay even in the "new" style, with its text still taken from
  // tutorials2.
  if (blockList.empty()) blockList.push_back("welcome");
}

namespace {

bool Contains(const std::vector<std::string>& v, const std::string& key) {
  return std::find(v.begin(), v.end(), key) != v.end();
}

// Falls back to "new" while there is no game data, so a tutorial requested that early uses
// tutorials2.
std::string TutorialType() {
  using Project::Common::Controllers::DataManager;
  return DataManager::gameData ? DataManager::gameData->remoteConfigs.tutorialType : std::string("new");
}

}  // namespace

// The overlay's timed steps; friends of the controller so they can read its state.
struct TutorialSteps {
  // The node is looked up again after the wait because it may be gone by then; the sequence then
  // ends without building anything.
  static engine::Sequence Show(NodeRef self, float delay) {
    co_await engine::Wait(delay);
    Node* n = self.Get();
    if (n == nullptr) co_return;
    auto* tc = n->GetComponent<TutorialController>();
    if (tc == nullptr) co_return;
    tc->BuildOverlay();
  }
  // Works from the hand's position, so BuildOverlay must place the hand before it starts this
  // sequence.
  static engine::Sequence PlaceTextBox(NodeRef self) {
    co_await engine::Wait(0.1);
    Node* n = self.Get();
    if (n == nullptr) co_return;
    auto* tc = n->GetComponent<TutorialController>();
    Node* overlay = tc != nullptr ? tc->overlayRef_.Get() : nullptr;
    Node* target = tc != nullptr ? tc->itemRef_.Get() : nullptr;
    if (overlay == nullptr || target == nullptr) co_return;
    Node* hand = overlay->Child(1);
    Node* box = overlay->Child(2);
    if (hand == nullptr || box == nullptr) co_return;
    Node* space = overlay;
    Vec2 half = space->Size() * 0.5f;
    float boxHeight = box->Size().y;
    Vec2 handPos = hand->LocalPosition();
    // The box hangs below its top edge (pivot at the top).
    float y = handPos.y - 150;
    // Flips the box above the target when it would run off the bottom. With an overlay 1920 high
    // the limit is -960. A target 120 high with pivot 0.5 at y -600 puts the hand at -675 and the
    // box top at -825, so a box 300 high would end at -1125. The new top is -600 + 60 + 50 + 300 =
    // -190, which leaves the box bottom at -490, 50 above the target's upper edge at -540.
    if (y - boxHeight < -half.y) {
      Vec2 t = Ui::ToSpace(target, {0, 0}, space);
      y = t.y + target->Size().y * (1 - target->rect.pivot.y) + 50 + boxHeight;
    }
    // Only y is computed; x keeps the value it has in the overlay prefab.
    Vec2 boxPos = box->LocalPosition();
    box->SetLocalPosition({boxPos.x, y});
    if (tc->type == TutorialController::Type::OptionalClick)
      if (Node* marker = overlay->Child(3)) {
        // The marker is active only for OptionalClick, so the other types don't need it moved.
        Vec2 m = marker->LocalPosition();
        marker->SetLocalPosition({m.x, handPos.y - 30});
      }
  }
  // Ends the tutorial half a second after Close, which leaves time for the hide animation.
  // fromTarget tells whether the player pressed the target itself or the overlay around it.
  static engine::Sequence Finish(NodeRef self, bool fromTarget) {
    co_await engine::Wait(0.5);
    Node* n = self.Get();
    if (n == nullptr) co_return;
    auto* tc = n->GetComponent<TutorialController>();
    if (tc == nullptr) co_return;
    Node* target = tc->itemRef_.Get();
    engine::Button* button = target != nullptr ? target->GetComponent<engine::Button>() : nullptr;
    // NoClick never replaced the target's handlers, so there is nothing to restore;
    // originalClickEvent could still hold those of an earlier tutorial.
    if (button != nullptr && tc->type != TutorialController::Type::NoClick) {
      button->onClick = tc->originalClickEvent;
      // The press that closed the tutorial reached only the replacement handler, so the target's
      // own action is run now. A tap on the overlay only dismisses.
      if (fromTarget) tc->RunOriginalClickEvent();
    }
    // Runs after the target's own handlers and while the overlay node still exists.
    if (tc->onCloseTutorial) tc->onCloseTutorial();
    if (Node* overlay = tc->overlayRef_.Get()) overlay->Destroy();
    tc->tutorial = nullptr;
    // Undoes the lift from BuildOverlay, so the target sorts with its surroundings again.
    if (target != nullptr) target->overrideSorting = false;
    BackController::disableBack = false;
  }
};

void TutorialController::ShowTutorial(Node* container_, Node* item_, Type type_, std::string tutorialKey_,
                                      Function onClick_, bool showHand_, float delay,
                                      Function onCloseTutorial_, float backAlpha_) {
  // The tables must be filled before the lookups below.
  FillTables();
  container = container_;
  item = item_;
  itemRef_ = NodeRef(item_);
  type = type_;
  tutorialKey = std::move(tutorialKey_);
  onClick = std::move(onClick_);
  showHand = showHand_;
  onCloseTutorial = std::move(onCloseTutorial_);
  backAlpha = backAlpha_;
  // Arms Close again; it stays true after a dismissal until the next request.
  clicked = false;

  const std::map<std::string, TutorialModel>* table = &tutorials;
  if (TutorialType() == "new") {
    auto it = tutorials2.find(tutorialKey);
    if (it == tutorials2.end()) return;
    // Tooltip route: it needs an item to point at, and without one nothing is shown. It returns
    // before the button checks and never reaches ShowOld, so type, delay and backAlpha have no
    // effect here.
    if (!Contains(blockList, tutorialKey)) {
      if (item != nullptr)
        MessageController::ShowToolTip(this, it->second.title, item, container, false, onCloseTutorial, true,
                                       tutorialKey, tutorialKey != "choose_mini_game");
      return;
    }
    table = &tutorials2;
  }
  auto it = table->find(tutorialKey);
  if (it == table->end()) return;
  // ForceClick and OptionalClick put a handler on the item, so it must exist and carry a button.
  // Checking here, before ShowOld, means a misuse neither disables back handling nor creates a
  // blocker.
  if (type != Type::NoClick) {
    if (item == nullptr) {
      engine::LogError(kItemMissing);
      return;
    }
    if (item->GetComponent<engine::Button>() == nullptr) {
      engine::LogError(kItemNotButton);
      return;
    }
  }
  // Copied, because BuildOverlay reads it only after the delay.
  selectedTutorial = it->second;
  ShowOld(delay);
}

void TutorialController::ShowOld(float delay) {
  engine::World* w = world();
  Node* canvas = Ui::FindCanvas(container != nullptr ? container : node());
  if (w == nullptr || canvas == nullptr) return;
  // Back stays off through the delay and the whole overlay; Finish turns it on again, or
  // BuildOverlay if the overlay can't be created.
  BackController::disableBack = true;
  // Nothing on the screen takes a tap until the overlay is up.
  if (Node* blocker = w->Instantiate(kBlocker, canvas)) {
    // The blocker outlives the delay by one second: with a delay of 0.5 the overlay is built at
    // 0.5 and the blocker goes at 1.5.
    NodeRef b(blocker);
    Ui::RunAfter(
        blocker, delay + 1,
        [b] {
          if (Node* n = b.Get()) n->Destroy();
        },
        "tutorial blocker");
  }
  w->StartSequence(node(), TutorialSteps::Show(NodeRef(node()), delay), "tutorial");
}

// Depends on the prefab's child order: 0 holds the dimming image as its own first child, 1 is the
// hand, 2 the text box with title and description, 3 the marker.
void TutorialController::BuildOverlay() {
  engine::World* w = world();
  Node* canvas = Ui::FindCanvas(container != nullptr ? container : node());
  if (w == nullptr || canvas == nullptr) return;
  GameAnalytics::Design(Helpers::AnalyticsEvents::Tutorial(tutorialKey));

  Node* overlay = w->Instantiate(kOverlay, canvas);
  if (overlay == nullptr) {
    // No overlay means Finish will never run, so back handling is released here.
    BackController::disableBack = false;
    return;
  }
  tutorial = overlay;
  overlayRef_ = NodeRef(overlay);
  if (Node* dim = overlay->Child(0) ? overlay->Child(0)->Child(0) : nullptr)
    if (auto* img = dim->GetComponent<engine::Image>()) img->SetAlpha(backAlpha);
  Node* hand = overlay->Child(1);
  Node* box = overlay->Child(2);
  Node* marker = overlay->Child(3);
  if (box != nullptr) {
    Ui::SetText(box->Child(0), selectedTutorial.title);
    Ui::SetText(box->Child(1), selectedTutorial.description);
    // Some entries, such as "choose_mini_game" in tutorials, have no title; hiding the node keeps
    // an empty title from showing.
    if (box->Child(0) != nullptr) box->Child(0)->SetActive(!selectedTutorial.title.empty());
  }
  // The layout must reflect the new texts before positions and sizes are read below.
  w->ForceLayout();

  Node* target = itemRef_.Get();
  if (target != nullptr && hand != nullptr) {
    Vec2 pos = Ui::ToSpace(target, {0, 0}, overlay);
    // Puts the hand 30 to the right of the target's pivot and 15 below its lower edge. For a
    // height of 100 and pivot 0.5 that is 15 + 50 = 65 below the pivot.
    hand->SetLocalPosition({pos.x + 30, pos.y - (15 + target->Size().y * target->rect.pivot.y)});
    // The target is lifted above the overlay so it stays visible and can be pressed.
    target->overrideSorting = true;
    target->sortingOrder = 2;
    w->StartSequence(node(), TutorialSteps::PlaceTextBox(NodeRef(node())), "tutorial text box");
  }
  if (hand != nullptr) hand->SetActive(target != nullptr && showHand);
  if (marker != nullptr) marker->SetActive(type == Type::OptionalClick);

  NodeRef self(node());
  if (type != Type::NoClick && target != nullptr) {
    auto* button = target->GetComponent<engine::Button>();
    // The handlers must be saved before RemoveAll, or Finish would have nothing to give back. The
    // button is present because ShowTutorial demands one for these types.
    originalClickEvent = button->onClick;
    button->onClick.RemoveAll();
    button->AddListener([self] {
      if (Node* n = self.Get())
        if (auto* tc = n->GetComponent<TutorialController>()) tc->Close(true);
    });
  }
  // The overlay's own button catches taps outside the target. With ForceClick it gets no listener,
  // so only pressing the target closes the tutorial; with NoClick it is the only way to close it.
  if (auto* catcher = overlay->GetComponent<engine::Button>()) {
    catcher->RemoveAllListeners();
    if (type != Type::ForceClick)
      catcher->AddListener([self] {
        if (Node* n = self.Get())
          if (auto* tc = n->GetComponent<TutorialController>()) tc->Close(false);
      });
  }
  Ui::PlayAnimation(overlay, "tutorial_show");
}

void TutorialController::Close(bool fromTarget) {
  // The overlay stays up for half a second after the first tap, and a second tap would otherwise
  // start Finish twice and run the callbacks again.
  if (clicked) return;
  clicked = true;
  // The key is recorded at the tap, before the hide animation, so it doesn't depend on Finish
  // completing.
  Models::GameData::ChangeExtraData(node(), tutorialKey, "true", "add");
  Ui::PlayAnimation(overlayRef_.Get(), "tutorial_hide");
  world()->StartSequence(node(), TutorialSteps::Finish(NodeRef(node()), fromTarget), "tutorial close");
}

void TutorialController::RunOriginalClickEvent() {
  originalClickEvent.Invoke();
}

}  // namespace Zekora::Controllers
