// Frame cost of the widgets that do work every frame: a long recycling list
// being scrolled, and a layout group of many children being rebuilt.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/recycling_list.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"

namespace {
using namespace engine;

class Rows : public RecyclingListDelegate {
 public:
  int GetNumberOfCells(RecyclingList&) override { return 5000; }
  float GetCellViewSize(RecyclingList&, int i) override { return i % 10 == 0 ? 106 : 130; }
  Node* GetCellView(RecyclingList& list, int i, int) override {
    Node* row = list.GetCellView("row", [] {
      auto n = std::make_unique<Node>("row");
      n->AddComponent<Image>();
      n->AddComponent<Button>();
      n->CreateChild("name")->AddComponent<Text>();
      return n;
    });
    row->FindChild("name")->GetComponent<Text>()->SetText("player " + std::to_string(i));
    return row;
  }
};

// range(0) = 1: also build the frame's draw list (texts laid out as rows change).
void BM_ScrollingListFrame(benchmark::State& state) {
  World world;
  Rows rows;
  Node* view = world.CreateNode("list");
  view->SetSize({1080, 1600});
  Node* viewport = view->CreateChild("Viewport");
  viewport->rect.anchorMin = {0, 0};
  viewport->rect.anchorMax = {1, 1};
  viewport->rect.sizeDelta = {0, 0};
  viewport->CreateChild("Content");
  view->AddComponent<ScrollRect>();
  auto* list = view->AddComponent<RecyclingList>();
  list->delegate = &rows;
  list->ReloadData();
  float pos = 0;
  DrawList drawn;
  for (auto _ : state) {
    pos += 45;  // a fast fling: a new row every three frames
    if (pos > list->ScrollSize()) pos = 0;
    list->SetScrollPosition(pos);
    world.Step(1 / 60.f);
    if (state.range(0)) world.BuildDrawList(drawn);
  }
  state.counters["rows_made"] = static_cast<double>(list->createdCount());
}
BENCHMARK(BM_ScrollingListFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_LayoutRebuild(benchmark::State& state) {
  World world;
  Node* group = world.CreateNode("group");
  group->SetSize({1080, 1920});
  for (int i = 0; i < state.range(0); ++i) group->CreateChild("item")->SetSize({200, 50});
  auto* v = group->AddComponent<VerticalLayoutGroup>();
  v->spacing = 4;
  v->childAlignment = Alignment::UpperCenter;
  for (auto _ : state) {
    v->ForceRebuild();
    benchmark::DoNotOptimize(group->Child(0)->rect.anchoredPosition);
  }
}
BENCHMARK(BM_LayoutRebuild)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
