// Pictures from files and the triangles pictures, fills and lines turn into.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/assets.h"
#include "engine/image/picture_library.h"
#include "engine/render/sdl/geometry.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using media::Mesh;

// Area covered by a mesh's triangles.
float Area(const Mesh& m) {
  float a = 0;
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    Vec2 p = m.vertices[size_t(m.indices[i])].pos, q = m.vertices[size_t(m.indices[i + 1])].pos,
         r = m.vertices[size_t(m.indices[i + 2])].pos;
    // Half the cross product of two sides. The absolute value makes winding irrelevant, but
    // overlapping triangles would count twice, so a matching area also speaks against overlaps.
    a += std::abs((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) / 2;
  }
  return a;
}

// Gives each test a temporary asset folder with a PNG, an SVG and a file that is no picture. The
// asset root is shared by the whole process, so the old one is saved first and put back in
// TearDown.
class PictureLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("pictures_" + std::to_string(::getpid()));
    fs::create_directories(root_ / "Common");
    previous_ = AssetRoot();
    SetAssetRoot(root_.string());
    // A 4 x 2 red picture.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 2, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 255, 0, 0, 255));
    ASSERT_EQ(IMG_SavePNG(s, (root_ / "Common/red.png").c_str()), 0);
    SDL_FreeSurface(s);
    std::ofstream(root_ / "Common/badge.svg")
        << "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='32'><rect width='64' height='32' "
           "fill='#00ff00'/></svg>";
    std::ofstream(root_ / "Common/broken.png") << "not a picture at all";
  }
  void TearDown() override {
    SetAssetRoot(previous_);
    fs::remove_all(root_);
  }
  fs::path root_;
  std::string previous_;
};

TEST_F(PictureLibraryTest, FindsPngAndSvgByResourcePathAndKeepsThem) {
  PictureLibrary lib;
  PictureInfo red = lib.Find("Common/red");
  ASSERT_TRUE(red.found) << lib.Error("Common/red");
  EXPECT_EQ(red.size, (Vec2{4, 2}));
  EXPECT_NE(red.handle, 0u);
  PictureInfo svg = lib.Find("Common/badge");
  ASSERT_TRUE(svg.found) << lib.Error("Common/badge");
  EXPECT_EQ(svg.size, (Vec2{64, 32}));
  SDL_Surface* s = lib.Surface(svg.handle);
  ASSERT_NE(s, nullptr);
  // The pixel in the middle of the 64 x 32 picture: row 16, column 32, four bytes each. Byte 1 is
  // green, the SVG's fill.
  const auto* px = static_cast<const uint8_t*>(s->pixels) + s->pitch * 16 + 32 * 4;
  EXPECT_EQ(px[1], 255) << "the SVG is drawn, not only measured";
  EXPECT_EQ(lib.Find("Common/red").handle, red.handle) << "the second look-up is the cached picture";
  EXPECT_EQ(lib.size(), 2u);

  SDL_Surface* grey = lib.GreySurface(red.handle);
  ASSERT_NE(grey, nullptr);
  const auto* g = static_cast<const uint8_t*>(grey->pixels);
  EXPECT_EQ(g[0], g[1]);
  EXPECT_EQ(g[1], g[2]);
  // The usual brightness weight for red is 0.299, and 0.299 · 255 is about 76.
  EXPECT_EQ(g[0], 76) << "red keeps its brightness when greyed";
}

