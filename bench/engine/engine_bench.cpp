// Frame cost of a busy screen and the cost of opening a dialog.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/assets.h"
#include "engine/core/component.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/render/backend.h"
#include "engine/render/draw_context.h"
#include "engine/tween/tween.h"

namespace engine {
namespace {

// Draws a rectangle, as a picture would.
struct Box : Component {
  Color color = Color::White();
  // The current colour goes in as the third argument, the default for a component that has no
  // "color" key, as with most boxes in kDialog.
  void Load(const nlohmann::json& j, LoadContext& ctx) override { color = ctx.Colour(j, "color", color); }
  // Adds one rectangle command per box and multiplies the two alphas: a colour alpha of 0.5 under
  // a context alpha of 0.5 is drawn at 0.25.
  void Draw(DrawContext& ctx) const override {
    DrawCommand& c = ctx.Add(DrawKind::SolidRect, node()->LocalRect());
    c.color = color.WithAlpha(color.a * ctx.alpha);
  }
  bool IsPointerTarget() const override { return true; }
};
// A screen controller with a little per-frame work.
struct Ticker : Behaviour {
  float t = 0;
  void Update(float dt) override { t += dt; }
};

// 40 panels of 49 children: 2,000 nodes with the two top layers.
void BuildBusyScreen(World& w) {
  // Counts panels and children together. A full panel adds 50, so the last one starts at 1,950,
  // becomes 1,951 with its own node and gets only 47 children before the cap of 1,998.
  int made = 0;
  for (int p = 0; p < 40; ++p) {
    Node* panel = w.CreateNode("panel" + std::to_string(p));
    panel->rect.sizeDelta = {1000, 40};
    // Rows are 45 apart and 40 high, which leaves a gap of 5; y runs from -900 to 855.
    panel->rect.anchoredPosition = {0, -900.f + 45.f * p};
    panel->AddComponent<Box>();
    if (p % 4 == 0) panel->AddComponent<Ticker>();
    ++made;
    for (int c = 0; c < 49 && made < 1998; ++c, ++made) {
      Node* n = panel->CreateChild("item" + std::to_string(c));
      n->rect.sizeDelta = {18, 36};
      // Items are 20 apart and 18 wide, so they do not overlap; x runs from -490 to 470 in a full
      // panel.
      n->rect.anchoredPosition = {-490.f + 20.f * c, 0};
      // A full panel has 25 boxes and 7 tickers among its children; items 0, 14, 28 and 42 carry
      // both.
      if (c % 2 == 0) n->AddComponent<Box>();
      if (c % 7 == 0) n->AddComponent<Ticker>();
    }
  }
}

// The coroutine keeps the pointer, not the value, and reads the flag when the condition is tested,
// so the flag must stay alive for as long as the world is stepped.
Sequence Waiting(bool* never) {
  co_await WaitUntil([never] { return *never; });
}
// The wait is far longer than the benchmark's short steps add up to, so the sequence stays pending
// throughout.
Sequence Sleeping() {
  co_await Wait(1e9);
}

void BM_HeadlessFrameBusyScreen(benchmark::State& state) {
  World w;
  HeadlessBackend backend;
  w.SetBackend(&backend);
  BuildBusyScreen(w);
  // 200 running tweens that never end.
  int tweens = 0;
  // Five tweens on each of 40 panels make exactly 200. The panels are looked up by the names
  // BuildBusyScreen gave them, so it has to run first.
  for (int p = 0; p < 40 && tweens < 200; ++p) {
    Node* panel = w.Find("panel" + std::to_string(p));
    for (int c = 0; c < 5; ++c, ++tweens) {
      // Picks children 0, 3, 6, 9 and 12, which exist even in the shorter last panel.
      Node* n = panel->Child(static_cast<size_t>(c * 3));
      // Odd `c` moves and even `c` scales, which gives 80 moves and 120 scales in all.
      if (c % 2)
        w.tweens()
            .Move(n, n->rect.anchoredPosition + Vec2{0, 10}, 0.7f)
            .SetPingPong(-1)
            .SetEase(Ease::InOutCubic);
      else
        w.tweens().Scale(n, {1.2f, 1.2f}, 0.5f).SetPingPong(-1).SetEase(Ease::OutBack);
    }
  }
  // 100 sequences waiting for a condition or a long time.
  bool never = false;
  for (int i = 0; i < 100; ++i) {
    // The owners wrap around after 40, so panels 0 to 19 own three sequences and the others two.
    // Half of the hundred wait on the flag and half on the clock.
    Node* owner = w.Find("panel" + std::to_string(i % 40));
    w.StartSequence(owner, i % 2 ? Waiting(&never) : Sleeping());
  }
  // These steps are not timed, which keeps one-time work of the first frames out of the result.
  for (int i = 0; i < 10; ++i) w.Step(1 / 60.f);
  for (auto _ : state) {
    w.Step(1 / 60.f);
    benchmark::DoNotOptimize(backend.lastFrame().commands.size());
  }
  // A fixed figure: the 1,998 nodes made here and the world's two top layers.
  state.counters["nodes"] = 2000;
  state.counters["draw_commands"] = static_cast<double>(backend.lastFrame().commands.size());
  // This and the next counter are read after the loop; less than 200 tweens or 100 sequences would
  // mean that some had ended and the frames were lighter than intended.
  state.counters["tweens"] = static_cast<double>(w.tweens().activeCount());
  state.counters["sequences"] = static_cast<double>(w.sequences().runningCount());
}
BENCHMARK(BM_HeadlessFrameBusyScreen)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A dialog of 15 nodes: panel, title, message, icon, two buttons with labels
// and pictures, a close button, and a shade.
const char* kDialog = R"({
  "name": "simple_dialog", "rect": {"stretch": true},
  "components": [{"type": "BenchBox", "color": "#00000080"}],
  "children": [
    {"name": "panel", "rect": {"size": [880, 700]}, "components": [{"type": "BenchBox", "color": "#ffffff"}],
     "children": [
      {"name": "txt_title", "rect": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "pos": [0, -40], "size": [-80, 90]},
       "components": [{"type": "BenchBox"}]},
      {"name": "txt_message", "rect": {"stretch": true, "size": [-80, -300]}, "components": [{"type": "BenchBox"}]},
      {"name": "icon", "rect": {"pos": [0, 120], "size": [160, 160]}, "components": [{"type": "BenchBox"}],
       "children": [{"name": "badge", "rect": {"anchorMin": [1, 1], "anchorMax": [1, 1], "size": [48, 48]},
                     "components": [{"type": "BenchBox"}], "children": [{"name": "txt_badge", "rect": {"stretch": true}}]}]},
      {"name": "buttons", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0], "pos": [0, 40], "size": [-80, 120]},
       "children": [
        {"name": "btn_ok", "rect": {"anchorMin": [0.5, 0], "anchorMax": [1, 1], "size": [-20, 0]}, "components": [{"type": "BenchBox"}],
         "children": [{"name": "label", "rect": {"stretch": true}, "components": [{"type": "BenchBox"}]},
                      {"name": "shine", "rect": {"stretch": true}, "active": false}]},
        {"name": "btn_cancel", "rect": {"anchorMin": [0, 0], "anchorMax": [0.5, 1], "size": [-20, 0]}, "components": [{"type": "BenchBox"}],
         "children": [{"name": "label", "rect": {"stretch": true}, "components": [{"type": "BenchBox"}]},
                      {"name": "shine", "rect": {"stretch": true}, "active": false}]}
       ]},
      {"name": "btn_close", "rect": {"anchorMin": [1, 1], "anchorMax": [1, 1], "pos": [-30, -30], "size": [96, 96]},
       "components": [{"type": "BenchBox"}, {"type": "BenchTicker"}]}
     ]}
  ]})";

