/*
 * Lays out the children of a content node as equal pages in a row and moves that node so that one
 * page fills the view. Start measures and wires everything, then SetPage jumps to the first page.
 * Afterwards a drag moves the content directly, and its release picks a target page for Update to
 * glide to. The glide, the drag and the indicator icons all work from the resting positions that
 * LayoutPages stores, so nothing can be shown before it has run.
 */
#include "client/shell/home/TabViewScroll.h"

#include <algorithm>
#include <cmath>

#include "client/shell/ShellUi.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_rect.h"

namespace IL_TabView {

using engine::Node;
using engine::Vec2;

void TabViewScroll::Load(const nlohmann::json& j, engine::LoadContext& ctx) {
  startingPage = ctx.Int(j, "startingPage", startingPage);
  fastSwipeThresholdTime = ctx.Float(j, "fastSwipeThresholdTime", fastSwipeThresholdTime);
  fastSwipeThresholdDistance = ctx.Float(j, "fastSwipeThresholdDistance", fastSwipeThresholdDistance);
  decelerationRate = ctx.Float(j, "decelerationRate", decelerationRate);
  unselectedPage = ctx.String(j, "unselectedPage", unselectedPage);
  selectedPage = ctx.String(j, "selectedPage", selectedPage);
  useButtons = ctx.Bool(j, "useButtons", useButtons);
  buttonHeight = ctx.Int(j, "buttonHeight", buttonHeight);
}

void TabViewScroll::Bind(engine::Binder& b) {
  // Binds a part only if the node has it; otherwise the pointer stays null, and later code tests
  // for that.
  auto optional = [&](const char* name, Node*& ref) {
    if (Zekora::Controllers::Ui::HasPart(node(), name)) b(name, ref);
  };
  optional("prevButton", prevButton);
  optional("nextButton", nextButton);
  optional("pageSelectionIcons", pageSelectionIcons);
  optional("buttonsContainer", buttonsContainer);
}

void TabViewScroll::LayoutPages() {
  // With a view of 1000 by 1000, three pages and buttons on, the pages sit at x 0, 1000 and 2000,
  // and the content rests at 0, -1000 and -2000. Pages are 880 high; since the content is anchored
  // at mid-height, raising it by 60 leaves the bottom 120 free for the button bar.
  Vec2 view = scrollRectRect->Size();
  int width = static_cast<int>(view.x);
  fastSwipeMaxLimit = width;
  float height = useButtons ? view.y * 0.88f : view.y;
  float raise = useButtons ? view.y * 0.12f / 2 : 0;
  container->rect.anchorMin = container->rect.anchorMax = {0, 0.5f};
  container->rect.pivot = {0, 0.5f};
  container->rect.sizeDelta = {static_cast<float>(pageCount * width), height};
  pagePositions.clear();
  for (int i = 0; i < pageCount; ++i) {
    Node* page = container->Child(static_cast<size_t>(i));
    page->rect.anchorMin = page->rect.anchorMax = {0, 0.5f};
    page->rect.pivot = {0, 0.5f};
    page->rect.sizeDelta = {static_cast<float>(width), height};
    page->rect.anchoredPosition = {static_cast<float>(i * width), 0};
    pagePositions.push_back({-static_cast<float>(i * width), raise});
  }
  if (useButtons && buttonsContainer != nullptr) {
    buttonsContainer->rect.anchorMin = buttonsContainer->rect.anchorMax = {0.5f, 0};
    buttonsContainer->rect.pivot = {0.5f, 0};
    buttonsContainer->rect.sizeDelta = {view.x, view.y * 0.12f};
    buttonsContainer->rect.anchoredPosition = {0, 0};
    float step = view.x / static_cast<float>(pageCount);
    for (int i = 0; i < buttonsCount; ++i) {
      Node* btn = buttonsContainer->Child(static_cast<size_t>(i));
      // Centres the buttons around x 0. Four pages in a width of 800 give a step of 200 and
      // offsets -300, -100, 100, 300; three pages in 900 give -300, 0, 300. An even count needs
      // the extra half step because no button sits in the middle.
      float x = pageCount % 2 == 0
                    ? step * (static_cast<float>(i) - static_cast<float>(pageCount) / 2) + step / 2
                    : step * static_cast<float>(i - (pageCount - 1) / 2);
      btn->rect.anchoredPosition = {x, btn->rect.anchoredPosition.y};
    }
  }
}

void TabViewScroll::Start() {
  scrollRectRect = node();
  scrollRectComponent = node()->GetComponent<engine::ScrollRect>();
  container = node()->FindChild("Content");
  if (container == nullptr) container = node()->Child(0);
  if (container == nullptr) return;
  pageCount = static_cast<int>(container->childCount());
  if (useButtons) {
    buttonsCount = buttonsContainer != nullptr ? static_cast<int>(buttonsContainer->childCount()) : 0;
    // This is settled before LayoutPages, which reads useButtons to decide whether to reserve room
    // for the bar.
    if (buttonsCount != pageCount) {
      engine::LogError("Number of buttons is not equal to number of pages");
      useButtons = false;
      buttonsCount = 0;
    } else {
      for (int i = 0; i < buttonsCount; ++i) {
        auto* b = buttonsContainer->Child(static_cast<size_t>(i))->GetComponent<engine::Button>();
        tabButtons.push_back(b);
        // A child without a Button still gets an entry, null with -1, so that both lists keep the
        // same indexes for OnDisable.
        buttonListeners_.push_back(b != nullptr ? b->AddListener([this, i] { SetPage(i); }) : -1);
      }
    }
  }
  // Must come before SetPage, which does nothing while there are no page positions.
  LayoutPages();
  SetPage(startingPage);

  showPageSelection = false;
  if (!unselectedPage.empty() && !selectedPage.empty() && pageSelectionIcons != nullptr) {
    if (static_cast<int>(pageSelectionIcons->childCount()) != pageCount) {
      engine::LogWarning("Different count of pages and selection icons - will not show page selection");
    } else {
      showPageSelection = true;
      for (int i = 0; i < pageCount; ++i) {
        Node* icon = pageSelectionIcons->Child(static_cast<size_t>(i));
        if (icon->GetComponent<engine::Image>() == nullptr) {
          engine::LogWarning("Page selection icon at position " + std::to_string(i) +
                             " is missing Image component");
          // The loop goes on and still fills the image list, but with the flag cleared
          // SetPageSelection returns at once.
          showPageSelection = false;
        }
        pageSelectionImages.push_back(icon);
      }
    }
  }
  if (showPageSelection) SetPageSelection(currentPage);
  // Reached only when a content node was found, so Update never touches a null container after an
  // early return above.
  started_ = true;
  IL_Start();
}

void TabViewScroll::OnDisable() {
  // The listeners capture `this`, so they are taken off the buttons here by the ids stored beside
  // them.
  for (size_t i = 0; i < tabButtons.size(); ++i)
    if (tabButtons[i] != nullptr) tabButtons[i]->RemoveListener(buttonListeners_[i]);
  tabButtons.clear();
  buttonListeners_.clear();
}

void TabViewScroll::SetPage(int i) {
  if (pagePositions.empty()) return;
  i = std::clamp(i, 0, pageCount - 1);
  container->rect.anchoredPosition = pagePositions[static_cast<size_t>(i)];
  currentPage = i;
  lerp = false;
}

void TabViewScroll::LerpToPage(int i) {
  if (pagePositions.empty()) return;
  i = std::clamp(i, 0, pageCount - 1);
  lerpTo = pagePositions[static_cast<size_t>(i)];
  lerp = true;
  // Changed at once and not on arrival, so a second NextScreen during the glide counts from the
  // target page.
  currentPage = i;
}

int TabViewScroll::NearestPage() const {
  Vec2 at = container->rect.anchoredPosition;
  int best = 0;
  float bestDistance = 0;
  for (size_t i = 0; i < pagePositions.size(); ++i) {
    // Squared distances give the same order as real ones, so no root is needed.
    Vec2 d = at - pagePositions[i];
    float sq = d.x * d.x + d.y * d.y;
    if (i == 0 || sq < bestDistance) {
      best = static_cast<int>(i);
      bestDistance = sq;
    }
  }
  return best;
}

int TabViewScroll::PageAfterDrag(float seconds, float distance, float dragDirectionX) const {
  // With the default limits and a width of 1000, 150 units to the left in 0.2 s turns to the next
  // page. The same move in 0.5 s is no flick: from page 0 the content is 150 from page 0 and 850
  // from page 1, so it returns to page 0. Exactly 100 units is not a flick either, and the clamp
  // keeps a flick at either end on the same page.
  if (seconds < fastSwipeThresholdTime && distance > fastSwipeThresholdDistance &&
      distance < static_cast<float>(fastSwipeMaxLimit))
    // A flick to the left shows the next page.
    return std::clamp(currentPage + (dragDirectionX < 0 ? 1 : -1), 0, pageCount - 1);
  return NearestPage();
}

void TabViewScroll::SetPageSelection(int page) {
  if (!showPageSelection || page == previousPageSelectionIndex) return;
  auto paint = [&](int index, const std::string& sprite) {
    if (index < 0 || index >= static_cast<int>(pageSelectionImages.size())) return;
    Node* n = pageSelectionImages[static_cast<size_t>(index)];
    if (auto* img = n->GetComponent<engine::Image>()) {
      img->sprite = sprite;
      img->SetNativeSize();
    }
  };
  // On the first call the previous index is -1, which `paint` ignores.
  paint(previousPageSelectionIndex, unselectedPage);
  paint(page, selectedPage);
  previousPageSelectionIndex = page;
}

void TabViewScroll::Update(float dt) {
  now_ += dt;
  if (!started_) return;
  if (lerp) {
    Vec2 at = container->rect.anchoredPosition;
    // Covers a share of the remaining way in each frame: at rate 10, a frame of 0.016 s moves 16%
    // of it. The cap at 1 stops a long frame from overshooting; 0.2 s would otherwise give a
    // factor of 2.
    float k = std::min(decelerationRate * dt, 1.f);
    at = at + (lerpTo - at) * k;
    Vec2 rest = lerpTo - at;
    // The limit is squared, so it means half a unit. Moving by shares only creeps closer to the
    // target, so the last bit is snapped to end the glide.
    if (rest.x * rest.x + rest.y * rest.y < 0.25f) {
      at = lerpTo;
      lerp = false;
      if (scrollRectComponent != nullptr) scrollRectComponent->StopMovement();
    }
    container->rect.anchoredPosition = at;
  }
  if (lerp || dragging) SetPageSelection(NearestPage());
  IL_Update();
}

void TabViewScroll::OnBeginDrag(engine::PointerEvent& e) {
  // Ends a running glide, which would otherwise pull the content away from the pointer in Update.
  lerp = false;
  dragging = true;
  timeStamp = now_;
  startPosition = container->rect.anchoredPosition;
  pressX_ = e.pressPosition.x;
  pressContent_ = startPosition;
}

void TabViewScroll::OnDrag(engine::PointerEvent& e) {
  // Measured from the press point and not added up from event to event, so clamping at an end
  // leaves no lasting offset: the content follows again once the pointer is back in range. With
  // three pages of 1000, x stays between -2000 and 0.
  float x = pressContent_.x + (e.position.x - pressX_);
  float minX = pagePositions.empty() ? 0 : pagePositions.back().x;
  container->rect.anchoredPosition.x = std::clamp(x, minX, 0.f);
}

void TabViewScroll::OnEndDrag(engine::PointerEvent& e) {
  dragging = false;
  float moved = container->rect.anchoredPosition.x - startPosition.x;
  (void)e;
  // The distance is that of the content after clamping, so pulling past the first or last page
  // counts as no movement. Its sign gives the direction, negative being left.
  LerpToPage(PageAfterDrag(now_ - timeStamp, std::fabs(moved), moved));
}

}  // namespace IL_TabView
