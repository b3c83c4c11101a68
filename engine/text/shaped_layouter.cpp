/*
 * Turns a component's text and style into the engine's placed glyphs, keeping recent results.
 * Layout maps the style to shaper parameters, which also serve as the cache key, and on a miss it
 * shapes the text and passes the result to Convert. Convert merges glyphs and sprites line by line
 * and attaches the shaped text, fonts, faces and baselines as a payload, which ShapedDataOf later
 * finds again for drawing.
 */
#include "engine/text/shaped_layouter.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// What a shaped layout carries for the window; the mark tells it apart from data
// another layouter might keep there.
struct ShapedPayload {
  static constexpr std::uint32_t kMark = 0x53485054;  // "SHPT"
  std::uint32_t mark = kMark;
  ShapedLayoutData data;
};

// Clamping comes first so that values outside 0 to 1 cannot wrap around in the byte; 0.5 becomes
// 127.5 and rounds to 128.
std::uint8_t ToByte(float v) {
  return std::uint8_t(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
}

}  // namespace

Rgba ToRgba(Color c) {
  return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
}
Color ToColor(Rgba c) {
  return Color::FromBytes(c.r, c.g, c.b, c.a);
}

TextParams ToTextParams(std::string_view text, const TextStyle& style) {
  TextParams p;
  p.text = std::string(text);
  p.size = style.fontSize;
  p.bold = style.bold;
  // The text's own alpha is left to drawing, so a fade keeps its layout and picture.
  p.colour = ToRgba(style.color.WithAlpha(1));
  p.wrapWidth = style.wrapWidth;
  p.align = style.hAlign == HAlign::Left     ? TextAlign::Left
            : style.hAlign == HAlign::Center ? TextAlign::Center
                                             : TextAlign::Right;
  p.lineSpacing = style.lineSpacing;
  p.shape = style.shape;
  p.richText = style.richText;
  return p;
}

const ShapedLayoutData* ShapedDataOf(const TextLayout& layout) {
  auto* payload = static_cast<const ShapedPayload*>(layout.backendData.get());
  if (!payload || payload->mark != ShapedPayload::kMark) return nullptr;
  return &payload->data;
}

ShapedTextLayouter::ShapedTextLayouter(std::shared_ptr<FontLibrary> fonts, size_t cacheCapacity)
    // The shaper's own cache would only hold copies of what this one keeps.
    : shaper_(std::move(fonts), 1), capacity_(std::max<size_t>(cacheCapacity, 1)) {}

void ShapedTextLayouter::ClearCache() {
  cache_.clear();
  lru_.clear();
  shaper_.clearCache();
}

TextLayout ShapedTextLayouter::Layout(std::string_view text, const TextStyle& style) {
  TextParams params = ToTextParams(text, style);
  if (auto it = cache_.find(params); it != cache_.end()) {
    // Splicing moves the entry to the front without invalidating the iterator that the map holds.
    lru_.splice(lru_.begin(), lru_, it->second);
    ++hits_;
    return it->second->second;
  }
  auto shaped = std::make_shared<const ShapedText>(shaper_.compute(params));
  // The parameters are copied here because the next line still moves them into the map as its key.
  lru_.emplace_front(params, Convert(std::move(shaped)));
  cache_.emplace(std::move(params), lru_.begin());
  // The map entry goes first, since its key is read from the list node that is dropped next.
  // Capacity is at least one, so the entry just added at the front survives.
  while (cache_.size() > capacity_) {
    cache_.erase(lru_.back().first);
    lru_.pop_back();
  }
  return lru_.front().second;
}

TextLayout ShapedTextLayouter::LayoutUncached(std::string_view text, const TextStyle& style) {
  return Convert(std::make_shared<const ShapedText>(shaper_.compute(ToTextParams(text, style))));
}

TextLayout ShapedTextLayouter::Convert(std::shared_ptr<const ShapedText> shaped) const {
  TextLayout out;
  const ShapedText& s = *shaped;
  out.plainText = utf32ToUtf8(s.plain);
  // Clusters are byte offsets into the plain text.
  std::vector<std::uint32_t> byteOf(s.plain.size() + 1, 0);
  {
    // The widths must match what utf32ToUtf8 writes. An "a" followed by a Persian letter gives
    // offsets 0 and 1, and 3 for the end.
    std::uint32_t bytes = 0;
    for (size_t i = 0; i < s.plain.size(); ++i) {
      byteOf[i] = bytes;
      char32_t c = s.plain[i];
      bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    }
    byteOf[s.plain.size()] = bytes;
  }
  auto byteAt = [&](std::uint32_t cp) { return byteOf[std::min<size_t>(cp, s.plain.size())]; };
  const FontLibrary& fonts = shaper_.fonts();
  auto payload = std::make_shared<ShapedPayload>();
  ShapedLayoutData& data = payload->data;
  // Shared ownership keeps the fonts behind the stored face indices alive for as long as the
  // layout is.
  data.fonts = shaper_.fontLibrary();
  out.glyphs.reserve(s.glyphs.size() + s.sprites.size());
  for (const LaidLine& line : s.lines) {
    TextLine tl;
    tl.y = line.top;
    tl.width = line.width;
    tl.height = line.height;
    tl.firstGlyph = out.glyphs.size();
    // Glyphs and sprites each stand in visual order; merge them by position so a
    // sprite keeps its place between the glyphs around it.
    auto gi = line.glyphBegin;
    auto si = line.spriteBegin;
    while (gi < line.glyphEnd || si < line.spriteEnd) {
      // At equal positions the sprite goes first. Each range is checked before it is indexed, so
      // when one runs out the other drains.
      bool takeSprite = si < line.spriteEnd && (gi >= line.glyphEnd || s.sprites[si].x <= s.glyphs[gi].x);
      PlacedGlyph p;
      if (takeSprite) {
        const LaidSprite& sp = s.sprites[si++];
        p.cluster = byteAt(sp.cluster);
        p.pos = {sp.x, sp.y};
        p.size = {sp.width, sp.height};
        p.color = ToColor(sp.colour);
        p.fontSize = sp.height;
        p.sprite = sp.index;
        // Both arrays get one entry per placed glyph, sprites included, or their indices would
        // drift from out.glyphs.
        data.face.push_back(-1);
        data.baseline.push_back(0);
      } else {
        const LaidGlyph& g = s.glyphs[gi++];
        const FontFace& face = fonts.face(g.face);
        p.glyph = g.glyph;
        p.cluster = byteAt(g.cluster);
        // The box starts at the line's top, so the distance down to the baseline is stored apart:
        // a baseline at 40 on a line starting at 10 is kept as 30.
        p.pos = {g.x, line.top};
        // Font units become pixels here: an advance of 600 at size 36 with 1000 units per em is
        // 21.6 wide.
        p.size = {float(fonts.advance(g.face, g.glyph)) * g.size / float(face.unitsPerEm), line.height};
        p.color = ToColor(g.colour);
        p.fontSize = g.size;
        p.bold = face.bold;
        data.face.push_back(g.face);
        data.baseline.push_back(g.y - line.top);
      }
      out.glyphs.push_back(p);
    }
    tl.glyphCount = out.glyphs.size() - tl.firstGlyph;
    out.lines.push_back(tl);
  }
  out.size = {s.width, s.height};
  data.shaped = std::move(shaped);
  out.backendData = std::move(payload);
  return out;
}

}  // namespace engine