// Goes through the asset folder as a real dialog would: the JSON is written to a temporary root,
// built once to fill the cache, then built again in each timed pass.
void BM_InstantiateDialog(benchmark::State& state) {
  namespace fs = std::filesystem;
  std::string tmpl = (fs::temp_directory_path() / "norvane-bench-XXXXXX").string();
  // The real folder name is written back into `tmpl`, which the later paths and the final removal
  // use.
  if (!mkdtemp(tmpl.data())) {
    state.SkipWithError("no temp folder");
    return;
  }
  // Opening an output file does not create its parent folder, so this has to come first.
  fs::create_directories(fs::path(tmpl) / "Common");
  // The stream is a temporary that closes at the end of this statement, so the whole text is on
  // disk before Instantiate reads it.
  std::ofstream(fs::path(tmpl) / "Common" / "simple_dialog.json") << kDialog;
  // The asset root is shared by the process; the old one is kept so that it can be put back after
  // the loop.
  std::string saved = AssetRoot();
  SetAssetRoot(tmpl);
  auto& r = ComponentRegistry::Global();
  // These names must match the "type" strings in kDialog and be registered before the first
  // Instantiate.
  r.Register<Box>("BenchBox");
  r.Register<Ticker>("BenchTicker");
  World w;
  Node* holder = w.CreateNode("dialogs");
  Node* first = w.Instantiate("Common/simple_dialog", holder);  // parses and caches the file
  if (!first) {
    state.SkipWithError("dialog did not build");
    return;
  }
  int nodes = 0;
  // A std::function, because the lambda has to call itself by name. The root is counted too, so
  // the dialog gives 15.
  std::function<void(Node*)> count = [&](Node* n) {
    ++nodes;
    for (size_t i = 0; i < n->childCount(); ++i) count(n->Child(i));
  };
  count(first);
  w.Destroy(first);
  for (auto _ : state) {
    Node* d = w.Instantiate("Common/simple_dialog", holder);
    benchmark::DoNotOptimize(d);
    // Keeps destruction out of the figure while still removing each dialog, so `holder` does not
    // fill up as passes go by. Pausing has a small cost of its own.
    state.PauseTiming();
    w.Destroy(d);
    state.ResumeTiming();
  }
  state.counters["nodes"] = nodes;
  SetAssetRoot(saved);
  fs::remove_all(tmpl);
}
BENCHMARK(BM_InstantiateDialog)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace engine
