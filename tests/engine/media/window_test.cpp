// The SDL window under a virtual display: what a frame of draw commands looks like
// in its screenshot, letterboxing, and pointer positions in design units.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/core/assets.h"
#include "engine/image/picture_library.h"
#include "engine/input/input.h"
#include "engine/render/sdl/sdl_backend.h"
#include "engine/text/shaped_layouter.h"
#include "tests/engine/media/xvfb_display.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A command for the screen rect (x, y, w, h) in design units, y down, as a node of
// that size would give it.
DrawCommand At(DrawKind kind, float x, float y, float w, float h) {
  DrawCommand c;
  c.kind = kind;
  c.local = {0, 0, w, h};
  // The node's rect is y up and the screen y down, so y is negated and the origin put at the
  // rect's bottom. At(kind, 100, 100, 200, 100) sends local (0, 0) to (100, 200) and local (200,
  // 100) to (300, 100).
  c.transform = {1, 0, 0, -1, x, y + h};
  return c;
}

// Owns the surface that Capture stores in it and frees it at the end of the test. At checks no
// bounds and needs a filled surface, so callers first assert that Capture succeeded.
struct Shot {
  SDL_Surface* s = nullptr;
  ~Shot() {
    if (s) SDL_FreeSurface(s);
  }
  SDL_Color At(int x, int y) const {
    // Rows are stepped by pitch, in bytes, because a surface may pad its rows. RGBA32 fixes the
    // byte order as r, g, b, a on any machine.
    const auto* p = static_cast<const uint8_t*>(s->pixels) + std::ptrdiff_t(y) * s->pitch + x * 4;
    return {p[0], p[1], p[2], p[3]};
  }
};

// Compares each colour channel on its own and ignores alpha. The tolerance leaves room for
// blending and rounding.
bool Near(SDL_Color c, int r, int g, int b, int tolerance = 12) {
  return std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance && std::abs(c.b - b) <= tolerance;
}

// The display is shared by the whole suite, while the asset directory, picture library and backend
// are made anew for each test, so no test sees another's window size or loaded pictures.
class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { display_ = new testing_support::XvfbDisplay(); }
  static void TearDownTestSuite() {
    delete display_;
    display_ = nullptr;
  }
  void SetUp() override {
    // A skip leaves SetUp here, but TearDown still runs. root_ is then empty, which tells TearDown
    // that there is no asset root to restore and no directory to remove.
    if (!display_->ready()) GTEST_SKIP() << "no X display and no Xvfb";
    // The process id keeps test processes that run side by side out of each other's files.
    root_ = fs::temp_directory_path() / ("window_" + std::to_string(::getpid()));
    fs::create_directories(root_ / "Pics");
    previousRoot_ = AssetRoot();
    SetAssetRoot(root_.string());
    SDL_Surface* blue = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(blue, nullptr, SDL_MapRGBA(blue->format, 0, 0, 255, 255));
    IMG_SavePNG(blue, (root_ / "Pics/blue.png").c_str());
    SDL_FreeSurface(blue);
    // Installed after the asset root is switched and blue.png is written, so names such as
    // "Pics/blue" are looked up in this test's directory.
    SetPictureLibrary(std::make_shared<PictureLibrary>());
    std::string error;
    WindowOptions w;
    backend_ = media::SdlBackend::Create(w, error, {.software = true});
    ASSERT_NE(backend_, nullptr) << error;
  }
  void TearDown() override {
    // The backend goes first, while the picture library it draws from and the asset root are still
    // in place.
    backend_.reset();
    SetPictureLibrary(nullptr);
    if (!root_.empty()) {
      SetAssetRoot(previousRoot_);
      fs::remove_all(root_);
    }
  }
  // Reads the frame back through a PNG file, so the tests check what a user's screenshot would
  // hold. The ASSERT macros need a void function, hence the out parameter. They also leave only
  // this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
  void Capture(Shot& shot) {
    std::string png = (root_ / "shot.png").string(), error;
    ASSERT_TRUE(backend_->Screenshot(png, error)) << error;
    SDL_Surface* raw = IMG_Load(png.c_str());
    ASSERT_NE(raw, nullptr) << IMG_GetError();
    // The loaded PNG may have another pixel format, and Shot::At reads four bytes a pixel in RGBA
    // order.
    shot.s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
  }

  static testing_support::XvfbDisplay* display_;
  fs::path root_;
  std::string previousRoot_;
  std::unique_ptr<media::SdlBackend> backend_;
};
testing_support::XvfbDisplay* WindowTest::display_ = nullptr;

