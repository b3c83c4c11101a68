// A screenshot of a headless world's frame, with no display at all.
#include "engine/render/sdl/offscreen_shot.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "engine/app/demo.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/render/backend.h"
#include "engine/render/sdl/media_install.h"
#include "engine/testing/driver.h"

namespace engine {
namespace {

// The display variables are cleared before anything is installed, so SDL cannot find a desktop to
// lean on. The world has no backend of its own; its draw list goes straight to the PNG writer.
TEST(OffscreenShotTest, HeadlessFrameIsWrittenWithoutADisplay) {
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  media::Install();
  RegisterDemoBehaviours(ComponentRegistry::Global());
  World world;
  ASSERT_TRUE(world.LoadScene("demo"));
  for (int i = 0; i < 30; ++i) world.Step(1.f / 60);
  DrawList frame;
  world.BuildDrawList(frame);
  auto png = std::filesystem::temp_directory_path() / ("offscreen_" + std::to_string(::getpid()) + ".png");
  std::string error;
  // The last two arguments are the picture's width and height in pixels, confirmed on the loaded
  // file below.
  ASSERT_TRUE(media::SaveFramePng(frame, png.string(), error, 270, 480)) << error;
  SDL_Surface* s = IMG_Load(png.c_str());
  ASSERT_NE(s, nullptr) << IMG_GetError();
  EXPECT_EQ(s->w, 270);
  EXPECT_EQ(s->h, 480);
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  std::set<uint32_t> colours;
  // Every second pixel in each direction gives 135 · 240 = 32400 samples, plenty to pass 100
  // colours.
  for (int y = 0; y < rgba->h; y += 2)
    for (int x = 0; x < rgba->w; x += 2) {
      auto* p = static_cast<const uint8_t*>(rgba->pixels) + std::ptrdiff_t(y) * rgba->pitch + x * 4;
      colours.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
    }
  EXPECT_GT(colours.size(), 100u) << "the demo, not an empty frame";
  SDL_FreeSurface(rgba);
  SDL_FreeSurface(s);
  std::filesystem::remove(png);
  // A folder that does not exist must give false and an error naming the path, not a silent loss
  // of the picture.
  EXPECT_FALSE(media::SaveFramePng(frame, "/no/such/dir/x.png", error));
  EXPECT_NE(error.find("/no/such/dir/x.png"), std::string::npos) << error;
}

// The same picture is taken by two routes: directly from a HeadlessBackend that a world draws
// into, and through TestDriver, which loads and steps the scene itself.
TEST(OffscreenShotTest, TheHeadlessBackendTakesScreenshotsOnceAFrameWasDrawn) {
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  // Both tests in this file install and register again in one process, so repeating these calls
  // has to be harmless.
  media::Install();
  RegisterDemoBehaviours(ComponentRegistry::Global());
  auto png = std::filesystem::temp_directory_path() / ("headless_" + std::to_string(::getpid()) + ".png");
  // Declared before the world, which keeps a pointer to it, so it is destroyed after the world.
  HeadlessBackend backend;
  std::string error;
  EXPECT_FALSE(backend.Screenshot(png.string(), error)) << "nothing was drawn yet";
  // A refused screenshot must not leave an empty file behind.
  EXPECT_FALSE(std::filesystem::exists(png));

  World world;
  world.SetBackend(&backend);
  ASSERT_TRUE(world.LoadScene("demo"));
  for (int i = 0; i < 10; ++i) world.Step(1.f / 60);
  ASSERT_GT(backend.framesRendered(), 0);
  ASSERT_TRUE(backend.Screenshot(png.string(), error)) << error;
  SDL_Surface* s = IMG_Load(png.c_str());
  ASSERT_NE(s, nullptr) << IMG_GetError();
  // Without a requested size the headless picture is 540 by 960, twice the size asked for in the
  // test above.
  EXPECT_EQ(s->w, 540);
  EXPECT_EQ(s->h, 960);
  SDL_FreeSurface(s);
  // The file is removed before the driver takes its own, so the existence check below can only be
  // met by the driver's picture.
  std::filesystem::remove(png);

  TestDriver driver;
  ASSERT_TRUE(driver.StartScene("demo"));
  driver.Advance(0.2);
  ASSERT_TRUE(driver.Screenshot(png.string())) << driver.lastError();
  EXPECT_TRUE(std::filesystem::exists(png));
  std::filesystem::remove(png);
  EXPECT_FALSE(driver.Screenshot("/no/such/dir/x.png"));
  EXPECT_NE(driver.lastError().find("/no/such/dir/x.png"), std::string::npos) << driver.lastError();
}

}  // namespace
}  // namespace engine
