// The engine's text layouter over the shaper: visual order by source position,
// pre-shaped texts kept as stored, rich-text tags, wrapping, the cache, and the
// painted picture of a layout.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/render/sdl/text_painter.h"
#include "engine/text/shaped_layouter.h"

namespace engine {
namespace {

class TextLayoutTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fonts_ = FontLibrary::createDefault();
    ASSERT_NE(fonts_, nullptr) << "no system fonts (fonts-noto-core, fonts-dejavu-core)";
  }
  static void TearDownTestSuite() { fonts_.reset(); }

  static TextStyle Shaped(float wrap = 0) {
    TextStyle s;
    s.shape = true;
    s.wrapWidth = wrap;
    s.hAlign = HAlign::Right;
    return s;
  }
  // The source characters in the order the glyphs stand from left to right, one per
  // cluster (a ligature shows its first character once).
  static std::u32string VisualSource(const TextLayout& l) {
    std::u32string out;
    std::string plain = l.plainText;
    uint32_t last = UINT32_MAX;
    for (const auto& g : l.glyphs) {
      if (g.cluster == last) continue;
      last = g.cluster;
      std::u32string rest = utf8ToUtf32(std::string_view(plain).substr(g.cluster));
      out += rest.empty() ? U'?' : rest[0];
    }
    return out;
  }

  static std::shared_ptr<FontLibrary> fonts_;
  ShapedTextLayouter layouter_{fonts_};
};
std::shared_ptr<FontLibrary> TextLayoutTest::fonts_;

