// The shaper's output is checked against the fonts themselves: a Persian word shaped
// right to left must draw the same glyph outlines, in the same left-to-right order, as
// its hand-written presentation forms read straight from the font's character map.
#include <ft2build.h>
#include <gtest/gtest.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <string>
#include <vector>

#include "engine/text/text_shaper.h"

namespace engine {
namespace {

class FontFiles {
 public:
  explicit FontFiles(const FontLibrary& lib) {
    FT_Init_FreeType(&ft_);
    for (int i = 0; i < lib.faceCount(); ++i) {
      FT_Face f = nullptr;
      FT_New_Face(ft_, lib.face(i).path.c_str(), 0, &f);
      faces_.push_back(f);
    }
  }
  ~FontFiles() {
    for (FT_Face f : faces_) FT_Done_Face(f);
    FT_Done_FreeType(ft_);
  }
  FontFiles(const FontFiles&) = delete;
  FontFiles& operator=(const FontFiles&) = delete;

  unsigned glyphOf(int face, char32_t cp) const { return FT_Get_Char_Index(faces_[size_t(face)], cp); }

  // Advance, points, on-curve flags and contour ends in font units: fonts keep the
  // isolated presentation forms as copies of the plain letters, so glyph ids differ
  // where the drawing is the same.
  std::vector<long> outline(int face, unsigned glyph) const {
    FT_Face f = faces_[size_t(face)];
    std::vector<long> v;
    if (FT_Load_Glyph(f, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return v;
    const FT_Outline& o = f->glyph->outline;
    v.push_back(f->glyph->advance.x);
    for (int i = 0; i < o.n_points; ++i) {
      v.push_back(o.points[i].x);
      v.push_back(o.points[i].y);
      v.push_back(o.tags[i] & 1);
    }
    for (int i = 0; i < o.n_contours; ++i) v.push_back(o.contours[i]);
    return v;
  }

 private:
  FT_Library ft_ = nullptr;
  std::vector<FT_Face> faces_;
};

class TextShapingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fonts_ = FontLibrary::createDefault();
    ASSERT_NE(fonts_, nullptr) << "no system fonts (fonts-noto-core, fonts-dejavu-core)";
    files_ = new FontFiles(*fonts_);
  }
  static void TearDownTestSuite() {
    delete files_;
    files_ = nullptr;
    fonts_.reset();
  }

  ShapedText shaped(const std::string& text, float wrap = 0) {
    TextParams p;
    p.text = text;
    p.wrapWidth = wrap;
    return shaper_.compute(p);
  }
  ShapedText stored(const std::string& text) {
    TextParams p;
    p.text = text;
    p.shape = false;
    return shaper_.compute(p);
  }

  const FontFace& faceOf(const LaidGlyph& g) { return fonts_->face(g.face); }

