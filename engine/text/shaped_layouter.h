#pragma once
// The engine's text layouter on top of the shaper: turns a component's text and
// style into placed glyphs, remembering each layout until its text or style changes.
// Glyph colours leave out the style colour's alpha: the draw command's alpha carries it.
// The shaped result rides along in TextLayout::backendData so the window can draw it.
#include <list>
#include <memory>
#include <unordered_map>

#include "engine/render/text_layout.h"
#include "engine/text/text_shaper.h"

namespace engine {

class ShapedTextLayouter : public TextLayouter {
 public:
  explicit ShapedTextLayouter(std::shared_ptr<FontLibrary> fonts, size_t cacheCapacity = 2048);

  TextLayout Layout(std::string_view text, const TextStyle& style) override;
  // Always lays out anew (for measuring the cache).
  TextLayout LayoutUncached(std::string_view text, const TextStyle& style);

  TextShaper& shaper() { return shaper_; }
  size_t cacheSize() const { return cache_.size(); }
  size_t cacheHits() const { return hits_; }
  void ClearCache();

 private:
  TextLayout Convert(std::shared_ptr<const ShapedText> shaped) const;

  TextShaper shaper_;
  size_t capacity_;
  using Entry = std::pair<TextParams, TextLayout>;
  std::list<Entry> lru_;
  std::unordered_map<TextParams, std::list<Entry>::iterator, TextParamsHash> cache_;
  size_t hits_ = 0;
};

// What a layout made by ShapedTextLayouter keeps for drawing, one entry per
// TextLayout::glyphs: the face of each glyph (-1 for a sprite) and its baseline below
// the glyph's `pos.y`.
struct ShapedLayoutData {
  std::shared_ptr<const ShapedText> shaped;
  std::shared_ptr<FontLibrary> fonts;
  std::vector<int> face;
  std::vector<float> baseline;
};
// Null for layouts made by another layouter.
const ShapedLayoutData* ShapedDataOf(const TextLayout& layout);

TextParams ToTextParams(std::string_view text, const TextStyle& style);
Rgba ToRgba(Color c);
Color ToColor(Rgba c);

}  // namespace engine
