#pragma once
// Measuring and laying out text. The core has a simple built-in layouter (fixed
// advances, no shaping) so everything runs and is testable without fonts; the
// media library registers the real shaper (HarfBuzz + FriBidi) with SetTextLayouter.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace engine {

enum class HAlign : uint8_t { Left, Center, Right };
enum class VAlign : uint8_t { Top, Middle, Bottom };

struct TextStyle {
  float fontSize = 36;
  bool bold = false;
  float wrapWidth = 0;  // 0: no wrapping
  HAlign hAlign = HAlign::Left;
  VAlign vAlign = VAlign::Top;
  float lineSpacing = 1;  // multiple of the font's line height
  bool richText = true;   // interpret <color=..>, <size=..>, <b>, <sprite=N>
  bool shape =
      false;  // false: draw code points as stored (pre-shaped text); true: shape and reorder (RtlText)
  Color color = Color::White();
  bool operator==(const TextStyle&) const = default;
};

// One glyph (or inline sprite) placed in the layout box; y grows downwards from
// the box's top-left, `pos` is the top-left of the glyph's cell.
struct PlacedGlyph {
  uint32_t glyph = 0;    // shaper's glyph id; the fallback stores the code point
  uint32_t cluster = 0;  // byte offset of the source character in the (tag-free) text
  Vec2 pos;
  Vec2 size;
  Color color;
  float fontSize = 0;
  bool bold = false;
  int sprite = -1;  // >= 0: an inline <sprite=N> instead of a glyph
};

struct TextLine {
  float y = 0;  // top of the line in the layout box
  float width = 0;
  float height = 0;
  size_t firstGlyph = 0, glyphCount = 0;
};

struct TextLayout {
  Vec2 size;  // the box the text needs (before alignment in its rect)
  std::vector<TextLine> lines;
  std::vector<PlacedGlyph> glyphs;
  std::string plainText;  // the text without rich-text tags
  // Anything the real shaper wants to keep (a cached texture, glyph runs).
  std::shared_ptr<void> backendData;
};

class TextLayouter {
 public:
  virtual ~TextLayouter() = default;
  virtual TextLayout Layout(std::string_view text, const TextStyle& style) = 0;
};

// One span of rich text with the style in force.
struct RichSpan {
  std::string text;  // empty for sprites
  Color color;
  float fontSize = 0;
  bool bold = false;
  int sprite = -1;
};
// Splits <color=#rrggbb[aa]|name>, <size=N>, <b>, <sprite=N> and their closing tags.
// Unknown or broken tags are kept as text.
std::vector<RichSpan> ParseRichText(std::string_view text, const TextStyle& style);
std::string StripRichText(std::string_view text);

// Where a layout's box sits inside a node's rect (node-local, y up): the box a text
// component gives its draw command, so the backend draws the glyphs from its top-left.
// A wrapped layout is already aligned across `wrapWidth`; an unwrapped one is placed
// by hAlign; vAlign places it vertically.
inline Rect AlignLayoutBox(const Rect& rect, const TextLayout& layout, const TextStyle& style) {
  float w = style.wrapWidth > 0 ? style.wrapWidth : layout.size.x, h = layout.size.y;
  float dx = 0, dy = 0;
  if (style.wrapWidth <= 0) {
    if (style.hAlign == HAlign::Center) dx = (rect.w - w) / 2;
    if (style.hAlign == HAlign::Right) dx = rect.w - w;
  }
  if (style.vAlign == VAlign::Middle) dy = (rect.h - h) / 2;
  if (style.vAlign == VAlign::Bottom) dy = rect.h - h;
  return {rect.x + dx, rect.y + rect.h - dy - h, w, h};
}

// Fixed-advance layouter: 0.5 em per character, 0.25 em per space, line height 1.2 em.
class FallbackTextLayouter : public TextLayouter {
 public:
  TextLayout Layout(std::string_view text, const TextStyle& style) override;
};

// The process-wide layouter in use (the fallback until media registers its shaper).
TextLayouter& GetTextLayouter();
void SetTextLayouter(std::shared_ptr<TextLayouter> layouter);

// UTF-8 helpers shared by text code.
std::u32string DecodeUtf8(std::string_view s);
std::string EncodeUtf8(std::u32string_view s);
void AppendUtf8(std::string& out, char32_t c);

}  // namespace engine
