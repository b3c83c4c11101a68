#pragma once
// Layout groups place their active children in a column, a row or a grid.
// They run every frame in the layout step; ForceRebuild places them at once.
#include "engine/core/component.h"

namespace engine {

// Where the children sit when they do not fill the group.
enum class Alignment {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};
bool ParseAlignment(std::string_view name, Alignment& out);

struct Padding {
  float left = 0, right = 0, top = 0, bottom = 0;
};

class LayoutGroup : public Component {
 public:
  LayoutGroup() { wantsLayout_ = true; }
  Padding padding;
  Alignment childAlignment = Alignment::UpperLeft;
  // Grow the group to fit its children (like a content size fitter).
  bool fitWidth = false, fitHeight = false;
  // Lays out now (and the groups below it).
  void ForceRebuild();
  void Load(const nlohmann::json& j, LoadContext& ctx) override;

 protected:
  // Active children that take part.
  std::vector<Node*> LayoutChildren() const;
  // Puts `child` with its top-left corner at (x, y) from the group's top-left (y down).
  void Place(Node* child, float x, float y, Vec2 size) const;
};

// Children stacked top to bottom (vertical) or left to right (horizontal).
class StackLayoutGroup : public LayoutGroup {
 public:
  float spacing = 0;
  bool controlChildWidth = false, controlChildHeight = false;  // stretch across the group
  bool reverseArrangement = false;
  void Layout() override;
  void Load(const nlohmann::json& j, LoadContext& ctx) override;

 protected:
  explicit StackLayoutGroup(bool vertical) : vertical_(vertical) {}

 private:
  bool vertical_;
};

class VerticalLayoutGroup : public StackLayoutGroup {
 public:
  VerticalLayoutGroup() : StackLayoutGroup(true) {}
};
class HorizontalLayoutGroup : public StackLayoutGroup {
 public:
  HorizontalLayoutGroup() : StackLayoutGroup(false) {}
};

class GridLayoutGroup : public LayoutGroup {
 public:
  enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };
  Vec2 cellSize{100, 100};
  Vec2 spacing;
  Constraint constraint = Constraint::Flexible;
  int constraintCount = 1;
  void Layout() override;
  void Load(const nlohmann::json& j, LoadContext& ctx) override;
};

// Excludes a child from its group's layout when ignoreLayout is set.
class LayoutElement : public Component {
 public:
  bool ignoreLayout = false;
  void Load(const nlohmann::json& j, LoadContext& ctx) override;
};

}  // namespace engine
