/*
 * Shows a long list with nodes only for the rows that overlap the viewport. ReloadData asks the
 * delegate for every row height once and stores heights and offsets, and RefreshActiveCells
 * searches those to decide which rows to recycle, fetch or place. Recycled rows wait in a pool per
 * template key until GetCellView hands them out again. The scroll position is not stored here: it
 * is the content's anchored y, shared with the ScrollRect. Until ReloadData has run, refreshes and
 * jumps move nothing.
 */
#include "engine/ui/recycling_list.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/prefab.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/ui/scroll_rect.h"

namespace engine {
namespace {
ScrollRect* FindScroll(Component& list, ScrollRect* known) {
  ScrollRect* s = known ? known : (list.node() ? list.node()->GetComponent<ScrollRect>() : nullptr);
  // The scroll view may not have woken yet (it can sit after the list on the node).
  if (s && !s->content) {
    Binder b(s, nullptr);
    s->Bind(b);
  }
  return s;
}
}  // namespace

void RecyclingList::Bind(Binder&) {
  scroll_ = FindScroll(*this, scroll_);
}

void RecyclingList::Load(const nlohmann::json& j, LoadContext& ctx) {
  spacing = ctx.Float(j, "spacing", spacing);
  paddingTop = ctx.Float(j, "paddingTop", paddingTop);
  paddingBottom = ctx.Float(j, "paddingBottom", paddingBottom);
}

// A recycled row comes back still holding what its last data index put in it, so the caller has to
// fill it in again.
Node* RecyclingList::GetCellView(const std::string& templateKey,
                                 const std::function<std::unique_ptr<Node>()>& make) {
  scroll_ = FindScroll(*this, scroll_);
  Node* content = scroll_ ? scroll_->content : nullptr;
  if (!content) {
    LogError("recycling list on '" + (node() ? node()->Path() : std::string("?")) +
             "' has no scroll view content");
    return nullptr;
  }
  auto it = pool_.find(templateKey);
  if (it != pool_.end() && !it->second.empty()) {
    Node* row = it->second.back();
    it->second.pop_back();
    row->SetActive(true);
    return row;
  }
  std::unique_ptr<Node> made = make ? make() : nullptr;
  if (!made) return nullptr;
  Node* row = content->AddChild(std::move(made));
  // Recycle looks the key up here to pick the pool; a row without an entry is destroyed instead of
  // kept.
  templateOf_[row] = templateKey;
  return row;
}

Node* RecyclingList::GetCellView(std::string_view prefabPath) {
  World* w = world();
  if (!w) {
    LogError("recycling list: rows from \"" + std::string(prefabPath) + "\" need the list to be in a world");
    return nullptr;
  }
  std::string path(prefabPath);
  // Holding `path` by reference works because `make` runs before the inner call returns and is not
  // stored.
  return GetCellView("prefab:" + path, [w, &path]() -> std::unique_ptr<Node> {
    std::string error;
    auto n = w->prefabs().Build(path, error);
    if (!n) LogError(error);
    return n;
  });
}

float RecyclingList::ViewportHeight() const {
  return scroll_ ? scroll_->viewportSize().y : 0;
}

float RecyclingList::ScrollSize() const {
  return std::max(0.f, contentHeight_ - ViewportHeight());
}

float RecyclingList::ScrollPosition() const {
  return scroll_ && scroll_->content ? scroll_->content->rect.anchoredPosition.y : 0;
}

// Writes the rect directly, so the ScrollRect's onValueChanged is not raised here, and rows stay
// as they are until the next refresh.
void RecyclingList::SetScrollPosition(float position) {
  if (!scroll_ || !scroll_->content) return;
  scroll_->content->rect.anchoredPosition.y = std::clamp(position, 0.f, ScrollSize());
}

float RecyclingList::RowTop(int dataIndex) const {
  if (dataIndex < 0 || dataIndex >= numberOfCells()) return 0;
  return tops_[static_cast<size_t>(dataIndex)];
}

size_t RecyclingList::recycledCount() const {
  size_t n = 0;
  for (auto& [key, rows] : pool_) n += rows.size();
  return n;
}

void RecyclingList::Recycle(int dataIndex) {
  auto it = active_.find(dataIndex);
  if (it == active_.end()) return;
  Node* row = it->second;
  active_.erase(it);
  auto t = templateOf_.find(row);
  if (t == templateOf_.end()) {
    // Not one of ours (the data source made it some other way): nothing to reuse it for.
    row->Destroy();
    return;
  }
  row->SetActive(false);
  pool_[t->second].push_back(row);
}

void RecyclingList::ReloadData(float scrollPositionFactor) {
  scroll_ = FindScroll(*this, scroll_);
  while (!active_.empty()) Recycle(active_.begin()->first);
  int n = delegate ? std::max(0, delegate->GetNumberOfCells(*this)) : 0;
  sizes_.assign(static_cast<size_t>(n), 0);
  tops_.assign(static_cast<size_t>(n), 0);
  float y = paddingTop;
  // With paddingTop 10, spacing 5 and heights 40 and 60, the tops are 10 and 55 and y ends at 115,
  // as no spacing follows the last row. A paddingBottom of 10 makes the content 125 high.
  for (int i = 0; i < n; ++i) {
    float s = std::max(0.f, delegate->GetCellViewSize(*this, i));
    sizes_[static_cast<size_t>(i)] = s;
    tops_[static_cast<size_t>(i)] = y;
    y += s + (i + 1 < n ? spacing : 0);
  }
  contentHeight_ = y + paddingBottom;
  if (scroll_ && scroll_->content) {
    RectTransform& r = scroll_->content->rect;
    r.anchorMin = {0, 1};
    r.anchorMax = {1, 1};
    r.pivot = {0.5f, 1};
    r.sizeDelta = {0, contentHeight_};
    r.anchoredPosition.x = 0;
    scroll_->StopMovement();
  }
  loaded_ = true;
  // A jump still running is dropped and its `done` is not called, since its target came from the
  // old offsets.
  jump_ = {};
  SetScrollPosition(std::clamp(scrollPositionFactor, 0.f, 1.f) * ScrollSize());
  RefreshActiveCells();
}

void RecyclingList::JumpToDataIndex(int dataIndex, float scrollerOffset, float cellOffset, bool useSpacing,
                                    Ease ease, float tweenTime, std::function<void()> done) {
  // With nothing to scroll to, `done` still runs, so a caller waiting on it can go on.
  if (!loaded_ || numberOfCells() == 0) {
    if (done) done();
    return;
  }
  int i = std::clamp(dataIndex, 0, numberOfCells() - 1);
  float start = RowTop(i), extent = sizes_[static_cast<size_t>(i)];
  if (useSpacing) {
    start -= spacing / 2;
    extent += spacing;
  }
  // For a row at 55, 60 high, with spacing 5, start is 52.5 and extent 65. Both offsets at 0.5 in
  // a viewport of 100 give 52.5 + 32.5 - 50 = 35, which a scrollable range of 25 cuts to 25.
  float target =
      std::clamp(start + cellOffset * extent - scrollerOffset * ViewportHeight(), 0.f, ScrollSize());
  if (scroll_) scroll_->StopMovement();
  if (tweenTime <= 0) {
    jump_ = {};
    SetScrollPosition(target);
    RefreshActiveCells();
    if (done) done();
    return;
  }
  jump_ = {true, ScrollPosition(), target, 0, tweenTime, ease, std::move(done)};
}

void RecyclingList::Update(float dt) {
  if (!jump_.active) return;
  if (!scroll_ || !scroll_->content || scroll_->dragging()) {
    jump_ = {};  // the finger takes over
    return;
  }
  jump_.elapsed += dt;
  float t = std::min(1.f, jump_.elapsed / jump_.duration);
  // Overshooting curves may carry the list a little past its ends on the way.
  scroll_->content->rect.anchoredPosition.y = Lerp(jump_.from, jump_.to, Evaluate(jump_.ease, t));
  scroll_->StopMovement();
  if (t >= 1) {
    // The jump is cleared before `done` is called, so that `done` may start another jump without
    // having it wiped.
    auto done = std::move(jump_.done);
    float to = jump_.to;
    jump_ = {};
    SetScrollPosition(to);
    if (done) done();
  }
}

void RecyclingList::PlaceRow(Node* row, int dataIndex) const {
  RectTransform& r = row->rect;
  r.anchorMin = {0, 1};
  r.anchorMax = {1, 1};
  r.pivot = {0.5f, 1};
  r.sizeDelta = {0, sizes_[static_cast<size_t>(dataIndex)]};
  // Offsets in tops_ grow downwards while anchored y grows upwards, hence the minus.
  r.anchoredPosition = {0, -tops_[static_cast<size_t>(dataIndex)]};
}

void RecyclingList::RefreshActiveCells() {
  if (!loaded_ || !scroll_ || !scroll_->content || !delegate) return;
  float top = ScrollPosition(), bottom = top + ViewportHeight();
  int n = numberOfCells();
  // First row whose bottom is below the view's top, then every row starting above its bottom.
  int first = 0;
  {
    // The binary search needs row bottoms that never decrease with the index, so a negative
    // spacing must not outweigh a row's height. For rows at 10 and 55, heights 40 and 60, and a
    // view from 50 to 80, row 0 ends at 50 and is out, so first is 1.
    int lo = 0, hi = n;
    while (lo < hi) {
      int mid = (lo + hi) / 2;
      size_t m = static_cast<size_t>(mid);
      if (tops_[m] + sizes_[m] <= top)
        lo = mid + 1;
      else
        hi = mid;
    }
    first = lo;
  }
  int last = first - 1;
  while (last + 1 < n && tops_[static_cast<size_t>(last + 1)] < bottom) ++last;
  // Collected first because Recycle erases from active_, which would break the loop over it.
  // Recycling before the fetch below lets rows that just left serve the ones coming in.
  std::vector<int> out;
  for (auto& [i, row] : active_)
    if (i < first || i > last) out.push_back(i);
  for (int i : out) Recycle(i);
  for (int i = first; i <= last; ++i) {
    // Rows already in view are only placed again, not refilled; changed data needs ReloadData.
    if (active_.count(i)) {
      PlaceRow(active_[i], i);
      continue;
    }
    Node* row = delegate->GetCellView(*this, i, i);
    // A missing row is not recorded, so the delegate is asked for it again at the next refresh.
    if (!row) continue;
    if (row->parent() != scroll_->content) row->SetParent(scroll_->content);
    row->SetActive(true);
    PlaceRow(row, i);
    active_[i] = row;
    if (onCellVisible) onCellVisible(row, i);
  }
}

void RecyclingList::Layout() {
  RefreshActiveCells();
}

}  // namespace engine