  static std::shared_ptr<FontLibrary> fonts_;
  static FontFiles* files_;
  TextShaper shaper_{fonts_};
};

std::shared_ptr<FontLibrary> TextShapingTest::fonts_;
FontFiles* TextShapingTest::files_ = nullptr;

struct VisualCase {
  const char* text;    // as the player-facing text is written (logical order)
  const char* visual;  // presentation forms and other code points, left to right
};

TEST_F(TextShapingTest, ShapedTextDrawsTheJoinedFormsInVisualOrder) {
  const VisualCase cases[] = {
      // all right to left; the full stop ends up at the left
      {"فکر کنم به اینترنت متصل نیستی.", ".ﯽﺘﺴﯿﻧ ﻞﺼﺘﻣ ﺖﻧﺮﺘﻨﯾﺍ ﻪﺑ ﻢﻨﮐ ﺮﮑﻓ"},
      // European digits keep their own order inside the Persian sentence
      {"رمزعبور حداکثر 50 کاراکتر میتواند باشد.", ".ﺪﺷﺎﺑ ﺪﻧﺍﻮﺘﯿﻣ ﺮﺘﮐﺍﺭﺎﮐ 50 ﺮﺜﮐﺍﺪﺣ ﺭﻮﺒﻋﺰﻣﺭ"},
      // lam and alef become one ligature: the game's own pre-shaped text of it
      {"تلاش مجدد", "ﺩﺪﺠﻣ ﺵﻼﺗ"},
      // a Latin word with a version number between Persian words
      {"نسخه Norvane 2.5 آماده است!", "!ﺖﺳﺍ ﻩﺩﺎﻣﺁ Norvane 2.5 ﻪﺨﺴﻧ"},
      // Persian digits are numbers too
      {"۱۲۳ سکه", "ﻪﮑﺳ ۱۲۳"},
      // brackets are mirrored in right-to-left text
      {"سکه (۵۰)", "(۵۰) ﻪﮑﺳ"},
      // the zero-width non-joiner splits the word's joining and draws nothing
      {"می\u200cخواهم", "\uFEE2\uFEEB\uFE8D\uFEEE\uFEA7\uFBFD\uFEE3"},
      // a paragraph that starts with a Latin word runs left to right
      {"Level 3 سطح", "Level 3 ﺢﻄﺳ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ShapedText t = shaped(c.text);
    std::u32string expected = utf8ToUtf32(c.visual);
    EXPECT_EQ(t.missingGlyphs, 0);
    ASSERT_EQ(t.lines.size(), 1u);
    ASSERT_EQ(t.glyphs.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      const LaidGlyph& g = t.glyphs[i];
      unsigned want = files_->glyphOf(g.face, expected[i]);
      ASSERT_NE(want, 0u) << "the face drawing glyph " << i << " lacks U+" << std::hex
                          << unsigned(expected[i]);
      EXPECT_EQ(files_->outline(g.face, g.glyph), files_->outline(g.face, want))
          << "glyph " << i << " should draw U+" << std::hex << unsigned(expected[i]);
      if (i > 0) {
        EXPECT_GE(g.x, t.glyphs[i - 1].x) << "glyph " << i << " is left of the one before";
      }
    }
  }
}

TEST_F(TextShapingTest, LatinLettersComeFromTheFallbackFace) {
  ShapedText t = shaped("نسخه Norvane");
  for (const auto& g : t.glyphs) {
    char32_t c = t.plain[g.cluster];
    if (c >= U'A' && c <= U'z') {
      EXPECT_EQ(faceOf(g).family, "DejaVu Sans") << char(c);
    } else if (c != U' ') {
      EXPECT_EQ(faceOf(g).family, "Noto Sans Arabic");
    }
  }
}

// Letters of the Arabic script (Persian included), plain or as presentation forms; the
// Arabic comma, semicolon, question mark and tatweel are shared punctuation.
bool isArabicLetter(char32_t c) {
  if (c == U'\u060C' || c == U'\u061B' || c == U'\u061F' || c == U'\u0640') return false;
  return (c >= 0x0600 && c <= 0x06FF) || (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFC);
}

TEST_F(TextShapingTest, PersianLettersReturnToThePersianFaceAfterOtherScripts) {
  // Each string has a character the Persian face lacks (a Latin letter, "%", "?", "(", "@")
  // before Persian letters: those must not stay in the fallback face that drew it.
  const char* cases[] = {
      "نسخه Norvane تازه است",
      "پیشرفت 75.5% کامل شد",
      "(آیا آماده هستی?)",
      "Norvane بازی هوش",
      "ایمیل test@norvane.ir ثبت شد",
      "امتیاز A+ گرفتی؟ آفرین",
      "<b>Norvane</b> <b>برنده شد</b>",
      "سطح ۱۲ (Pro) بعدی",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    TextParams p;
    p.text = text;
    ShapedText t = shaper_.compute(p);
    EXPECT_EQ(t.missingGlyphs, 0);
    const std::string& primary = fonts_->face(fonts_->chain(false).front()).family;
    int persian = 0;
    for (const auto& g : t.glyphs) {
      char32_t c = t.plain[g.cluster];
      if (isArabicLetter(c)) {
        ++persian;
        EXPECT_EQ(faceOf(g).family, primary) << "U+" << std::hex << unsigned(c);
      } else if ((c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z')) {
        EXPECT_NE(faceOf(g).family, primary) << char(c);
      }
    }
    EXPECT_GT(persian, 0);
  }
}

TEST_F(TextShapingTest, PreShapedTextIsDrawnAsStored) {
  for (const char* text : {"ﺩﺪﺠﻣ ﺵﻼﺗ", "ﻪﺷﺎﺑ ", "ﻡﻼﺳ 12 abc"}) {
    SCOPED_TRACE(text);
    ShapedText t = stored(text);
    std::u32string cps = utf8ToUtf32(text);
    ASSERT_EQ(t.glyphs.size(), cps.size());
    for (size_t i = 0; i < cps.size(); ++i) {
      EXPECT_EQ(t.glyphs[i].cluster, i);
      EXPECT_EQ(t.glyphs[i].glyph, files_->glyphOf(t.glyphs[i].face, cps[i]));
      EXPECT_NE(t.glyphs[i].glyph, 0u);
      if (i > 0) {
        EXPECT_GT(t.glyphs[i].x, t.glyphs[i - 1].x);
      }
    }
  }
  // The trailing blank of a stored text still takes its room.
  EXPECT_GT(stored("ﻪﺷﺎﺑ ").width, stored("ﻪﺷﺎﺑ").width);
}

TEST_F(TextShapingTest, TagsStyleGlyphsWithoutBreakingTheJoining) {
  TextParams p;
  p.text = "<color=red>سک</color>ه";
  p.colour = Rgba{10, 20, 30, 255};
  ShapedText tagged = shaper_.compute(p);
  ShapedText plain = shaped("سکه");
  ASSERT_EQ(tagged.glyphs.size(), plain.glyphs.size());
  for (size_t i = 0; i < plain.glyphs.size(); ++i) {
    EXPECT_EQ(tagged.glyphs[i].glyph, plain.glyphs[i].glyph);
    Rgba want = tagged.glyphs[i].cluster < 2 ? Rgba{255, 0, 0, 255} : Rgba{10, 20, 30, 255};
    EXPECT_EQ(tagged.glyphs[i].colour, want) << "glyph " << i;
  }

  ShapedText big = shaped("سطح <size=72>۳</size>");
  ShapedText small = shaped("سطح ۳");
  EXPECT_GT(big.height, small.height);
  EXPECT_FLOAT_EQ(big.glyphs.front().size, 72);  // the digit stands at the left

  ShapedText bold = shaped("<b>سطح</b> سه");
  for (const auto& g : bold.glyphs) EXPECT_EQ(faceOf(g).bold, g.cluster < 3) << "cluster " << g.cluster;
}

TEST_F(TextShapingTest, SpritesTakeTheirPlaceInTheVisualOrder) {
  ShapedText t = shaped("سکه <sprite=2>");
  ASSERT_EQ(t.sprites.size(), 1u);
  EXPECT_EQ(t.sprites[0].index, 2);
  EXPECT_EQ(t.plain, U"سکه \uFFFC");
  // At the end of a right-to-left sentence it is drawn left of every letter.
  for (const auto& g : t.glyphs) EXPECT_GE(g.x, t.sprites[0].x + t.sprites[0].width - 0.5f);
  EXPECT_FLOAT_EQ(t.sprites[0].width, 36);
}

TEST_F(TextShapingTest, UnknownOrBrokenTagsStayText) {
  struct Case {
    const char* markup;
    std::u32string plain;
  };
  const Case cases[] = {
      {"<colour=red>x", U"<colour=red>x"},
      {"<color=nocolour>x</color>", U"<color=nocolour>x"},
      {"<size=abc>x", U"<size=abc>x"},
      {"<size=-4>x", U"<size=-4>x"},
      {"<sprite=>x", U"<sprite=>x"},
      {"a < b", U"a < b"},
      {"</b>x</color>", U"x"},
      {"<b>unclosed", U"unclosed"},
  };
  for (const auto& c : cases) EXPECT_EQ(parseMarkup(c.markup).text, c.plain) << c.markup;
  EXPECT_EQ(parseMarkup("<b>x</b>", false).text, U"<b>x</b>");
}

TEST_F(TextShapingTest, ColourNamesAndHexForms) {
  struct Case {
    const char* text;
    bool ok;
    Rgba colour;
  };
  const Case cases[] = {
      {"red", true, {255, 0, 0, 255}},
      {"blue", true, {0, 0, 255, 255}},
      {"Yellow", true, {255, 255, 0, 255}},
      {"#0f8", true, {0, 255, 136, 255}},
      {"#0f88", true, {0, 255, 136, 136}},
      {"#123456", true, {0x12, 0x34, 0x56, 255}},
      {"#12345680", true, {0x12, 0x34, 0x56, 0x80}},
      {"\"#ffffff\"", true, {255, 255, 255, 255}},
      {"#12345", false, {}},
      {"#gg0000", false, {}},
      {"", false, {}},
      {"#", false, {}},
      {"reddish", false, {}},
  };
  for (const auto& c : cases) {
    Rgba out{1, 2, 3, 4};
    EXPECT_EQ(parseColour(c.text, out), c.ok) << c.text;
    EXPECT_EQ(out, (c.ok ? c.colour : Rgba{1, 2, 3, 4})) << c.text;
  }
}

TEST_F(TextShapingTest, WrapsAtSpacesAndAlignsEachLine) {
  const std::string text =
      "آفرین، بهت تبریک میگم بابت ارتقا سطح. بهت پیشنهاد میکنم که حتما شماره موبایل یا ایمیلت رو ثبت کنی";
  const float wrap = 400;
  for (TextAlign align : {TextAlign::Left, TextAlign::Center, TextAlign::Right}) {
    TextParams p;
    p.text = text;
    p.wrapWidth = wrap;
    p.align = align;
    ShapedText t = shaper_.compute(p);
    ASSERT_GT(t.lines.size(), 2u);
    std::u32string words;
    for (size_t i = 0; i < t.lines.size(); ++i) {
      const LaidLine& line = t.lines[i];
      EXPECT_LE(line.width, wrap + 0.01f);
      if (i > 0) {
        EXPECT_EQ(line.first, t.lines[i - 1].end + 1) << "one space between lines";
        EXPECT_FLOAT_EQ(line.top, t.lines[i - 1].top + t.lines[i - 1].height);
      }
      float expectX = align == TextAlign::Left     ? 0
                      : align == TextAlign::Center ? (wrap - line.width) / 2
                                                   : wrap - line.width;
      EXPECT_NEAR(line.x, expectX, 0.01f);
      for (auto g = line.glyphBegin; g < line.glyphEnd; ++g) {
        EXPECT_GE(t.glyphs[g].cluster, line.first);
        EXPECT_LT(t.glyphs[g].cluster, line.end);
        EXPECT_GE(t.glyphs[g].x, line.x - 0.01f);
      }
      words += t.plain.substr(line.first, line.end - line.first) + U" ";
    }
    words.pop_back();
    EXPECT_EQ(words, utf8ToUtf32(text)) << "every word on some line, in reading order";
    EXPECT_FLOAT_EQ(t.height, t.lines.back().top + t.lines.back().height);
  }
}

TEST_F(TextShapingTest, NewlinesSpacingAndOverlongWords) {
  ShapedText two = shaped("سطح\nسکه");
  ASSERT_EQ(two.lines.size(), 2u);
  EXPECT_EQ(two.lines[1].first, 4u);

  TextParams p;
  p.text = "سطح\nسکه";
  p.lineSpacing = 2;
  ShapedText spaced = shaper_.compute(p);
  EXPECT_NEAR(spaced.height, 2 * two.height, 0.01f);

  // A word wider than the box is cut where it overflows instead of running out of it.
  ShapedText cut = shaped("اینترنتاینترنتاینترنتاینترنت", 120);
  EXPECT_GT(cut.lines.size(), 1u);
  for (const auto& line : cut.lines) EXPECT_LE(line.width, 120.01f);
  EXPECT_EQ(cut.lines.back().end, cut.plain.size());

  EXPECT_TRUE(shaped("").lines.empty());
  EXPECT_EQ(shaped("").height, 0);
}

TEST_F(TextShapingTest, BadInputIsDrawnSafely) {
  ShapedText t = shaped(std::string("ab\xff\xc3", 4) + "\xe0\x80\xaf");
  EXPECT_EQ(t.plain, U"ab\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD");
  ShapedText missing = shaped("سکه \U000F0001");
  EXPECT_EQ(missing.missingGlyphs, 1);
}

TEST_F(TextShapingTest, CacheReturnsTheSameLayoutUntilSomethingChanges) {
  TextShaper shaper(fonts_, 3);
  TextParams p;
  p.text = "سکه";
  auto first = shaper.layout(p);
  EXPECT_EQ(shaper.layout(p), first);
  EXPECT_EQ(shaper.cacheHits(), 1u);

  std::vector<TextParams> changed(6, p);
  changed[0].text = "سکه ";
  changed[1].size = 40;
  changed[2].wrapWidth = 10;
  changed[3].colour = Rgba{0, 0, 0, 255};
  changed[4].bold = true;
  changed[5].shape = false;
  for (const auto& c : changed) EXPECT_NE(shaper.layout(c), first);
  EXPECT_EQ(shaper.cacheHits(), 1u);
  EXPECT_EQ(shaper.cacheSize(), 3u) << "the oldest layouts are dropped";
  EXPECT_NE(shaper.layout(p), first) << "evicted, so laid out again";
}

}  // namespace
}  // namespace engine