TEST_F(WindowTest, AFrameShowsWhatItsCommandsDraw) {
  auto fonts = FontLibrary::createDefault();
  ASSERT_NE(fonts, nullptr);
  ShapedTextLayouter layouter(fonts);
  TextStyle style;
  style.shape = true;
  style.fontSize = 80;
  style.color = Color::FromBytes(255, 255, 0);
  TextLayout text = layouter.Layout("سلام دوست من", style);

  DrawList list;
  list.clearColor = Color::FromBytes(60, 20, 110);
  DrawCommand red = At(DrawKind::SolidRect, 100, 100, 200, 100);
  red.color = Color::FromBytes(255, 0, 0);
  list.commands.push_back(red);
  DrawCommand pic = At(DrawKind::Picture, 500, 100, 200, 200);
  pic.picture = "Pics/blue";
  list.commands.push_back(pic);
  DrawCommand words = At(DrawKind::Text, 100, 600, 800, 200);
  // The command keeps only a pointer, so the layout has to outlive the Render call.
  words.text = &text;
  list.commands.push_back(words);
  DrawCommand masked = At(DrawKind::SolidRect, 0, 1000, 1080, 400);
  masked.color = Color::FromBytes(255, 0, 0);
  masked.clipped = true;
  // The clip is the left half of the rect. In the screenshot it spans x 0 to 270 and y 500 to 700,
  // so the sample at x 100 is red and the one at x 400 is background.
  masked.clip = {0, 1000, 540, 400};
  list.commands.push_back(masked);
  DrawCommand line;
  line.kind = DrawKind::Line;
  line.points = {{100, 1600}, {900, 1600}};
  line.lineWidth = 20;
  list.commands.push_back(line);
  // A radial fill on a rect centred on its node: rounding puts some texture
  // coordinates a hair below 0, which must not lose the whole picture.
  DrawCommand dial;
  dial.kind = DrawKind::Picture;
  dial.picture = "Pics/blue";
  // Centred on (900, 400) in design units, the dial fills x 420 to 480 and y 170 to 230 of the
  // screenshot. Its 0.7 sweep is 252 degrees clockwise from the top: the sample at (465, 205) lies
  // at about 108 degrees, the one at (440, 190) at 315, in the gap.
  dial.local = {-60, -60, 120, 120};
  dial.transform = {1, 0, 0, -1, 900, 400};
  dial.fill = FillMethod::Radial360;
  dial.fillAmount = 0.7f;
  dial.fillOrigin = 2;
  list.commands.push_back(dial);
  // The picture does not exist and must leave no mark: the background sample at (500, 900) is
  // design point (1000, 1800), inside this rect.
  DrawCommand missing = At(DrawKind::Picture, 0, 1700, 1080, 220);
  missing.picture = "Pics/not_there";
  list.commands.push_back(missing);
  backend_->Render(list);

  Shot shot;
  ASSERT_NO_FATAL_FAILURE(Capture(shot));
  // The 1080 x 1920 design screen is shown at half size, so every sample point below is a design
  // position divided by two.
  ASSERT_EQ(shot.s->w, 540);
  ASSERT_EQ(shot.s->h, 960);
  EXPECT_TRUE(Near(shot.At(100, 75), 255, 0, 0)) << "red rect";
  EXPECT_TRUE(Near(shot.At(300, 100), 0, 0, 255)) << "blue picture";
  EXPECT_TRUE(Near(shot.At(500, 900), 60, 20, 110)) << "background where nothing is drawn";
  EXPECT_TRUE(Near(shot.At(100, 600), 255, 0, 0)) << "inside the mask";
  EXPECT_TRUE(Near(shot.At(400, 600), 60, 20, 110)) << "the mask keeps the right half clear";
  EXPECT_TRUE(Near(shot.At(250, 800), 255, 255, 255)) << "line";
  EXPECT_TRUE(Near(shot.At(465, 205), 0, 0, 255)) << "radial fill, from the top round to the left";
  EXPECT_TRUE(Near(shot.At(440, 190), 60, 20, 110)) << "radial fill leaves its upper left open";
  // Text ink is yellow and only inside the text's rect.
  int inside = 0, outside = 0;
  for (int y = 0; y < 960; ++y)
    for (int x = 0; x < 540; ++x) {
      SDL_Color c = shot.At(x, y);
      // Low blue keeps the white line out of the count, and high green keeps out the red rects.
      // The text's rect, 100 to 900 by 600 to 800, halves to the bounds below.
      if (!(c.r > 200 && c.g > 200 && c.b < 80)) continue;
      bool in = x >= 50 && x < 450 && y >= 300 && y < 400;
      (in ? inside : outside)++;
    }
  EXPECT_GT(inside, 500);
  EXPECT_EQ(outside, 0);
}

