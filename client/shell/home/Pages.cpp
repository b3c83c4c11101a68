/*
 * Lets buttons turn the page strip, fills a page once, shows and hides overlay pages with
 * animations, and shares drags between a list and the strip around it. A page gathers its fill
 * handlers when it wakes and runs them on its first OnLoad. A list picks the receiver of a drag
 * when the drag begins, and that choice holds until it ends.
 */
#include "client/shell/home/Pages.h"

#include <cmath>

#include "client/shell/ShellUi.h"
#include "client/shell/home/Navigation.h"
#include "engine/core/node.h"
#include "engine/core/registry.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"

namespace Zekora::Controllers {

namespace {
// The page's own components that fill it, in the order they sit below the page.
void CollectHandlers(engine::Node* n, std::vector<PageLoadHandler*>& out) {
  // PageLoadHandler is a plain interface and not a component type, so a cast on each component
  // finds it.
  for (auto& c : n->components())
    if (auto* h = dynamic_cast<PageLoadHandler*>(c.get())) out.push_back(h);
  for (size_t i = 0; i < n->childCount(); ++i) CollectHandlers(n->Child(i), out);
}
}  // namespace

void PageButton::Load(const nlohmann::json& j, engine::LoadContext& ctx) {
  page = ctx.Int(j, "page", page);
}

void PageButton::Awake() {
  if (auto* b = node()->GetComponent<engine::Button>())
    b->AddListener([this] {
      // Looked up on each press, so the strip need not exist yet when the button wakes.
      if (auto* strip = FindInScene<MenuScrollController>(node())) strip->ChangePage(page);
    });
}

void PageController::Awake() {
  std::vector<PageLoadHandler*> handlers;
  CollectHandlers(node(), handlers);
  for (PageLoadHandler* h : handlers) onLoad.Add([h] { h->OnPageLoad(); });
}

void PageController::OnLoad() {
  if (initialized) return;
  // Set before the handlers run, so a handler that calls OnLoad again cannot start a second fill.
  initialized = true;
  onLoad.Invoke();
}

void FragmentController::Load(const nlohmann::json& j, engine::LoadContext& ctx) {
  disableOnStart = ctx.Bool(j, "disableOnStart", disableOnStart);
}

void FragmentController::Awake() {
  if (disableOnStart) node()->SetActive(false);
}

void FragmentController::Load() {
  node()->SetActive(true);
  node()->SetAsLastSibling();
  Ui::PlayAnimation(node(), "LoadPage");
}

void FragmentController::UnLoad() {
  Ui::PlayAnimation(node(), "UnLoadPage");
  // The node may be gone when the half second is over, so the callback holds a NodeRef and tests
  // it.
  engine::NodeRef self(node());
  Ui::RunAfter(node(), 0.5, [self] {
    if (engine::Node* n = self.Get()) n->SetActive(false);
  });
}

void FragmentController::Deactivate() {
  node()->SetActive(false);
}

void MyScrollView::OnBeginDrag(engine::PointerEvent& e) {
  Dragging = true;
  engine::Vec2 moved = e.position - e.pressPosition;
  forwardTo_ = nullptr;
  // Equal movement counts as vertical: (10, 10) scrolls the list, while (11, 10) looks for a
  // handler above it.
  if (std::fabs(moved.x) > std::fabs(moved.y)) {
    // Sideways: the nearest drag handler above the list (the page strip) takes it.
    for (engine::Node* n = node()->parent(); n != nullptr && forwardTo_ == nullptr; n = n->parent())
      for (auto& c : n->components())
        if (c->HandlesDrag() && c->isActiveAndEnabled()) {
          forwardTo_ = c.get();
          break;
        }
  }
  if (forwardTo_ != nullptr)
    forwardTo_->OnBeginDrag(e);
  else
    ScrollRect::OnBeginDrag(e);
}

void MyScrollView::OnDrag(engine::PointerEvent& e) {
  if (forwardTo_ != nullptr)
    forwardTo_->OnDrag(e);
  else
    ScrollRect::OnDrag(e);
}

void MyScrollView::OnEndDrag(engine::PointerEvent& e) {
  Dragging = false;
  if (forwardTo_ != nullptr) {
    forwardTo_->OnEndDrag(e);
    forwardTo_ = nullptr;
  } else {
    ScrollRect::OnEndDrag(e);
  }
}

}  // namespace Zekora::Controllers
