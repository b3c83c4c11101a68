// Text layout (first time and cached) and a full frame of the heaviest demo screen
// drawn by SDL's software renderer in a window (under Xvfb when there is no display).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/core/node.h"
#include "engine/core/world.h"
#include "engine/particles/particle_effect.h"
#include "engine/render/sdl/media_install.h"
#include "engine/render/sdl/sdl_backend.h"
#include "engine/text/rtl_text.h"
#include "engine/text/shaped_layouter.h"
#include "engine/ui/image.h"
#include "tests/engine/media/xvfb_display.h"

namespace engine {
namespace {

// About 200 characters of Persian with digits and a Latin word.
const char* kParagraph =
    "در این بازی هر روز با دوستانت مسابقه بده و هوش خودت را محک بزن. شانزده بازی کوچک در "
    "چهار دسته منتظر تو هستند و با هر برد 50 سکه و امتیاز تجربه می‌گیری. نسخه Norvane "
    "2.5 "
    "چالش‌های هفتگی تازه دارد؛ زودتر شروع کن!";
const char* kLine = "فکر کنم به اینترنت متصل نیستی.";

// The static local creates the library on the first call and shares it between the benchmarks.
// Each calls this before its loop, so creating the fonts is not timed.
std::shared_ptr<FontLibrary> Fonts() {
  static auto fonts = FontLibrary::createDefault();
  return fonts;
}

// Shared by the four layout benchmarks; the two for a single line replace the wrap width.
TextStyle ParagraphStyle() {
  TextStyle s;
  s.shape = true;
  s.fontSize = 40;
  s.wrapWidth = 900;
  s.hAlign = HAlign::Right;
  return s;
}

// Calls LayoutUncached, so repeating the same text still does the full layout in every pass.
void BM_LayoutParagraphFirstTime(benchmark::State& state) {
  ShapedTextLayouter layouter(Fonts());
  TextStyle style = ParagraphStyle();
  // Counts decoded characters, not bytes; a Persian letter takes two bytes in UTF-8.
  state.counters["chars"] = double(DecodeUtf8(kParagraph).size());
  for (auto _ : state) benchmark::DoNotOptimize(layouter.LayoutUncached(kParagraph, style));
  // What the layout looks like: its lines and how many glyphs the fallback faces draw.
  TextLayout laid = layouter.LayoutUncached(kParagraph, style);
  state.counters["lines"] = double(laid.lines.size());
  // Counts glyphs whose face is known and is not the first of the chain: with a first face of 0,
  // faces 0, 0, 2 and -1 give 1. It stays 0 when the layout has no shaped data.
  int fallback = 0;
  if (const ShapedLayoutData* data = ShapedDataOf(laid))
    for (int f : data->face) fallback += f >= 0 && f != Fonts()->chain(false).front();
  state.counters["fallback_glyphs"] = fallback;
}
BENCHMARK(BM_LayoutParagraphFirstTime)->Unit(benchmark::kMicrosecond);

void BM_LayoutParagraphCached(benchmark::State& state) {
  ShapedTextLayouter layouter(Fonts());
  TextStyle style = ParagraphStyle();
  // Fills the cache before timing, so the loop measures lookups. It needs the same layouter, text
  // and style as the loop.
  layouter.Layout(kParagraph, style);
  for (auto _ : state) benchmark::DoNotOptimize(layouter.Layout(kParagraph, style));
}
BENCHMARK(BM_LayoutParagraphCached)->Unit(benchmark::kMicrosecond);

void BM_LayoutLineFirstTime(benchmark::State& state) {
  ShapedTextLayouter layouter(Fonts());
  TextStyle style = ParagraphStyle();
  // Takes the place of the paragraph's 900, so the short line is laid out with no wrap width.
  style.wrapWidth = 0;
  for (auto _ : state) benchmark::DoNotOptimize(layouter.LayoutUncached(kLine, style));
}
BENCHMARK(BM_LayoutLineFirstTime)->Unit(benchmark::kMicrosecond);

void BM_LayoutLineCached(benchmark::State& state) {
  ShapedTextLayouter layouter(Fonts());
  TextStyle style = ParagraphStyle();
  style.wrapWidth = 0;
  // The wrap width is changed before this call; changed afterwards, the style would no longer
  // match the cached entry and the first timed pass would do a full layout.
  layouter.Layout(kLine, style);
  for (auto _ : state) benchmark::DoNotOptimize(layouter.Layout(kLine, style));
}
BENCHMARK(BM_LayoutLineCached)->Unit(benchmark::kMicrosecond);

// 200 pictures, 50 texts and a burst of 30 particles, as the busiest screens have.
// Argument 0: SDL's software renderer; 1: the GPU renderer (Mesa's under Xvfb).
void BM_HeaviestFrame(benchmark::State& state) {
  // Static, so one display serves both arguments and all repetitions and lasts until the process
  // ends.
  static testing_support::XvfbDisplay display;
  if (!display.ready()) {
    state.SkipWithError("no X display and no Xvfb");
    return;
  }
  media::Install();
  std::string error;
  // Argument 0 asks for the software renderer and 1 does not. A null result leaves the reason in
  // `error`.
  auto backend = media::SdlBackend::Create(WindowOptions{}, error, {.software = state.range(0) == 0});
  if (!backend) {
    state.SkipWithError(error.c_str());
    return;
  }
  World world;
  // The world gets a plain pointer and `backend` keeps ownership. It is declared before the world,
  // so it is destroyed after it.
  world.SetBackend(backend.get());
  Node* root = world.CreateNode("screen");
  root->SetSize({1080, 1920});
  // Half of 1080 by 1920, the middle of the screen.
  root->SetWorldPosition({540, 960});
  const char* pictures[] = {"UI/panel", "UI/icon_coin", "UI/button_green", "Demo/ball", "UI/icon_xp"};
  for (int i = 0; i < 200; ++i) {
    Node* n = root->CreateChild(std::to_string(i));
    n->SetSize({120, 90});
    // Ten columns and twenty rows. The row relies on integer division before the cast: picture 37
    // is in column 7, row 3, at x 270 and y -590. At 120 wide and 108 apart, neighbours overlap by
    // 12.
    n->rect.anchoredPosition = {float(i % 10) * 108 - 486, float(i / 10) * 90 - 860};
    auto* img = n->AddComponent<Image>();
    img->sprite = pictures[i % 5];
    // The same remainder picks "UI/panel" above, so the 40 sliced pictures are all panels, with a
    // border of 24 on each side.
    if (i % 5 == 0) {
      img->type = ImageType::Sliced;
      for (float& s : img->slice) s = 24;
    }
  }
  const char* texts[] = {"فکر کنم به اینترنت متصل نیستی.", "رمزعبور حداکثر 50 کاراکتر میتواند باشد.",
                         "<sprite=0><color=orange>120</color> <sprite=3>45", "سطح ۳ - ۱۲۰ امتیاز"};
  for (int i = 0; i < 50; ++i) {
    // Names go on from 200 to 249, so they do not repeat those of the pictures.
    Node* n = root->CreateChild(std::to_string(200 + i));
    n->SetSize({500, 60});
    // Two columns centred at -270 and 270, and 25 rows from -880 to 848, laid over the pictures.
    n->rect.anchoredPosition = {float(i % 2) * 540 - 270, float(i / 2) * 72 - 880};
    auto* t = n->AddComponent<RtlText>();
    t->style.fontSize = 34;
    t->SetText(texts[i % 4]);
  }
  Node* fxNode = root->CreateChild("fx");
  auto* fx = fxNode->AddComponent<ParticleEffect>();
  fx->picture = "Demo/coin";
  fx->settings.lifetime = 1;
  for (int i = 0; i < 5; ++i) world.Step(1.f / 60);  // pictures and text pictures made once
  for (auto _ : state) {
    // A new burst starts only when the last has ended. With a lifetime of 1 and steps of 1/60 that
    // is roughly every 60 passes, so the particle load varies between frames.
    if (!fx->isPlaying()) fx->Play(30);
    world.Step(1.f / 60);
  }
  // Taken from the last frame only, so it can depend on how far the burst had got.
  state.counters["commands"] = double(world.lastDrawList().commands.size());
  // Shows which renderer was really used, since the argument alone does not name it.
  state.SetLabel(backend->rendererName());
}
BENCHMARK(BM_HeaviestFrame)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace engine
