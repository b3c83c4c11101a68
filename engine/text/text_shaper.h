#pragma once
// Lays out player-facing text: rich-text tags, right-to-left shaping of Persian with
// HarfBuzz, bidi runs and their visual order with FriBidi, font fallback, wrapping,
// alignment and line spacing. Texts stored pre-shaped (presentation forms in visual
// order) are laid out as stored, glyph for code point, left to right.

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/text/font_library.h"
#include "engine/text/rich_text.h"

struct hb_buffer_t;

namespace engine {

enum class TextAlign : std::uint8_t { Left, Center, Right };

struct TextParams {
  std::string text;
  float size = 36;
  bool bold = false;
  Rgba colour;
  float wrapWidth = 0;  // 0 or less: one line per paragraph
  TextAlign align = TextAlign::Right;
  float lineSpacing = 1;
  bool shape = true;     // false: draw as stored
  bool richText = true;  // false: tags are literal text
  friend bool operator==(const TextParams&, const TextParams&) = default;
};

struct LaidGlyph {
  int face = 0;
  std::uint32_t glyph = 0;
  float x = 0, y = 0;  // pen position on the baseline, from the layout's top-left, y down
  float size = 0;      // pixel size
  Rgba colour;
  std::uint32_t cluster = 0;  // index into ShapedText::plain of the first code point drawn
};

struct LaidSprite {
  int index = 0;
  float x = 0, y = 0, width = 0, height = 0;  // box from the layout's top-left
  Rgba colour;
  std::uint32_t cluster = 0;
};

struct LaidLine {
  float x = 0, top = 0, width = 0, height = 0, baseline = 0;
  std::uint32_t first = 0, end = 0;              // logical code point range shown on the line
  std::uint32_t glyphBegin = 0, glyphEnd = 0;    // its glyphs in ShapedText::glyphs
  std::uint32_t spriteBegin = 0, spriteEnd = 0;  // its sprites in ShapedText::sprites
};

struct ShapedText {
  std::u32string plain;           // the text without tags
  std::vector<LaidGlyph> glyphs;  // line by line, each line left to right
  std::vector<LaidSprite> sprites;
  std::vector<LaidLine> lines;
  float width = 0;        // widest line
  float height = 0;       // all lines
  int missingGlyphs = 0;  // code points no face could draw
};

struct TextParamsHash {
  size_t operator()(const TextParams& p) const;
};

class TextShaper {
 public:
  explicit TextShaper(std::shared_ptr<FontLibrary> fonts, size_t cacheCapacity = 1024);
  ~TextShaper();
  TextShaper(const TextShaper&) = delete;
  TextShaper& operator=(const TextShaper&) = delete;

  // Cached: the same parameters give back the same layout until it falls out of the cache.
  std::shared_ptr<const ShapedText> layout(const TextParams& params);
  // Always lays out anew.
  ShapedText compute(const TextParams& params);

  const FontLibrary& fonts() const { return *fonts_; }
  std::shared_ptr<FontLibrary> fontLibrary() const { return fonts_; }
  size_t cacheSize() const { return cache_.size(); }
  size_t cacheHits() const { return hits_; }
  void clearCache();

  // Line height and ascent of the primary face at pixel size `size`, before line spacing.
  float lineHeight(float size) const;
  float ascent(float size) const;

 private:
  struct Paragraph;
  void layoutParagraph(const Markup& rt, size_t begin, size_t end, const TextParams& p, float& top,
                       ShapedText& out);

  std::shared_ptr<FontLibrary> fonts_;
  hb_buffer_t* buffer_ = nullptr;
  size_t capacity_;
  using Entry = std::pair<TextParams, std::shared_ptr<const ShapedText>>;
  std::list<Entry> lru_;
  std::unordered_map<TextParams, std::list<Entry>::iterator, TextParamsHash> cache_;
  size_t hits_ = 0;
};

}  // namespace engine
