/*
 * Paints a laid-out text into one RGBA image on the CPU, at a given number of pixels per layout
 * unit. Paint measures a box round the glyph cells, then lays glyphs and icons over the pixels in
 * layout order through BlendPixel. Glyph shapes come from a cache that outlives the call, and the
 * image's origin says where its top-left corner lies in layout units.
 */
#include "engine/render/sdl/text_painter.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/text/shaped_layouter.h"

namespace engine::media {

// Colours are stored without being multiplied by alpha, hence the division by oa. On an empty
// pixel the source colour stays as it is; white at 0.5 over opaque black gives 128 with alpha 255.
void BlendPixel(std::uint8_t* d, std::uint8_t r, std::uint8_t g, std::uint8_t b, float sa) {
  if (sa <= 0) return;
  float da = float(d[3]) / 255.f;
  float oa = sa + da * (1 - sa);
  if (oa <= 0) return;
  auto mix = [&](std::uint8_t s, std::uint8_t t) {
    return std::uint8_t(std::lround((float(s) * sa + float(t) * da * (1 - sa)) / oa));
  };
  d[0] = mix(r, d[0]);
  d[1] = mix(g, d[1]);
  d[2] = mix(b, d[2]);
  d[3] = std::uint8_t(std::lround(oa * 255.f));
}

// The reference holds only until the next call, which may empty the whole cache.
const GlyphBitmap& TextPainter::Glyph(const FontLibrary& fonts, int face, std::uint32_t glyph,
                                      int pixelSize) {
  auto key = std::make_tuple(&fonts, face, glyph, pixelSize);
  auto it = glyphs_.find(key);
  if (it == glyphs_.end()) {
    // Texts scaled by animations ask for many sizes; start afresh rather than grow without end.
    if (glyphs_.size() >= kMaxCachedGlyphs) glyphs_.clear();
    it = glyphs_.emplace(key, fonts.rasterise(face, glyph, pixelSize)).first;
  }
  return it->second;
}

TextImage TextPainter::Paint(const TextLayout& layout, float ppu) {
  TextImage img;
  img.pixelsPerUnit = ppu;
  const ShapedLayoutData* data = ShapedDataOf(layout);
  // The shaping data runs parallel to the glyph list, so unequal lengths cannot be indexed
  // together. An image with empty rgba tells the caller there is nothing to draw.
  if (!data || layout.glyphs.empty() || !(ppu > 0) || data->face.size() != layout.glyphs.size()) return img;
  // Room around the glyph cells for strokes that reach past their advance.
  float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
  for (const auto& g : layout.glyphs) {
    float pad = std::max(g.fontSize, 1.f) * 0.35f;
    minX = std::min(minX, g.pos.x - pad);
    maxX = std::max(maxX, g.pos.x + g.size.x + pad);
    minY = std::min(minY, g.pos.y - pad);
    maxY = std::max(maxY, g.pos.y + g.size.y + pad);
  }
  img.origin = {minX, minY};
  float fw = std::ceil((maxX - minX) * ppu), fh = std::ceil((maxY - minY) * ppu);
  if (!std::isfinite(fw) || !std::isfinite(fh)) return img;
  // Larger than any screen: cut, rather than ask for gigabytes.
  img.width = int(std::clamp(fw, 1.f, 4096.f));
  img.height = int(std::clamp(fh, 1.f, 4096.f));
  img.rgba.assign(size_t(img.width) * size_t(img.height) * 4, 0);
  auto pixel = [&](int x, int y) {
    return img.rgba.data() + (size_t(y) * size_t(img.width) + size_t(x)) * 4;
  };

  SDL_Surface* sheet = nullptr;
  for (size_t i = 0; i < layout.glyphs.size(); ++i) {
    const PlacedGlyph& g = layout.glyphs[i];
    Rgba c = ToRgba(g.color);
    if (g.sprite >= 0) {
      if (!sheet && iconSheet) sheet = iconSheet();
      if (!sheet || sheet->h <= 0) continue;
      int cell = sheet->h;
      // The sheet is one row of square icons as high as the sheet: 256 by 64 holds four, numbered
      // 0 to 3.
      int cells = sheet->w / cell;
      if (g.sprite >= cells) continue;
      int x0 = int(std::lround((g.pos.x - minX) * ppu)), y0 = int(std::lround((g.pos.y - minY) * ppu));
      int w = std::max(1, int(std::lround(g.size.x * ppu))),
          h = std::max(1, int(std::lround(g.size.y * ppu)));
      SDL_LockSurface(sheet);
      for (int y = 0; y < h; ++y) {
        int ty = y0 + y;
        if (ty < 0 || ty >= img.height) continue;
        // Takes the nearest source row: a 64-pixel cell drawn 32 high uses every second one.
        int sy = std::min(cell - 1, y * cell / h);
        const auto* row = static_cast<const std::uint8_t*>(sheet->pixels) + std::ptrdiff_t(sy) * sheet->pitch;
        for (int x = 0; x < w; ++x) {
          int tx = x0 + x;
          if (tx < 0 || tx >= img.width) continue;
          int sx = g.sprite * cell + std::min(cell - 1, x * cell / w);
          const std::uint8_t* s = row + sx * 4;
          BlendPixel(pixel(tx, ty), s[0], s[1], s[2], float(s[3]) / 255.f * g.color.a);
        }
      }
      SDL_UnlockSurface(sheet);
      ++img.spritesDrawn;
      continue;
    }
    int face = data->face[i];
    // Glyph 0 is the font's mark for a missing character and is left out.
    if (face < 0 || face >= data->fonts->faceCount() || g.glyph == 0) continue;
    int px = std::max(1, int(std::lround(g.fontSize * ppu)));
    const GlyphBitmap& bm = Glyph(*data->fonts, face, g.glyph, px);
    if (bm.width == 0 || bm.height == 0) continue;
    int penX = int(std::lround((g.pos.x - minX) * ppu));
    // Rows count down while bm.top counts up from the baseline, so it is subtracted: baseline 40
    // and top 30 start the bitmap at row 10.
    int baseY = int(std::lround((g.pos.y + data->baseline[i] - minY) * ppu));
    int left = penX + bm.left, top = baseY - bm.top;
    for (int y = 0; y < bm.height; ++y) {
      int ty = top + y;
      if (ty < 0 || ty >= img.height) continue;
      for (int x = 0; x < bm.width; ++x) {
        int tx = left + x;
        if (tx < 0 || tx >= img.width) continue;
        std::uint8_t cov = bm.alpha[size_t(y) * size_t(bm.width) + size_t(x)];
        if (cov) BlendPixel(pixel(tx, ty), c.r, c.g, c.b, float(cov) / 255.f * float(c.a) / 255.f);
      }
    }
    ++img.glyphsDrawn;
  }
  return img;
}

}  // namespace engine::media
