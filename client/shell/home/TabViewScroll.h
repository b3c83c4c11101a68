#pragma once
// A sideways paged view that snaps: a quick flick turns one page, a slow drag settles on the
// nearest page, and the content glides there. Optional buttons (one per page) and page
// indicator dots.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
class Node;
class Button;
class ScrollRect;
}  // namespace engine

namespace IL_TabView {

class TabViewScroll : public engine::Behaviour {
 public:
  int startingPage = 0;
  float fastSwipeThresholdTime = 0.3f;
  float fastSwipeThresholdDistance = 100;
  float decelerationRate = 10;
  engine::Node* prevButton = nullptr;
  engine::Node* nextButton = nullptr;
  std::string unselectedPage;  // indicator pictures
  std::string selectedPage;
  engine::Node* pageSelectionIcons = nullptr;
  engine::Node* buttonsContainer = nullptr;
  bool useButtons = false;
  int buttonHeight = 0;
  int fastSwipeMaxLimit = 0;
  engine::ScrollRect* scrollRectComponent = nullptr;
  engine::Node* scrollRectRect = nullptr;
  engine::Node* container = nullptr;
  int pageCount = 0;
  int currentPage = 0;
  int buttonsCount = 0;
  bool lerp = false;
  engine::Vec2 lerpTo;
  std::vector<engine::Vec2> pagePositions;
  bool dragging = false;
  float timeStamp = 0;
  engine::Vec2 startPosition;
  std::vector<engine::Button*> tabButtons;
  bool showPageSelection = false;
  int previousPageSelectionIndex = -1;
  std::vector<engine::Node*> pageSelectionImages;

  void SetPage(int i);
  void LerpToPage(int i);
  void NextScreen() { LerpToPage(currentPage + 1); }
  void PreviousScreen() { LerpToPage(currentPage - 1); }
  // The page whose resting position is nearest the content's (first wins on ties).
  int NearestPage() const;
  // Where a drag released after `seconds` and `distance` units goes.
  int PageAfterDrag(float seconds, float distance, float dragDirectionX) const;

  virtual void IL_Start() {}
  virtual void IL_Update() {}

  void Load(const nlohmann::json& j, engine::LoadContext& ctx) override;
  void Bind(engine::Binder& b) override;
  void Start() override;
  void Update(float dt) override;
  void OnDisable() override;
  bool IsPointerTarget() const override { return true; }
  bool HandlesDrag() const override { return true; }
  void OnBeginDrag(engine::PointerEvent& e) override;
  void OnDrag(engine::PointerEvent& e) override;
  void OnEndDrag(engine::PointerEvent& e) override;

 private:
  void SetPageSelection(int page);
  void LayoutPages();
  std::vector<int> buttonListeners_;
  bool started_ = false;
  float now_ = 0;
  engine::Vec2 pressContent_;
  float pressX_ = 0;
};

// A sample that keeps both hooks empty.
class IL_testing : public TabViewScroll {
 public:
  void IL_Start() override {}
  void IL_Update() override {}
};

}  // namespace IL_TabView