TEST_F(PictureLibraryTest, ErrorsNameWhatWasMissingOrUnreadable) {
  PictureLibrary lib;
  // A missing picture must name both files that were tried, a broken one the file that could not
  // be decoded, and a path that climbs out of the root is refused as a path.
  struct Case {
    const char* path;
    std::vector<std::string> mentions;
  } cases[] = {
      {"Common/nothing_here", {"Common/nothing_here", "nothing_here.png", "nothing_here.svg"}},
      {"Common/broken", {"Common/broken", "cannot decode", "broken.png"}},
      {"../outside", {"../outside", "not a resource path"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    PictureInfo info = lib.Find(c.path);
    EXPECT_FALSE(info.found);
    EXPECT_EQ(info.handle, 0u);
    std::string error = lib.Error(c.path);
    for (const auto& m : c.mentions) EXPECT_NE(error.find(m), std::string::npos) << error;
  }
  EXPECT_TRUE(lib.Find("Common/red").found);
  // A successful look-up has no error text, even after failures for other paths.
  EXPECT_EQ(lib.Error("Common/red"), "");
}

// An SVG is drawn again with more pixels when shown larger. Sharpen returns true only when it
// redrew the picture, and the scale goes up in powers of two.
TEST_F(PictureLibraryTest, SvgIsRasterisedAgainWhenShownBigger) {
  PictureLibrary lib;
  PictureInfo svg = lib.Find("Common/badge");
  ASSERT_TRUE(svg.found);
  EXPECT_FALSE(lib.Sharpen(svg.handle, 0.5f)) << "already sharp enough";
  ASSERT_TRUE(lib.Sharpen(svg.handle, 3));
  EXPECT_FLOAT_EQ(lib.RasterScale(svg.handle), 4) << "the next power of two";
  SDL_Surface* s = lib.Surface(svg.handle);
  ASSERT_NE(s, nullptr);
  // 64 · 4 by 32 · 4 pixels. The size in units must not follow, or layouts using the picture would
  // grow.
  EXPECT_EQ(s->w, 256);
  EXPECT_EQ(s->h, 128);
  const auto* px = static_cast<const uint8_t*>(s->pixels) + s->pitch * 64 + 128 * 4;
  EXPECT_EQ(px[1], 255);
  EXPECT_EQ(lib.Find("Common/badge").size, (Vec2{64, 32})) << "its size in units stays";
  EXPECT_FALSE(lib.Sharpen(svg.handle, 3)) << "once is enough";
  // The scale rises from 4 to the limit of 8, so this call still redraws although 1000 is out of
  // reach.
  EXPECT_TRUE(lib.Sharpen(svg.handle, 1000));
  EXPECT_FLOAT_EQ(lib.RasterScale(svg.handle), 8) << "capped";
  PictureInfo png = lib.Find("Common/red");
  EXPECT_FALSE(lib.Sharpen(png.handle, 4)) << "a PNG has no more pixels to give";
}

TEST_F(PictureLibraryTest, DownloadedFileIsFoundOnceItArrives) {
  PictureLibrary lib;
  std::string file = (root_ / "cache_4f2a.png").string();
  // FindFile takes a full file path instead of a resource path. This miss must not be remembered,
  // or the file copied in below would stay invisible; once found, the picture keeps its handle.
  EXPECT_FALSE(lib.FindFile(file).found);
  EXPECT_NE(lib.Error(file).find("cache_4f2a.png"), std::string::npos) << lib.Error(file);
  fs::copy_file(root_ / "Common/red.png", file);
  PictureInfo later = lib.FindFile(file);
  ASSERT_TRUE(later.found) << "a missing download is looked for again";
  EXPECT_EQ(later.size, (Vec2{4, 2}));
  EXPECT_EQ(lib.FindFile(file).handle, later.handle);
}

TEST(NineSliceTest, CornersKeepTheirSizeAndEdgesStretch) {
  const float slice[4] = {10, 20, 30, 40};  // left, bottom, right, top
  // The rectangle is 200 x 100 and the picture 100 x 100. The middle column is 200 - 10 - 30 = 160
  // units wide but shows only 60 pixels, while the borders stay one to one.
  Mesh m = media::NineSlice({0, 0, 200, 100}, {100, 100}, slice);
  // Nine pieces with four corners of their own. Vertex 0 of a piece is its bottom-left and vertex
  // 2 its top-right.
  ASSERT_EQ(m.vertices.size(), 9u * 4);
  EXPECT_FLOAT_EQ(Area(m), 200 * 100);
  // Bottom-left piece: 10 x 20 units showing the picture's bottom-left 10 x 20 pixels.
  const auto& bl = m.vertices[0];
  const auto& bl2 = m.vertices[2];
  EXPECT_EQ(bl.pos, (Vec2{0, 0}));
  EXPECT_EQ(bl2.pos, (Vec2{10, 20}));
  EXPECT_FLOAT_EQ(bl.uv.y, 1);
  EXPECT_FLOAT_EQ(bl2.uv.x, 0.1f);
  // Positions grow upwards but v grows downwards: the bottom is v = 1, and 20 of 100 pixels up is
  // 0.8.
  EXPECT_FLOAT_EQ(bl2.uv.y, 0.8f);
  // Top-right piece is 30 x 40 in the corner.
  const auto& tr = m.vertices[8 * 4 + 2];
  const auto& trStart = m.vertices[8 * 4];
  EXPECT_EQ(tr.pos, (Vec2{200, 100}));
  // Pieces run row by row from the bottom, so piece 8 is the top-right one. It starts at 200 - 30
  // = 170 and 100 - 40 = 60.
  EXPECT_EQ(trStart.pos, (Vec2{170, 60}));
  EXPECT_FLOAT_EQ(trStart.uv.x, 0.7f);
  EXPECT_FLOAT_EQ(trStart.uv.y, 0.4f);
}

TEST(NineSliceTest, BordersShrinkWhenTheRectIsSmallerThanThey) {
  const float slice[4] = {30, 30, 30, 30};
  Mesh m = media::NineSlice({0, 0, 40, 120}, {100, 100}, slice);
  // Across, the two 30-unit borders share 40 units: no middle column is left.
  EXPECT_EQ(m.vertices.size(), 6u * 4);
  EXPECT_FLOAT_EQ(Area(m), 40 * 120);
  for (const auto& v : m.vertices) {
    EXPECT_GE(v.pos.x, 0);
    EXPECT_LE(v.pos.x, 40);
  }
}

TEST(FillTest, FilledAreaFollowsTheAmount) {
  const Rect r{0, 0, 100, 50};
  // Each area is the amount times the full 5000. Origin 1 starts a horizontal fill from the right.
  // Amounts outside 0 to 1 are clamped, so -3 draws nothing and 7 fills the whole rectangle.
  struct Case {
    FillMethod method;
    float amount;
    int origin;
    float area;
  } cases[] = {
      {FillMethod::Horizontal, 0.25f, 0, 1250},
      {FillMethod::Horizontal, 0.25f, 1, 1250},
      {FillMethod::Vertical, 0.5f, 0, 2500},
      {FillMethod::Radial360, 0.5f, 0, 2500},
      {FillMethod::Radial360, 0.25f, 2, 1250},
      {FillMethod::Radial360, 1, 1, 5000},
      // the fill turns by angle: an eighth turn from the bottom of this 2:1 rect
      // reaches the bottom edge at x = 25, a triangle of 25 x 25
      {FillMethod::Radial360, 0.125f, 0, 312.5f},
      {FillMethod::Horizontal, 0, 0, 0},
      {FillMethod::Radial360, -3, 0, 0},
      {FillMethod::Horizontal, 7, 0, 5000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.method) << " " << c.amount << " origin " << c.origin);
    EXPECT_NEAR(Area(media::Filled(r, c.method, c.amount, c.origin, true)), c.area, 0.5f);
  }
  // A horizontal fill from the right shows the right part of the picture.
  Mesh right = media::Filled(r, FillMethod::Horizontal, 0.25f, 1, true);
  for (const auto& v : right.vertices) {
    EXPECT_GE(v.pos.x, 75 - 1e-3f);
    // The picture coordinates are cut along with the rectangle, so the picture is uncovered and
    // not squeezed into the filled part.
    EXPECT_GE(v.uv.x, 0.75f - 1e-6f);
  }
  // A quarter turn clockwise from the top covers the top-right quarter.
  Mesh quarter = media::Filled(r, FillMethod::Radial360, 0.25f, 2, true);
  for (const auto& v : quarter.vertices) {
    EXPECT_GE(v.pos.x, 50 - 1e-3f);
    EXPECT_GE(v.pos.y, 25 - 1e-3f);
  }
  Mesh anti = media::Filled(r, FillMethod::Radial360, 0.25f, 2, false);
  // Turning the other way from the top must stay in the left half.
  for (const auto& v : anti.vertices) EXPECT_LE(v.pos.x, 50 + 1e-3f);
}

TEST(GradientTest, TwoColourAndFourCornerGradients) {
  DrawCommand c;
  c.kind = DrawKind::GradientRect;
  c.local = {0, 0, 100, 100};
  c.gradient = GradientKind::FourCorner;
  c.gradientColors[0] = {1, 0, 0, 1};  // top-left
  c.gradientColors[1] = {0, 1, 0, 1};  // top-right
  c.gradientColors[2] = {0, 0, 1, 1};  // bottom-right
  c.gradientColors[3] = {0, 0, 0, 1};  // bottom-left
  // Y is up, so (0, 100) is the top-left corner. The colours go clockwise from there.
  EXPECT_EQ(media::GradientAt(c, {0, 100}), c.gradientColors[0]);
  EXPECT_EQ(media::GradientAt(c, {100, 100}), c.gradientColors[1]);
  EXPECT_EQ(media::GradientAt(c, {100, 0}), c.gradientColors[2]);
  EXPECT_EQ(media::GradientAt(c, {0, 0}), c.gradientColors[3]);
  c.gradient = GradientKind::Horizontal;
  // Horizontal blends colour 0 on the left into colour 1 on the right and ignores y, so x = 50 is
  // half red and half green.
  Color mid = media::GradientAt(c, {50, 10});
  EXPECT_FLOAT_EQ(mid.r, 0.5f);
  EXPECT_FLOAT_EQ(mid.g, 0.5f);
  c.gradient = GradientKind::Vertical;
  EXPECT_EQ(media::GradientAt(c, {70, 100}), c.gradientColors[0]) << "vertical starts at the top";
  // The tint multiplies the gradient and grey-out takes the colour away.
  c.color = {1, 1, 1, 0.5f};
  c.greyOut = true;
  Mesh m = media::CommandMesh(c, {});
  for (const auto& v : m.vertices) {
    // Opaque gradient colours times the tint's 0.5 give 0.5. Grey-out makes the three channels
    // equal but leaves alpha alone.
    EXPECT_FLOAT_EQ(v.color.a, 0.5f);
    EXPECT_FLOAT_EQ(v.color.r, v.color.g);
    EXPECT_FLOAT_EQ(v.color.g, v.color.b);
  }
}

TEST(LineTest, SmoothCurvePassesThroughEveryControlPoint) {
  std::vector<Vec2> pts{{0, 0}, {100, 50}, {200, 0}};
  auto path = media::LinePath(pts, true, 10);
  // Two segments of 10 pieces each plus the starting point make 21, so the middle control point is
  // at index 10.
  ASSERT_EQ(path.size(), 21u);
  EXPECT_EQ(path.front(), pts[0]);
  EXPECT_EQ(path[10], pts[1]);
  EXPECT_EQ(path.back(), pts[2]);
  // Between the points it bows: no sharp corner at the middle point.
  EXPECT_GT(path[9].y, 45);
  EXPECT_GT(path[11].y, 45);
  // Without smoothing the points are not subdivided.
  EXPECT_EQ(media::LinePath(pts, false).size(), 3u);
}

TEST(LineTest, StrokeHasTheLineWidth) {
  Mesh straight = media::Stroke({{0, 0}, {100, 0}}, 8, Color::White());
  // Length 100 times width 8, with no caps adding to the ends.
  EXPECT_FLOAT_EQ(Area(straight), 800);
  // A right-angled corner is mitred: both arms keep their full width.
  Mesh corner = media::Stroke({{0, 0}, {100, 0}, {100, 100}}, 10, Color::White());
  // At the mitre the outside gains what the inside loses, so the area is still that of two arms of
  // 100 x 10. Arms that overlapped at the corner would count too much.
  EXPECT_NEAR(Area(corner), 100 * 10 + 100 * 10, 1);
  // Repeated points and too short input draw nothing or just the rest.
  EXPECT_TRUE(media::Stroke({{5, 5}, {5, 5}}, 4, Color::White()).indices.empty());
  EXPECT_TRUE(media::Stroke({{5, 5}, {50, 5}}, 0, Color::White()).indices.empty());
  // The repeated point is dropped, leaving one segment of length 10 and width 2. Keeping it would
  // give a segment without a direction.
  EXPECT_FLOAT_EQ(Area(media::Stroke({{0, 0}, {0, 0}, {0, 10}}, 2, Color::White())), 20);
}

}  // namespace
}  // namespace engine
