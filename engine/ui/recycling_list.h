#pragma once
// A virtualised list: only the rows in view exist as nodes; rows that scroll out
// are kept and handed out again for other data (cell reuse). The data source says
// how many rows there are, how tall each is, and fills a row for a data index.
// The list sits on the node of a vertical ScrollRect and owns its content's height.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/tween/easing.h"

namespace engine {

class RecyclingList;
class ScrollRect;

class RecyclingListDelegate {
 public:
  virtual ~RecyclingListDelegate() = default;
  virtual int GetNumberOfCells(RecyclingList& list) = 0;
  virtual float GetCellViewSize(RecyclingList& list, int dataIndex) = 0;
  // Returns a row for `dataIndex`, normally list.GetCellView(template) filled in.
  virtual Node* GetCellView(RecyclingList& list, int dataIndex, int cellIndex) = 0;
};

class RecyclingList : public Component {
 public:
  RecyclingList() {
    wantsLayout_ = true;
    wantsUpdate_ = true;
  }
  RecyclingListDelegate* delegate = nullptr;
  float spacing = 0;
  float paddingTop = 0, paddingBottom = 0;
  // Called when a row (re)appears: (row node, data index).
  std::function<void(Node*, int)> onCellVisible;

  // A row of the kind `templateKey`: a recycled one when there is one, else the
  // result of `make` (added under the list's content).
  Node* GetCellView(const std::string& templateKey, const std::function<std::unique_ptr<Node>()>& make);
  // A row built from the prefab at `prefabPath` ("Common/match_row"); null when it cannot be built.
  Node* GetCellView(std::string_view prefabPath);

  // Asks the data source again; keeps the scroll position at `scrollPositionFactor`
  // of the scrollable range (0 = top).
  void ReloadData(float scrollPositionFactor = 0);
  // Scrolls so data row `dataIndex` (its point `cellOffset` of its height) sits at
  // `scrollerOffset` of the viewport height; animated over `tweenTime`.
  // With useSpacing the row counts half the spacing on either side as its own.
  void JumpToDataIndex(int dataIndex, float scrollerOffset = 0, float cellOffset = 0, bool useSpacing = true,
                       Ease ease = Ease::Linear, float tweenTime = 0, std::function<void()> done = {});
  bool jumping() const { return jump_.active; }

  // Distance scrolled from the top, in list units.
  float ScrollPosition() const;
  void SetScrollPosition(float position);
  float ScrollSize() const;  // the scrollable range
  float ViewportHeight() const;
  int numberOfCells() const { return static_cast<int>(sizes_.size()); }
  // Rows in view: data index -> row node.
  const std::map<int, Node*>& activeCells() const { return active_; }
  size_t recycledCount() const;
  // Every row node made so far (in view or waiting for reuse).
  size_t createdCount() const { return templateOf_.size(); }
  // Offset of a row's top from the content's top.
  float RowTop(int dataIndex) const;
  // Row nodes are placed now instead of in the frame's layout step.
  void Refresh() { RefreshActiveCells(); }

  void Bind(Binder& b) override;
  void Load(const nlohmann::json& j, LoadContext& ctx) override;
  void Update(float dt) override;
  void Layout() override;

 private:
  void RefreshActiveCells();
  void Recycle(int dataIndex);
  void PlaceRow(Node* row, int dataIndex) const;
  ScrollRect* scroll_ = nullptr;
  std::vector<float> sizes_, tops_;
  std::map<int, Node*> active_;
  std::map<std::string, std::vector<Node*>, std::less<>> pool_;  // recycled rows by template
  std::map<const Node*, std::string> templateOf_;
  float contentHeight_ = 0;
  bool loaded_ = false;
  struct Jump {
    bool active = false;
    float from = 0, to = 0, elapsed = 0, duration = 0;
    Ease ease = Ease::Linear;
    std::function<void()> done;
  } jump_;
};

}  // namespace engine
