/*
 * Sizes and places the children of a node in a column, a row or a grid. Each Layout collects the
 * participating children, measures them, fits the group to them if asked, then reads the group's
 * size again and hands offsets to Place. Fitting has to come before placing, since alignment and
 * stretching depend on the final size. ForceRebuild runs this over a whole subtree, children
 * before parents, because a fitted child changes what its parent measures.
 */
#include "engine/ui/layout_group.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/node.h"
#include "engine/core/registry.h"

namespace engine {
namespace {

// 0 = start (left / top), 0.5 = middle, 1 = end (right / bottom).
float HorizontalFactor(Alignment a) {
  switch (a) {
    case Alignment::UpperLeft:
    case Alignment::MiddleLeft:
    case Alignment::LowerLeft:
      return 0;
    case Alignment::UpperCenter:
    case Alignment::MiddleCenter:
    case Alignment::LowerCenter:
      return 0.5f;
    default:
      return 1;
  }
}
// Zero is the top because the layouts measure y downwards from the group's upper edge; Place turns
// it into the node's upward y.
float VerticalFactor(Alignment a) {
  switch (a) {
    case Alignment::UpperLeft:
    case Alignment::UpperCenter:
    case Alignment::UpperRight:
      return 0;
    case Alignment::MiddleLeft:
    case Alignment::MiddleCenter:
    case Alignment::MiddleRight:
      return 0.5f;
    default:
      return 1;
  }
}

// The size a child asks for: its components' preference, else its current size.
Vec2 ChildPreferredSize(const Node* child) {
  Vec2 s = child->Size();
  for (auto& c : child->components()) {
    Vec2 p = c->PreferredSize();
    if (p.x >= 0) s.x = p.x;
    if (p.y >= 0) s.y = p.y;
    // The first component with a preference on either axis decides, and later ones are not asked.
    // A preference of {120, -1} on an 80 by 40 child gives 120 by 40.
    if (p.x >= 0 || p.y >= 0) break;
  }
  return s;
}

// Fits `group` to `want` along the axes asked for, keeping its pivot in place.
void FitGroup(Node* group, bool fitW, bool fitH, Vec2 want) {
  Vec2 s = group->Size();
  if (fitW) s.x = want.x;
  if (fitH) s.y = want.y;
  if (fitW || fitH) group->SetSize(s);
}

// Visits children before the node's own groups, so their fitted sizes are ready to be measured. A
// disabled group is not laid out, but the groups below it still are; an inactive or destroyed
// child is skipped with its whole subtree.
void RebuildTree(Node* n) {
  for (size_t i = 0; i < n->childCount(); ++i) {
    Node* c = n->Child(i);
    if (c->activeSelf() && !c->destroyed()) RebuildTree(c);
  }
  for (auto& c : n->components())
    if (auto* g = dynamic_cast<LayoutGroup*>(c.get()); g && g->enabled()) g->Layout();
}

}  // namespace

// The match is exact, including case. On failure the output is left alone, so the caller's current
// alignment survives.
bool ParseAlignment(std::string_view name, Alignment& out) {
  static const struct {
    const char* name;
    Alignment a;
  } kNames[] = {{"upperLeft", Alignment::UpperLeft},       {"upperCenter", Alignment::UpperCenter},
                {"upperRight", Alignment::UpperRight},     {"middleLeft", Alignment::MiddleLeft},
                {"middleCenter", Alignment::MiddleCenter}, {"middleRight", Alignment::MiddleRight},
                {"lowerLeft", Alignment::LowerLeft},       {"lowerCenter", Alignment::LowerCenter},
                {"lowerRight", Alignment::LowerRight}};
  for (auto& k : kNames)
    if (name == k.name) {
      out = k.a;
      return true;
    }
  return false;
}

void LayoutGroup::ForceRebuild() {
  if (!node()) return;
  // Sizes first, from the leaves up (a fitted child group tells its parent how
  // tall it is), then once more from here down so stretched children re-place theirs.
  RebuildTree(node());
  // Called directly, so this group is laid out even when disabled, which RebuildTree would have
  // skipped.
  Layout();
  for (size_t i = 0; i < node()->childCount(); ++i) {
    Node* c = node()->Child(i);
    if (!c->activeSelf() || c->destroyed()) continue;
    for (auto& comp : c->components())
      if (auto* g = dynamic_cast<LayoutGroup*>(comp.get()); g && g->enabled()) g->Layout();
  }
}

void LayoutGroup::Load(const nlohmann::json& j, LoadContext& ctx) {
  if (auto it = j.find("padding"); it != j.end()) {
    // One number sets all four sides. An object changes just the sides it names.
    if (it->is_number()) {
      float p = it->get<float>();
      padding = {p, p, p, p};
    } else if (it->is_object()) {
      padding.left = ctx.Float(*it, "left", padding.left);
      padding.right = ctx.Float(*it, "right", padding.right);
      padding.top = ctx.Float(*it, "top", padding.top);
      padding.bottom = ctx.Float(*it, "bottom", padding.bottom);
    } else {
      ctx.FailAt("padding", "expected a number or {left, right, top, bottom}");
    }
  }
  std::string a = ctx.String(j, "childAlignment", "");
  if (!a.empty() && !ParseAlignment(a, childAlignment))
    ctx.FailAt("childAlignment", "unknown alignment \"" + a + "\"");
  fitWidth = ctx.Bool(j, "fitWidth", fitWidth);
  fitHeight = ctx.Bool(j, "fitHeight", fitHeight);
}

// Decides who takes part: active, living children in sibling order, minus those whose enabled
// LayoutElement opts out. A disabled element has no say, so its child is laid out as usual.
std::vector<Node*> LayoutGroup::LayoutChildren() const {
  std::vector<Node*> out;
  if (!node()) return out;
  for (size_t i = 0; i < node()->childCount(); ++i) {
    Node* c = node()->Child(i);
    if (!c->activeSelf() || c->destroyed()) continue;
    auto* e = c->GetComponent<LayoutElement>();
    if (e && e->enabled() && e->ignoreLayout) continue;
    out.push_back(c);
  }
  return out;
}

// Takes offsets from the group's top-left corner, y growing downwards, to the child's top-left
// corner. For a group rect of {-100, -50, 200, 100} and a 40 by 20 child with a centred pivot,
// offsets 10 and 5 put the pivot at (-70, 35). The caller must have checked node().
void LayoutGroup::Place(Node* child, float x, float y, Vec2 size) const {
  Rect r = node()->LocalRect();
  child->SetSize(size);
  // Read back after resizing, so the pivot offset is based on the size the node really has.
  Vec2 s = child->Size();
  // Top-left of the group's rect is (r.x, r.y + r.h) in its own space (y up).
  Vec2 pivotAt{r.x + x + child->rect.pivot.x * s.x, r.y + r.h - y - s.y + child->rect.pivot.y * s.y};
  child->SetLocalPosition(pivotAt);
}

// ---- Vertical / horizontal

void StackLayoutGroup::Load(const nlohmann::json& j, LoadContext& ctx) {
  LayoutGroup::Load(j, ctx);
  spacing = ctx.Float(j, "spacing", spacing);
  controlChildWidth = ctx.Bool(j, "controlChildWidth", controlChildWidth);
  controlChildHeight = ctx.Bool(j, "controlChildHeight", controlChildHeight);
  reverseArrangement = ctx.Bool(j, "reverseArrangement", reverseArrangement);
}

void StackLayoutGroup::Layout() {
  if (!node()) return;
  std::vector<Node*> kids = LayoutChildren();
  // Reverses this local list alone; the node's sibling order is untouched.
  if (reverseArrangement) std::reverse(kids.begin(), kids.end());
  // Sizes: the main axis from each child, the cross axis stretched when asked.
  std::vector<Vec2> sizes;
  sizes.reserve(kids.size());
  float mainTotal = 0, crossMax = 0;
  for (Node* k : kids) {
    Vec2 s = k->Size();
    // Just the main axis takes the preferred size here. Stretching across has to wait until the
    // group's own size is settled below.
    if (vertical_ ? controlChildHeight : controlChildWidth) {
      Vec2 p = ChildPreferredSize(k);
      if (vertical_)
        s.y = p.y;
      else
        s.x = p.x;
    }
    sizes.push_back(s);
    mainTotal += vertical_ ? s.y : s.x;
    crossMax = std::max(crossMax, vertical_ ? s.x : s.y);
  }
  // Gaps lie between children, so three of 50 with spacing 10 make 170. Without the check an empty
  // list would wrap the unsigned size() - 1 to a huge number.
  if (!kids.empty()) mainTotal += spacing * static_cast<float>(kids.size() - 1);
  float padMain = vertical_ ? padding.top + padding.bottom : padding.left + padding.right;
  float padCross = vertical_ ? padding.left + padding.right : padding.top + padding.bottom;
  if (vertical_)
    FitGroup(node(), fitWidth, fitHeight, {crossMax + padCross, mainTotal + padMain});
  else
    FitGroup(node(), fitWidth, fitHeight, {mainTotal + padMain, crossMax + padCross});

  // Read after fitting. A group fitted along its main axis has no leftover space there, so
  // alignment then makes no difference on that axis.
  Vec2 size = node()->Size();
  float innerW = size.x - padding.left - padding.right;
  float innerH = size.y - padding.top - padding.bottom;
  float fx = HorizontalFactor(childAlignment), fy = VerticalFactor(childAlignment);
  if (vertical_) {
    // Shares out the leftover space: 300 inside, 170 of children and a middle alignment start 65
    // below the padding. If the children don't fit, the leftover is negative and a middle
    // alignment lets them stick out equally at both ends.
    float y = padding.top + (innerH - mainTotal) * fy;
    for (size_t i = 0; i < kids.size(); ++i) {
      Vec2 s = sizes[i];
      // A stretched child fills the inner width, which leaves nothing for the horizontal alignment
      // to shift.
      if (controlChildWidth) s.x = innerW;
      Place(kids[i], padding.left + (innerW - s.x) * fx, y, s);
      y += s.y + spacing;
    }
  } else {
    float x = padding.left + (innerW - mainTotal) * fx;
    for (size_t i = 0; i < kids.size(); ++i) {
      Vec2 s = sizes[i];
      if (controlChildHeight) s.y = innerH;
      Place(kids[i], x, padding.top + (innerH - s.y) * fy, s);
      x += s.x + spacing;
    }
  }
}

// ---- Grid

void GridLayoutGroup::Load(const nlohmann::json& j, LoadContext& ctx) {
  LayoutGroup::Load(j, ctx);
  cellSize = ctx.Vector(j, "cellSize", cellSize);
  spacing = ctx.Vector(j, "spacing", spacing);
  std::string c = ctx.String(j, "constraint", "");
  if (c == "fixedColumnCount")
    constraint = Constraint::FixedColumnCount;
  else if (c == "fixedRowCount")
    constraint = Constraint::FixedRowCount;
  else if (c == "flexible")
    constraint = Constraint::Flexible;
  else if (!c.empty())
    ctx.FailAt("constraint", "expected \"flexible\", \"fixedColumnCount\" or \"fixedRowCount\"");
  constraintCount = ctx.Int(j, "constraintCount", constraintCount);
  if (constraintCount < 1) ctx.FailAt("constraintCount", "must be 1 or more");
}

void GridLayoutGroup::Layout() {
  if (!node()) return;
  std::vector<Node*> kids = LayoutChildren();
  int n = static_cast<int>(kids.size());
  // Keeps the divisor below at 1 or more even if the field was set without going through Load's
  // check.
  int count = std::max(1, constraintCount);
  Vec2 size = node()->Size();
  int cols = 1;
  switch (constraint) {
    case Constraint::FixedColumnCount:
      cols = count;
      break;
    case Constraint::FixedRowCount:
      // Rounds up so that no child is left over: 7 children in 3 rows need (7 + 2) / 3 = 3
      // columns.
      cols = std::max(1, (n + count - 1) / count);
      break;
    case Constraint::Flexible: {
      float innerW = size.x - padding.left - padding.right;
      float step = cellSize.x + spacing.x;
      // A row of n cells has n - 1 gaps, so adding one gap to the width makes it divide evenly by
      // the step. Width 320 with cells of 100 and gaps of 10 gives 330 / 110 = 3. The small
      // addition keeps a rounding error such as 2.99999 from losing a column, and a step of zero
      // or less falls back to one column.
      cols = step > 0 ? static_cast<int>(std::floor((innerW + spacing.x) / step + 1e-4f)) : 1;
      // A group narrower than one cell still gets a column, which also keeps the divisions below
      // valid.
      cols = std::max(1, cols);
      break;
    }
  }
  // With fewer children than columns, only the filled ones count, so 2 children in a 4-column grid
  // are aligned and fitted as a block of two. An empty grid still measures one cell wide, but has
  // no height.
  int usedCols = std::min(cols, std::max(1, n));
  int rows = n == 0 ? 0 : (n + cols - 1) / cols;
  float blockW = static_cast<float>(usedCols) * cellSize.x + static_cast<float>(usedCols - 1) * spacing.x;
  float blockH =
      rows == 0 ? 0 : static_cast<float>(rows) * cellSize.y + static_cast<float>(rows - 1) * spacing.y;
  FitGroup(node(), fitWidth, fitHeight,
           {blockW + padding.left + padding.right, blockH + padding.top + padding.bottom});
  // Fitting may have changed the size. The column count is not worked out again, so a flexible
  // grid keeps the one from its width before fitting.
  size = node()->Size();
  float innerW = size.x - padding.left - padding.right;
  float innerH = size.y - padding.top - padding.bottom;
  float x0 = padding.left + (innerW - blockW) * HorizontalFactor(childAlignment);
  float y0 = padding.top + (innerH - blockH) * VerticalFactor(childAlignment);
  for (int i = 0; i < n; ++i) {
    // Fills row by row: with 3 columns, child 5 lands in column 2 of row 1, both counted from 0.
    int col = i % cols, row = i / cols;
    Place(kids[static_cast<size_t>(i)], x0 + static_cast<float>(col) * (cellSize.x + spacing.x),
          y0 + static_cast<float>(row) * (cellSize.y + spacing.y), cellSize);
  }
}

void LayoutElement::Load(const nlohmann::json& j, LoadContext& ctx) {
  // LayoutChildren reads this on each layout, so a change takes effect the next time the parent
  // group is laid out.
  ignoreLayout = ctx.Bool(j, "ignoreLayout", ignoreLayout);
}

}  // namespace engine