TEST_F(WindowTest, GreyOutGradientAndShineChangeThePixels) {
  DrawList list;
  list.clearColor = Color::Black();
  DrawCommand grey = At(DrawKind::Picture, 100, 100, 200, 200);
  grey.picture = "Pics/blue";
  grey.greyOut = true;
  list.commands.push_back(grey);
  DrawCommand gradient = At(DrawKind::GradientRect, 500, 100, 400, 100);
  gradient.gradient = GradientKind::Horizontal;
  gradient.gradientColors[0] = Color::FromBytes(255, 0, 0);
  gradient.gradientColors[1] = Color::FromBytes(0, 0, 255);
  list.commands.push_back(gradient);
  DrawCommand shiny = At(DrawKind::SolidRect, 100, 600, 800, 200);
  shiny.color = Color::FromBytes(50, 50, 50);
  shiny.shine = true;
  shiny.shinePhase = 0.5f;
  list.commands.push_back(shiny);
  backend_->Render(list);
  Shot shot;
  ASSERT_NO_FATAL_FAILURE(Capture(shot));
  SDL_Color g = shot.At(100, 100);
  EXPECT_EQ(g.r, g.g);
  EXPECT_EQ(g.g, g.b);
  // Pure blue weighs 0.114 in the usual luma formula, and 0.114 * 255 is about 29.
  EXPECT_NEAR(g.r, 29, 3) << "blue greyed keeps its (low) brightness";
  // The gradient spans x 250 to 450 here. The samples sit two pixels inside its ends, where the
  // colours have moved by only about one percent.
  EXPECT_TRUE(Near(shot.At(252, 75), 255, 0, 0, 20)) << "gradient starts red on the left";
  EXPECT_TRUE(Near(shot.At(448, 75), 0, 0, 255, 20)) << "and ends blue on the right";
  // Half way across its sweep the slanted band crosses the rect's middle height a
  // third of the way in; the left end stays as it was.
  SDL_Color edge = shot.At(55, 350), middle = shot.At(190, 350);
  // The rect spans x 50 to 450, so x 55 is just inside its left end and x 190 is 140 of 400 pixels
  // in.
  EXPECT_TRUE(Near(edge, 50, 50, 50, 3));
  EXPECT_GT(middle.r, edge.r + 60) << "shine brightens where the band is";
}

