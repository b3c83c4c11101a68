/*
 * Moves the home screen between its pages and decides what it opens with. MenuScrollController
 * lays the pages side by side on one strip; code and finished drags both go through ChangePage,
 * which switches pages on and off, loads the new one and moves strip, navigation bar and top bar
 * together. MenuController::Awake may preset the shared currentPage, which
 * MenuScrollController::Start then opens. MenuController also offers UpdateUserInfo, the common
 * way to post profile fields.
 */
#include "client/shell/home/Navigation.h"

#include <algorithm>
#include <cmath>

#include "client/core/WebServiceController.h"
#include "client/shell/GameAnalytics.h"
#include "client/shell/MessageController.h"
#include "client/shell/ShellUi.h"
#include "client/shell/home/Pages.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/tween/tween.h"

namespace Zekora::Controllers {

using engine::Node;

// Keys missing from the scene data keep the present values. A curve name that is given but unknown
// is reported as a load error.
void MenuScrollController::Load(const nlohmann::json& j, engine::LoadContext& ctx) {
  percentThreshold = ctx.Float(j, "percentThreshold", percentThreshold);
  easing = ctx.Float(j, "easing", easing);
  totalPages = ctx.Int(j, "totalPages", totalPages);
  std::string curve = ctx.String(j, "easingCurve", "");
  if (!curve.empty() && !engine::ParseEase(curve, easingCurve))
    ctx.FailAt("easingCurve", "unknown easing curve");
}

void MenuScrollController::Bind(engine::Binder& b) {
  b("navBarButtons", navBarButtons);
  b("navBarSelector", navBarSelector);
  if (Ui::HasPart(node(), "topBar")) b("topBar", topBar);
  if (Ui::HasPart(node(), "pages")) b("pages", pages);
}

// Sizes the strip to the canvas, one screen per page. With 5 pages on a canvas 1080 wide the strip
// is 5400 wide and the page at index 2 starts at x = 2160; the anchors make each page as tall as
// the strip.
void MenuScrollController::Start() {
  if (pages == nullptr) pages = node();
  Node* canvas = Ui::FindCanvas(node());
  engine::Vec2 size = canvas != nullptr ? canvas->Size() : world()->designSize();
  screenWidth = static_cast<int>(size.x);
  screenHeight = size.y;
  pages->SetSize({static_cast<float>(totalPages * screenWidth), pages->Size().y});
  for (size_t i = 0; i < pages->childCount(); ++i) {
    Node* page = pages->Child(i);
    page->rect.anchorMin = {0, 0};
    page->rect.anchorMax = {0, 1};
    page->rect.pivot = {0, 0.5f};
    page->rect.sizeDelta = {static_cast<float>(screenWidth), 0};
    page->rect.anchoredPosition = {static_cast<float>(i) * screenWidth, 0};
  }
  // Opens without sliding the strip and without clearing the dialog queue, which may already hold
  // messages waiting to be shown.
  ChangePage(currentPage, false, false);
}

bool MenuScrollController::TopBarWanted(int page) const {
  return std::find(pagesNeedTopBar.begin(), pagesNeedTopBar.end(), page) != pagesNeedTopBar.end();
}

// Heights are measured from the middle: on a screen 1920 high the bar rests at 960 - 152 = 808. A
// bar 200 high hides at 960 + 50 + 100 = 1110.
float MenuScrollController::TopBarShownY() const {
  return screenHeight / 2 - 152;
}

float MenuScrollController::TopBarHiddenY() const {
  // Past the top edge by the bar's own half height as well, so none of it shows.
  float half = topBar != nullptr ? topBar->Size().y / 2 : 0;
  return screenHeight / 2 + 50 + half;
}

void MenuScrollController::PlaceStrip(float x) {
  pages->rect.anchoredPosition.x = x;
}

// An index out of range is clamped, so -1 opens the first page. Calling it with the current page
// is valid too: that is how a short drag snaps back.
void MenuScrollController::ChangePage(int newPageIndex, bool withAnimation, bool clearDialogQueue) {
  if (pages == nullptr) pages = node();
  int count = static_cast<int>(pages->childCount());
  if (count == 0) return;
  newPageIndex = std::clamp(newPageIndex, 0, count - 1);
  // Only the pages next to the one shown are kept drawn.
  for (int i = 0; i < count; ++i) {
    Node* page = pages->Child(static_cast<size_t>(i));
    Node* content = page->childCount() > 0 ? page->Child(0) : page;
    // Switches the page's first child and leaves the page node in its place on the strip. The
    // neighbours stay active so that a drag can show them; with page 2 open, pages 1 to 3 are on.
    content->SetActive(std::abs(i - newPageIndex) <= 1);
  }
  Node* newPage = pages->Child(static_cast<size_t>(newPageIndex));
  if (auto* pc = newPage->GetComponentInChildren<PageController>()) pc->OnLoad();

  engine::TweenManager& tw = world()->tweens();
  // With a width of 1080, page 2 gives x = -2162.
  int x = -(newPageIndex * screenWidth) - 2;
  // A slide still running would keep pulling the strip towards its old target.
  tw.Cancel(pages);
  if (withAnimation) {
    engine::Vec2 local = pages->LocalPosition();
    // x is an anchored position, but MoveLocal takes a local one. The difference between the two
    // is constant for the strip, so adding it converts the target: local -540 with anchored -1080
    // gives an offset of 540.
    float offset = local.x - pages->rect.anchoredPosition.x;
    tw.MoveLocal(pages, {static_cast<float>(x) + offset, local.y}, easing).SetEase(easingCurve);
  } else {
    PlaceStrip(static_cast<float>(x));
  }

  if (navBarButtons != nullptr) {
    // Child 0 of a button is its label and child 1 its icon. Raising enlarges the icon to 1.5,
    // lifts it to 20 and brings the label up from -90 to -45; lowering reverses this.
    auto raise = [&](int index, bool up) {
      Node* button = navBarButtons->Child(static_cast<size_t>(index));
      if (button == nullptr) return;
      Node* label = button->Child(0);
      Node* icon = button->Child(1);
      if (icon != nullptr) {
        tw.Cancel(icon);
        tw.Scale(icon, up ? engine::Vec2{1.5f, 1.5f} : engine::Vec2{1, 1}, easing).SetEase(easingCurve);
        tw.Move(icon, {icon->rect.anchoredPosition.x, up ? 20.f : 0.f}, easing).SetEase(easingCurve);
      }
      if (label != nullptr) {
        tw.Cancel(label);
        tw.Move(label, {label->rect.anchoredPosition.x, up ? -45.f : -90.f}, easing).SetEase(easingCurve);
      }
    };
    // Normally only the button left behind is lowered. On the first call shownPage_ is negative,
    // so all the others are lowered once to reach a known state.
    if (shownPage_ >= 0 && shownPage_ != newPageIndex) raise(shownPage_, false);
    for (int i = 0; i < static_cast<int>(navBarButtons->childCount()); ++i)
      if (i != newPageIndex && shownPage_ < 0) raise(i, false);
    raise(newPageIndex, true);
    if (navBarSelector != nullptr) {
      // Places the selector at the page's share of the bar: for a width of 1000, 5 pages and index
      // 2, -500 + 400 = -100. The divisor is the configured totalPages, not the number of buttons.
      float w = navBarButtons->Size().x;
      int sx =
          static_cast<int>(-w / 2 + w * static_cast<float>(newPageIndex) / static_cast<float>(totalPages));
      tw.Cancel(navBarSelector);
      tw.Move(navBarSelector, {static_cast<float>(sx), navBarSelector->rect.anchoredPosition.y}, easing)
          .SetEase(easingCurve);
    }
  }
  shownPage_ = newPageIndex;

  if (topBar != nullptr) {
    engine::Vec2 local = topBar->LocalPosition();
    tw.Cancel(topBar);
    if (TopBarWanted(newPageIndex))
      tw.MoveLocal(topBar, {local.x, TopBarShownY()}, 1.f).SetEase(engine::Ease::OutBounce);
    else
      tw.MoveLocal(topBar, {local.x, TopBarHiddenY()}, easing).SetEase(engine::Ease::OutBounce);
  }

  // Stores the target and not the strip's momentary place, since OnDrag measures from this value.
  panelPosition = x;
  currentPage = newPageIndex;
  if (clearDialogQueue) MessageController::ClearQueue();
  // Pages without an entry in gaKeys are not reported.
  if (newPageIndex < static_cast<int>(gaKeys.size()))
    GameAnalytics::Design("GuiClick:" + gaKeys[static_cast<size_t>(newPageIndex)]);
}

void MenuScrollController::OnBeginDrag(engine::PointerEvent& e) {
  pressX_ = e.pressPosition.x;
  // The finger takes over from a slide in progress, which would otherwise move the strip against
  // it.
  world()->tweens().Cancel(pages);
  OnDrag(e);
}

void MenuScrollController::OnDrag(engine::PointerEvent& e) {
  // Follows the finger from the resting place: panelPosition -1082, pressed at 600 and now at 400,
  // gives -1282.
  PlaceStrip(static_cast<float>(panelPosition) - (pressX_ - e.position.x));
}

void MenuScrollController::OnEndDrag(engine::PointerEvent& e) {
  // The drag as a share of the screen, positive towards the left. Pressed at 900 and released at
  // 630 on a width of 1080 gives 0.25, which turns to the next page if percentThreshold is at most
  // that.
  float d = (pressX_ - e.position.x) / static_cast<float>(screenWidth);
  int page = currentPage;
  int last = static_cast<int>(pages->childCount()) - 1;
  if (std::fabs(d) >= percentThreshold) {
    if (d > 0 && page < last) ++page;
    if (d < 0 && page > 0) --page;
  }
  // Called even when the page stays the same, to slide the strip back after a short drag or one
  // past either end. One drag moves by one page at most.
  ChangePage(page, true, true);
}

// Sends each pair as a form field of one POST. Either callback may be empty, and a failure is
// logged before failed is called.
void MenuController::UpdateUserInfo(Node* owner, std::vector<std::pair<std::string, std::string>> info,
                                    Models::Function success, Models::Function failed) {
  WebServiceController<Models::IQModel> ws;
  for (auto& [name, value] : info) ws.data.AddField(name, value);
  ws.Request(
      owner, kChangeUserInfoPath, "POST", true,
      [success](long long, Models::IQModel) {
        if (success) success();
      },
      [failed](long long, std::string error, std::optional<Models::IQModel>) {
        engine::LogError("Retrofit Error On UpdatePusheId: " + error);
        if (failed) failed();
      });
}

void MenuController::Bind(engine::Binder& b) {
  if (Ui::HasPart(node(), "competitionPage")) b("competitionPage", competitionPage);
  if (Ui::HasPart(node(), "scrollMenu")) b("scrollMenu", scrollMenu);
  if (Ui::HasPart(node(), "challenge")) b("challenge", challenge);
}

void MenuController::Awake() {
  // A finished play can hand back the page to open and its game id; an empty page leaves startPage
  // and currentGameID as they were.
  if (takePlayReturn) {
    auto [page, gameId] = takePlayReturn();
    if (!page.empty()) {
      startPage = page;
      currentGameID = gameId;
    }
  }
  // A practice play came back: the strip opens on the exercise list it was started from.
  if (startPage == "single_player") {
    // The return is turned into a strip position here, so startPage goes back to "home" and Start
    // shows the ordinary menu.
    startPage = "home";
    MenuScrollController::currentPage = MenuScrollController::kExercisePage;
  }
}

void MenuController::Start() {
  // The match page and the challenge each open in place of the scroll menu, hence the early
  // returns. If the hook or the challenge node is missing, the menu is shown instead.
  if (startPage == "competition" && openMatchPage) {
    openMatchPage(currentGameID);
    return;
  }
  if (startPage == "challenge" && challenge != nullptr) {
    if (auto* f = challenge->GetComponent<FragmentController>()) f->Load();
    return;
  }
  if (scrollMenu != nullptr) scrollMenu->SetActive(true);
}

void MenuController::GoToCompetationPage() {
  // Recorded as well as opened, so that a later Start with this startPage leads to the match page
  // again.
  startPage = "competition";
  if (openMatchPage) openMatchPage(currentGameID);
}

}  // namespace Zekora::Controllers