TEST_F(TextLayoutTest, MixedTextStandsInVisualOrder) {
  struct Case {
    const char* text;
    const char* visual;  // source characters from left to right
  } cases[] = {
      {"فکر کنم به اینترنت متصل نیستی.", ".یتسین لصتم تنرتنیا هب منک رکف"},
      {"رمزعبور حداکثر 50 کاراکتر میتواند باشد.", ".دشاب دناوتیم رتکاراک 50 رثکادح روبعزمر"},
      {"سطح 12 Level", "Level 12 حطس"},
      {"Coins: ۳۰ سکه", "Coins: ۳۰ هکس"},
      // after Persian letters the digits are Arabic numbers, which the percent sign
      // does not join: it stands on their left; the guillemets swap places (mirrored)
      {"«سلام» 3.5%", "%3.5 »مالس«"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TextLayout l = layouter_.Layout(c.text, Shaped());
    std::u32string want = utf8ToUtf32(c.visual);
    std::u32string got = VisualSource(l);
    // A lam-alef ligature is one glyph for two letters, named by the lam: drop the
    // alef that stands before it on the left.
    std::u32string expect;
    for (size_t i = 0; i < want.size(); ++i) {
      if (want[i] == U'ا' && i + 1 < want.size() && want[i + 1] == U'ل') continue;
      expect += want[i];
    }
    EXPECT_EQ(utf32ToUtf8(got), utf32ToUtf8(expect));
    for (size_t i = 1; i < l.glyphs.size(); ++i) EXPECT_GE(l.glyphs[i].pos.x, l.glyphs[i - 1].pos.x - 1e-3f);
  }
}

TEST_F(TextLayoutTest, PreShapedTextIsDrawnAsStored) {
  const char* stored = "ﺩﺪﺠﻣ ﺵﻼﺗ";
  TextStyle s;
  s.shape = false;
  TextLayout l = layouter_.Layout(stored, s);
  std::u32string cps = utf8ToUtf32(stored);
  ASSERT_EQ(l.glyphs.size(), cps.size());
  const ShapedLayoutData* data = ShapedDataOf(l);
  ASSERT_NE(data, nullptr);
  for (size_t i = 0; i < cps.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(l.glyphs[i].glyph, fonts_->glyphFor(data->face[i], cps[i])) << "the stored form, not re-shaped";
    if (i > 0) {
      EXPECT_GT(l.glyphs[i].cluster, l.glyphs[i - 1].cluster) << "left to right as stored";
      EXPECT_GT(l.glyphs[i].pos.x, l.glyphs[i - 1].pos.x);
    }
  }
  // The same text shaped would be turned around: a different layout.
  TextLayout reshaped = layouter_.Layout(stored, Shaped());
  EXPECT_NE(reshaped.glyphs.front().cluster, l.glyphs.front().cluster);
}

TEST_F(TextLayoutTest, RichTextTagsStyleTheGlyphs) {
  TextStyle s = Shaped();
  s.color = Color::White();
  TextLayout l = layouter_.Layout(
      "<color=red>سکه</color> <sprite=0><size=60><b>۵۰</b></size> <color=#0000ff>XP</color>", s);
  EXPECT_EQ(l.plainText, "سکه \xEF\xBF\xBC۵۰ XP") << "tags gone, the sprite keeps one placeholder";
  int sprites = 0, red = 0, big = 0, blue = 0;
  for (const auto& g : l.glyphs) {
    if (g.sprite >= 0) {
      ++sprites;
      EXPECT_EQ(g.sprite, 0);
      EXPECT_GT(g.size.x, 0);
      continue;
    }
    if (g.color == Color::FromBytes(255, 0, 0)) ++red;
    if (g.color == Color::FromBytes(0, 0, 255)) ++blue;
    if (g.fontSize == 60) {
      ++big;
      EXPECT_TRUE(g.bold);
    }
  }
  EXPECT_EQ(sprites, 1);
  EXPECT_EQ(red, 3);
  EXPECT_EQ(big, 2);
  EXPECT_EQ(blue, 2);
  // Without rich text the tags are plain text.
  s.richText = false;
  EXPECT_EQ(layouter_.Layout("<b>x</b>", s).plainText, "<b>x</b>");
}

TEST_F(TextLayoutTest, WrapsWithinTheWidthAndSpacesLines) {
  const char* text = "این یک متن نسبتا بلند است که باید در چند خط نوشته شود تا جا شود";
  TextStyle s = Shaped(400);
  TextLayout l = layouter_.Layout(text, s);
  ASSERT_GE(l.lines.size(), 3u);
  for (size_t i = 0; i < l.lines.size(); ++i) {
    EXPECT_LE(l.lines[i].width, 400.5f);
    if (i > 0) {
      EXPECT_GT(l.lines[i].y, l.lines[i - 1].y);
    }
    // Right-aligned lines end at the right edge of the box.
    const TextLine& line = l.lines[i];
    const PlacedGlyph& last = l.glyphs[line.firstGlyph + line.glyphCount - 1];
    EXPECT_NEAR(last.pos.x + last.size.x, 400, 4);
  }
  EXPECT_LE(l.size.x, 400.5f);
  s.lineSpacing = 2;
  TextLayout spaced = layouter_.Layout(text, s);
  EXPECT_NEAR(spaced.size.y, l.size.y * 2, 1);
  // The first line is the start of the text: its rightmost glyph is the first letter.
  const TextLine& first = l.lines[0];
  EXPECT_EQ(l.glyphs[first.firstGlyph + first.glyphCount - 1].cluster, 0u);
}

TEST_F(TextLayoutTest, LayoutsAreKeptUntilTextOrStyleChange) {
  TextStyle s = Shaped();
  TextLayout a = layouter_.Layout("سلام دنیا", s);
  size_t hits = layouter_.cacheHits();
  TextLayout b = layouter_.Layout("سلام دنیا", s);
  EXPECT_EQ(layouter_.cacheHits(), hits + 1);
  EXPECT_EQ(a.backendData, b.backendData) << "the same layout, so the window keeps its picture";
  // Fading the text changes only how it is drawn, not its layout.
  s.color.a = 0.3f;
  EXPECT_EQ(layouter_.Layout("سلام دنیا", s).backendData, a.backendData);
  EXPECT_EQ(layouter_.cacheHits(), hits + 2);
  s.fontSize = 50;
  TextLayout c = layouter_.Layout("سلام دنیا", s);
  EXPECT_NE(c.backendData, a.backendData);
  EXPECT_GT(c.size.x, a.size.x);
  TextLayout d = layouter_.Layout("سلام دنیا!", Shaped());
  EXPECT_NE(d.backendData, a.backendData);
  EXPECT_EQ(layouter_.cacheHits(), hits + 2);
  EXPECT_EQ(layouter_.cacheSize(), 3u);
}

TEST_F(TextLayoutTest, PaintedTextHasInkWhereTheLayoutPutsIt) {
  TextStyle s = Shaped();
  s.fontSize = 40;
  s.color = Color::FromBytes(255, 255, 0);
  TextLayout l = layouter_.Layout("سکه", s);
  media::TextPainter painter;
  media::TextImage img = painter.Paint(l, 1);
  ASSERT_GT(img.width, 0);
  EXPECT_EQ(img.glyphsDrawn, int(l.glyphs.size()));
  // Every inked pixel is yellow and lies inside the layout's box (small overhang allowed).
  int ink = 0;
  float minX = 1e9f, maxX = -1e9f;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const uint8_t* p = img.rgba.data() + (size_t(y) * size_t(img.width) + size_t(x)) * 4;
      if (p[3] < 128) continue;
      ++ink;
      EXPECT_EQ(p[0], 255);
      EXPECT_EQ(p[2], 0);
      float lx = img.origin.x + float(x), ly = img.origin.y + float(y);
      minX = std::min(minX, lx);
      maxX = std::max(maxX, lx);
      EXPECT_GE(ly, -2);
      EXPECT_LE(ly, l.size.y + 2);
    }
  EXPECT_GT(ink, 100);
  EXPECT_LT(minX, l.size.x * 0.2f);
  EXPECT_GT(maxX, l.size.x * 0.8f);
  EXPECT_LE(maxX, l.size.x + 4);
  // A layout from another layouter has nothing to paint.
  TextLayout bare;
  bare.glyphs.resize(3);
  EXPECT_TRUE(painter.Paint(bare, 1).rgba.empty());
}

}  // namespace
}  // namespace engine