TEST_F(WindowTest, AWiderWindowIsLetterboxedAndPointersMapToDesignUnits) {
  DrawList list;
  list.clearColor = Color::FromBytes(0, 128, 0);
  backend_->Render(list);
  EXPECT_FLOAT_EQ(backend_->scale(), 0.5f);
  EXPECT_EQ(backend_->offset(), (Vec2{0, 0}));
  EXPECT_EQ(backend_->WindowToDesign({270, 480}), (Vec2{540, 960}));
  // Height is now the tighter fit: 960 / 1920 keeps the scale at 0.5, the screen stays 540 wide,
  // and the 460 spare pixels split into bars of 230.
  SDL_SetWindowSize(backend_->window(), 1000, 960);
  InputQueue input;
  // The resize reaches the program as an event some time later, so this pumps and draws for up to
  // about 400 ms until the offset shows it.
  for (int i = 0; i < 20; ++i) {
    backend_->PumpEvents(input);
    backend_->Render(list);
    if (backend_->offset().x > 0) break;
    SDL_Delay(20);
  }
  ASSERT_FLOAT_EQ(backend_->offset().x, 230) << "the design screen is centred with bars beside it";
  EXPECT_FLOAT_EQ(backend_->scale(), 0.5f);
  EXPECT_EQ(backend_->WindowToDesign({230, 0}), (Vec2{0, 0}));
  // The left bar comes off before the scale is undone: (770 - 230) / 0.5 = 1080 and 960 / 0.5 =
  // 1920.
  EXPECT_EQ(backend_->WindowToDesign({770, 960}), (Vec2{1080, 1920}));
  Shot shot;
  ASSERT_NO_FATAL_FAILURE(Capture(shot));
  EXPECT_EQ(shot.s->w, 1000);
  EXPECT_TRUE(Near(shot.At(100, 480), 0, 0, 0)) << "bar";
  EXPECT_TRUE(Near(shot.At(500, 480), 0, 128, 0)) << "screen";
}

TEST_F(WindowTest, WindowEventsReachTheInputQueueInDesignUnits) {
  DrawList list;
  SDL_SetWindowSize(backend_->window(), 1000, 960);
  InputQueue input;
  for (int i = 0; i < 20 && backend_->offset().x == 0; ++i) {
    backend_->PumpEvents(input);
    backend_->Render(list);
    SDL_Delay(20);
  }
  ASSERT_FLOAT_EQ(backend_->offset().x, 230);
  input.events.clear();
  // Motion and button events keep their position in different members of the SDL_Event union, so
  // each type fills its own. SDL_PushEvent copies the event, so the local may go out of scope.
  auto mouse = [&](Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x;
      e.motion.y = y;
      e.motion.windowID = SDL_GetWindowID(backend_->window());
    } else {
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = x;
      e.button.y = y;
      e.button.windowID = SDL_GetWindowID(backend_->window());
    }
    SDL_PushEvent(&e);
  };
  // Drops whatever the display queued during the resize, since the exact event count is checked
  // below. It has to come before the first push.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  mouse(SDL_MOUSEMOTION, 300, 300);  // not pressed: no pointer event
  mouse(SDL_MOUSEBUTTONDOWN, 500, 480);
  mouse(SDL_MOUSEMOTION, 510, 490);
  mouse(SDL_MOUSEBUTTONUP, 770, 960);
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_ESCAPE;
  SDL_PushEvent(&key);
  EXPECT_TRUE(backend_->PumpEvents(input));
  // Five events went in and four come out, as the motion before the button press is dropped.
  ASSERT_EQ(input.events.size(), 4u);
  EXPECT_EQ(input.events[0].kind, InputEventKind::PointerDown);
  EXPECT_EQ(input.events[0].position, (Vec2{540, 960}));
  EXPECT_EQ(input.events[1].kind, InputEventKind::PointerMove);
  // (510 - 230) / 0.5 = 560 and 490 / 0.5 = 980.
  EXPECT_EQ(input.events[1].position, (Vec2{560, 980}));
  EXPECT_EQ(input.events[2].kind, InputEventKind::PointerUp);
  EXPECT_EQ(input.events[2].position, (Vec2{1080, 1920}));
  EXPECT_EQ(input.events[3].kind, InputEventKind::Back) << "Escape is the back key";
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_FALSE(backend_->PumpEvents(input)) << "closing the window ends the run";
}

