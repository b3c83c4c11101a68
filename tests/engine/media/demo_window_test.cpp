// The demo scene in a real window under a virtual display: its screenshot is not
// blank and shows the Persian line and the ball where their layout puts them.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "engine/app/demo.h"
#include "engine/core/node.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/render/sdl/media_install.h"
#include "engine/render/sdl/sdl_backend.h"
#include "tests/engine/media/xvfb_display.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Steps the demo through a real backend, saves a screenshot, then reads the saved PNG back.
// Expected places come from the world's last draw list, mapped to window pixels, so the test
// follows the layout instead of holding fixed coordinates.
TEST(DemoWindowTest, ScreenshotShowsTheDemoWithTextWhereItsLayoutIs) {
  testing_support::XvfbDisplay display;
  if (!display.ready()) GTEST_SKIP() << "no X display and no Xvfb";
  media::Install();
  RegisterDemoBehaviours(ComponentRegistry::Global());
  std::string error;
  auto backend = media::SdlBackend::Create(WindowOptions{}, error, {.software = true});
  ASSERT_NE(backend, nullptr) << error;
  {
    // The world holds a plain pointer to the backend, so this inner block ends the world first.
    // The display was declared earliest and outlives both.
    World world;
    world.SetBackend(backend.get());
    ASSERT_TRUE(world.LoadScene("demo"));
    // 90 steps of 1/60 s are 1.5 simulated seconds.
    for (int i = 0; i < 90; ++i) world.Step(1.f / 60);

    // The process id in the name keeps test processes that run side by side from overwriting each
    // other's picture.
    fs::path png = fs::temp_directory_path() / ("demo_" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(backend->Screenshot(png.string(), error)) << error;
    SDL_Surface* raw = IMG_Load(png.c_str());
    ASSERT_NE(raw, nullptr);
    // RGBA32 fixes the byte order as red, green, blue, alpha on any machine, and the checks below
    // index bytes on that basis.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    fs::remove(png);
    // Rows are stepped by pitch, not by width times 4, because a surface may pad its rows.
    auto px = [&](int x, int y) {
      return static_cast<const uint8_t*>(s->pixels) + std::ptrdiff_t(y) * s->pitch + x * 4;
    };

    std::set<uint32_t> colours;
    for (int y = 0; y < s->h; y += 3)
      for (int x = 0; x < s->w; x += 3) {
        const uint8_t* p = px(x, y);
        // Alpha is left out, so only visible colour differences count towards the set.
        colours.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
      }
    EXPECT_GT(colours.size(), 200u) << "not a blank or flat frame";

    // The window's pixels for a node's draw command.
    auto boxOf = [&](const char* name) {
      for (const auto& c : world.lastDrawList().commands) {
        auto* n = static_cast<const Node*>(c.node);
        // Commands without a node are skipped, and the first command of the named node decides the
        // box.
        if (!n || n->name() != name) continue;
        // The box starts inside out, so the first corner sets all four bounds.
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (Vec2 v : c.corners) {
          // Minimum and maximum are taken after the mapping, so the box is right even if the
          // mapping flips an axis or the node is rotated.
          Vec2 w = backend->offset() + v * backend->scale();
          x0 = std::min(x0, w.x), y0 = std::min(y0, w.y), x1 = std::max(x1, w.x), y1 = std::max(y1, w.y);
        }
        return SDL_Rect{int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
      }
      // An unknown name gives a box of zero width, which the width assertions after each call
      // catch.
      return SDL_Rect{0, 0, 0, 0};
    };
    SDL_Rect line = boxOf("txt_persian");
    ASSERT_GT(line.w, 0);
    int ink = 0, minX = 1 << 30, maxX = -1;
    // The scan is clamped to the surface, so a box reaching past the frame never reads outside the
    // pixels.
    for (int y = std::max(0, line.y); y < std::min(s->h, line.y + line.h); ++y)
      for (int x = std::max(0, line.x); x < std::min(s->w, line.x + line.w); ++x) {
        const uint8_t* p = px(x, y);
        if (p[0] > 220 && p[1] > 220 && p[2] > 220) {
          ++ink;
          minX = std::min(minX, x);
          maxX = std::max(maxX, x);
        }
      }
    EXPECT_GT(ink, 300) << "white Persian letters inside the text's box";
    // Right alignment is checked from both ends: the rightmost bright pixel lies within 30 pixels
    // of the box's right edge, and the leftmost stays over 60 pixels clear of its left edge.
    EXPECT_GT(maxX, line.x + line.w - 30) << "the line ends at the right of its box";
    EXPECT_GT(minX, line.x + 60) << "and does not fill it to the left";

    SDL_Rect ball = boxOf("ball");
    ASSERT_GT(ball.w, 0);
    const uint8_t* centre = px(ball.x + ball.w / 2, ball.y + ball.h / 2);
    // Strong red with weak green tells the ball from white or grey, where both channels would be
    // alike.
    EXPECT_GT(centre[0], 180) << "the ball is drawn where its body put it";
    EXPECT_LT(centre[1], 120);
    SDL_FreeSurface(s);
  }
}

}  // namespace
}  // namespace engine
