#pragma once
// Paints a shaped layout into an RGBA picture: glyph coverage from FreeType in each
// glyph's colour, and <sprite=N> icons from the icon sheet. The window keeps one such
// picture per text and size until the text changes.
#include <cstdint>
#include <functional>
#include <map>
#include <tuple>
#include <vector>

#include "engine/render/text_layout.h"
#include "engine/text/font_library.h"

struct SDL_Surface;

namespace engine::media {

struct TextImage {
  int width = 0, height = 0;  // pixels
  Vec2 origin;                // layout position (units, y down) of pixel (0, 0)
  float pixelsPerUnit = 1;
  std::vector<std::uint8_t> rgba;  // straight alpha, row after row
  int glyphsDrawn = 0, spritesDrawn = 0;
};

// The icon sheet: square icons side by side, icon N at x = N * height.
inline constexpr const char* kTextIconSheet = "TextIcons/icons";

class TextPainter {
 public:
  // Where sprites come from (null: sprites are left out).
  std::function<SDL_Surface*()> iconSheet;

  TextImage Paint(const TextLayout& layout, float pixelsPerUnit);
  size_t cachedGlyphs() const { return glyphs_.size(); }
  static constexpr size_t kMaxCachedGlyphs = 20000;

 private:
  const GlyphBitmap& Glyph(const FontLibrary& fonts, int face, std::uint32_t glyph, int pixelSize);
  std::map<std::tuple<const FontLibrary*, int, std::uint32_t, int>, GlyphBitmap> glyphs_;
};

// Straight-alpha "over" of one pixel.
void BlendPixel(std::uint8_t* dst, std::uint8_t r, std::uint8_t g, std::uint8_t b, float alpha);

}  // namespace engine::media