TEST_F(WindowTest, AnSvgDrawnBigIsRasterisedSharp) {
  // The temporary stream closes at the end of this statement, so the file is complete before
  // Render looks for it.
  std::ofstream(root_ / "Pics/dot.svg")
      << "<svg xmlns='http://www.w3.org/2000/svg' width='32' height='32'><circle cx='16' cy='16' r='16' "
         "fill='#ff0000'/></svg>";
  DrawList list;
  list.clearColor = Color::Black();
  DrawCommand dot = At(DrawKind::Picture, 100, 100, 256, 256);  // 4 x 0.5 window pixels a unit
  dot.picture = "Pics/dot";
  list.commands.push_back(dot);
  backend_->Render(list);
  PictureLibrary* lib = GetPictureLibrary();
  // 256 design units over 32 SVG units is 8, and the window scale of 0.5 makes it 4 pixels a unit.
  // Render must come first, as drawing is what settles the scale.
  EXPECT_FLOAT_EQ(lib->RasterScale(lib->Find("Pics/dot").handle), 4);
  Shot shot;
  ASSERT_NO_FATAL_FAILURE(Capture(shot));
  EXPECT_TRUE(Near(shot.At(114, 114), 255, 0, 0));
  // Across the circle's edge the change is sharp: a few pixels, not a smear.
  int soft = 0;
  // Walks the middle row from the circle's left edge to its centre at x 114, crossing the outline
  // once. A 32 pixel raster stretched to 128 would spread each source pixel over four.
  for (int x = 50; x < 114; ++x) {
    SDL_Color c = shot.At(x, 114);
    if (c.r > 20 && c.r < 235) ++soft;
  }
  EXPECT_LE(soft, 2);
}

TEST_F(WindowTest, RunawayScalesAreSkippedAndTheRestIsDrawn) {
  auto fonts = FontLibrary::createDefault();
  ASSERT_NE(fonts, nullptr);
  ShapedTextLayouter layouter(fonts);
  TextStyle style;
  style.shape = true;
  TextLayout text = layouter.Layout("سلام", style);
  DrawList list;
  list.clearColor = Color::Black();
  DrawCommand huge = At(DrawKind::Picture, 0, 0, 100, 100);
  huge.picture = "Pics/blue";
  huge.transform = {1e9f, 0, 0, -1e9f, 0, 0};
  list.commands.push_back(huge);
  DrawCommand nan = At(DrawKind::SolidRect, 0, 0, 100, 100);
  // Comparisons with NaN are false, so a plain "too large" test would let this one through.
  nan.transform.tx = std::nanf("");
  list.commands.push_back(nan);
  DrawCommand bigText = At(DrawKind::Text, 0, 0, 100, 100);
  bigText.text = &text;
  bigText.transform = {1e6f, 0, 0, -1e6f, 0, 0};
  list.commands.push_back(bigText);
  // Comes last, so it appears only if the commands before it did not stop the frame.
  DrawCommand fine = At(DrawKind::SolidRect, 500, 500, 100, 100);
  fine.color = Color::FromBytes(0, 255, 0);
  list.commands.push_back(fine);
  backend_->Render(list);
  Shot shot;
  ASSERT_NO_FATAL_FAILURE(Capture(shot));
  EXPECT_TRUE(Near(shot.At(275, 275), 0, 255, 0));
}

TEST_F(WindowTest, NoScreenshotBeforeTheFirstFrame) {
  std::string error;
  EXPECT_FALSE(backend_->Screenshot((root_ / "early.png").string(), error));
  EXPECT_NE(error.find("nothing"), std::string::npos) << error;
  DrawList list;
  // With a frame drawn, the next call gets past the "nothing" error and fails on the missing
  // directory instead, which the message must name.
  backend_->Render(list);
  EXPECT_FALSE(backend_->Screenshot((root_ / "no/such/dir/x.png").string(), error));
  EXPECT_NE(error.find("no/such/dir/x.png"), std::string::npos) << error;
}

}  // namespace
}  // namespace engine
