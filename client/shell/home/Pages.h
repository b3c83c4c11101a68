#pragma once
// The pieces the home screen's pages are made of: overlay pages that slide in and out, the
// first-time set-up of each page, and a list view that hands sideways drags to the page strip.
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/node.h"
#include "engine/ui/scroll_rect.h"

namespace Zekora::Controllers {

// The first component of type T anywhere in the scene `from` belongs to.
template <class T>
T* FindInScene(const engine::Node* from) {
  if (from == nullptr) return nullptr;
  const engine::Node* top = from;
  while (top->parent() != nullptr && top->parent()->parent() != nullptr) top = top->parent();
  return top->GetComponentInChildren<T>();
}

// A button that switches the home screen's page strip to one page.
class PageButton : public engine::Behaviour {
 public:
  int page = 0;
  void Load(const nlohmann::json& j, engine::LoadContext& ctx) override;
  void Awake() override;
};

// A component on a page that fills it the first time the page is shown.
class PageLoadHandler {
 public:
  virtual ~PageLoadHandler() = default;
  virtual void OnPageLoad() = 0;
};

// On each page's content. Its first OnLoad fires `onLoad` (which the page's own components
// join when they wake) and never again.
class PageController : public engine::Behaviour {
 public:
  engine::Event<> onLoad;
  bool initialized = false;
  void OnLoad();
  void Awake() override;
};

// An overlay page (match screen, challenge page, search, profile, rules, about).
class FragmentController : public engine::Behaviour {
 public:
  bool disableOnStart = false;
  void Load();
  void UnLoad();
  void Deactivate();
  void Load(const nlohmann::json& j, engine::LoadContext& ctx) override;
  void Awake() override;
};

// A list inside the page strip: up-and-down drags scroll it, sideways drags move the strip.
class MyScrollView : public engine::ScrollRect {
 public:
  bool Dragging = false;
  void OnBeginDrag(engine::PointerEvent& e) override;
  void OnDrag(engine::PointerEvent& e) override;
  void OnEndDrag(engine::PointerEvent& e) override;

 private:
  engine::Component* forwardTo_ = nullptr;
};

}  // namespace Zekora::Controllers
