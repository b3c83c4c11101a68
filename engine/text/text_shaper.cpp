/*
 * Lays out marked-up text as positioned glyphs, sprites and lines. compute strips the tags, hands
 * the text to layoutParagraph newline by newline, and aligns the lines once the widest is known.
 * layoutParagraph settles direction, face and script per code point, shapes runs of equal
 * properties, wraps in logical order, and only then puts each line into visual order. Its indices
 * are relative to the paragraph until they are stored in the result. The HarfBuzz buffer is shared
 * between calls, so a shaper can serve one compute at a time.
 */
#include "engine/text/text_shaper.h"

#include <fribidi.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace engine {

size_t TextParamsHash::operator()(const TextParams& p) const {
  size_t h = std::hash<std::string>{}(p.text);
  auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  mix(std::hash<float>{}(p.size));
  mix(std::hash<float>{}(p.wrapWidth));
  mix(std::hash<float>{}(p.lineSpacing));
  mix(size_t(p.colour.r) | size_t(p.colour.g) << 8 | size_t(p.colour.b) << 16 | size_t(p.colour.a) << 24);
  // The three flags take bits 0 to 2 and the alignment starts at bit 3, so they cannot overlap.
  mix(size_t(p.bold) | size_t(p.shape) << 1 | size_t(p.richText) << 2 | size_t(p.align) << 3);
  return h;
}

namespace {

bool isBreakSpace(char32_t c) {
  return c == U' ' || c == U'\t' || c == U'\u3000';
}

// Code points that take no room and draw nothing when a text is drawn as stored.
bool isInvisible(char32_t c) {
  // Tab falls under the first test, so in text drawn as stored it has no width, yet it still
  // offers a place to wrap.
  return c < 0x20 || (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF;
}

struct ShapedGlyph {
  std::uint32_t glyph;
  std::uint32_t cluster;  // paragraph-relative
  float advance, dx, dy;  // pixels
};

// A stretch shaped in one go. It may cross line ends; lines then pick their glyphs out of it by
// cluster.
struct Run {
  size_t begin, end;  // paragraph-relative
  int level;
  int face;  // -1: a sprite
  std::uint16_t style;
  hb_script_t script;
  std::vector<ShapedGlyph> glyphs;  // visual order within the run
};

// The part of a run that lies on one line at one level. It points into the paragraph's run list,
// which must not grow while pieces exist.
struct Piece {
  const Run* run;
  size_t begin, end;
  int level;
};

// Reverses, from the highest level down to the lowest odd one, every stretch of pieces
// at that level or above; the glyphs inside each piece already stand in visual order.
void reorderPieces(std::vector<Piece>& pieces) {
  if (pieces.empty()) return;
  int maxLevel = 0, minLevel = 255;
  for (const auto& p : pieces) {
    maxLevel = std::max(maxLevel, p.level);
    minLevel = std::min(minLevel, p.level);
  }
  // With levels 1, 2, 1 for A, B, C, level 2 reverses B alone and level 1 reverses the whole,
  // giving C, B, A. When all levels are 0 the loop does not run and the order stands.
  int lowestOdd = (minLevel % 2 == 1) ? minLevel : minLevel + 1;
  for (int level = maxLevel; level >= lowestOdd; --level) {
    size_t i = 0;
    while (i < pieces.size()) {
      if (pieces[i].level < level) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < pieces.size() && pieces[j].level >= level) ++j;
      std::reverse(pieces.begin() + std::ptrdiff_t(i), pieces.begin() + std::ptrdiff_t(j));
      i = j;
    }
  }
}

}  // namespace

TextShaper::TextShaper(std::shared_ptr<FontLibrary> fonts, size_t cacheCapacity)
    : fonts_(std::move(fonts)), buffer_(hb_buffer_create()), capacity_(std::max<size_t>(cacheCapacity, 1)) {}

TextShaper::~TextShaper() {
  hb_buffer_destroy(buffer_);
}

void TextShaper::clearCache() {
  cache_.clear();
  lru_.clear();
}

float TextShaper::lineHeight(float size) const {
  // Measured on the first face of one fixed chain, so line height does not change with bold text
  // or fallback faces. The descender is added, that is, taken as a positive depth.
  const FontFace& f = fonts_->face(fonts_->chain(false).front());
  return size * float(f.ascender + f.descender) / float(f.unitsPerEm);
}

float TextShaper::ascent(float size) const {
  const FontFace& f = fonts_->face(fonts_->chain(false).front());
  return size * float(f.ascender) / float(f.unitsPerEm);
}

std::shared_ptr<const ShapedText> TextShaper::layout(const TextParams& params) {
  if (auto it = cache_.find(params); it != cache_.end()) {
    lru_.splice(lru_.begin(), lru_, it->second);
    ++hits_;
    return it->second->second;
  }
  auto result = std::make_shared<const ShapedText>(compute(params));
  lru_.emplace_front(params, result);
  cache_.emplace(params, lru_.begin());
  // The new entry is at the front and capacity is at least one, so it is not the one dropped.
  // Callers that hold an evicted layout keep it alive through their own pointer.
  while (cache_.size() > capacity_) {
    cache_.erase(lru_.back().first);
    lru_.pop_back();
  }
  return result;
}

ShapedText TextShaper::compute(const TextParams& params) {
  ShapedText out;
  Markup rt = parseMarkup(params.text, params.richText);
  out.plain = rt.text;
  float top = 0;
  size_t begin = 0;
  const std::u32string& t = rt.text;
  // Running one step past the last character closes the final paragraph: "a" plus a newline gives
  // one paragraph with the letter and one empty one.
  for (size_t i = 0; i <= t.size(); ++i) {
    if (i == t.size() || t[i] == U'\n') {
      size_t end = i;
      // A carriage return before the newline stays in the plain text but is left out of the
      // paragraph, so it is neither shaped nor measured.
      if (end > begin && t[end - 1] == U'\r') --end;
      layoutParagraph(rt, begin, end, params, top, out);
      begin = i + 1;
    }
  }
  // Trailing empty paragraphs of a text that ends in a newline still take a line; a
  // wholly empty text takes none.
  if (t.empty()) {
    out.lines.clear();
    top = 0;
  }
  out.height = top;
  float boxWidth = params.wrapWidth > 0 ? params.wrapWidth : 0;
  for (const auto& line : out.lines) {
    out.width = std::max(out.width, line.width);
  }
  // Without a wrap width the widest line sets the box: right-aligned lines of 100 and 60 move by 0
  // and 40. A line wider than a given box gets a negative shift and sticks out to the left.
  if (boxWidth <= 0) boxWidth = out.width;
  // Alignment moves each line within the box after all lines are known.
  for (auto& line : out.lines) {
    float shift = 0;
    if (params.align == TextAlign::Center) shift = (boxWidth - line.width) / 2;
    if (params.align == TextAlign::Right) shift = boxWidth - line.width;
    line.x += shift;
    for (auto g = line.glyphBegin; g < line.glyphEnd; ++g) out.glyphs[g].x += shift;
    for (auto s = line.spriteBegin; s < line.spriteEnd; ++s) out.sprites[s].x += shift;
  }
  return out;
}

// Appends the lines of one paragraph to the result and moves `top` below them. An empty paragraph
// still adds one line, which is how blank lines keep their height.
void TextShaper::layoutParagraph(const Markup& rt, size_t pBegin, size_t pEnd, const TextParams& p,
                                 float& top, ShapedText& out) {
  const size_t n = pEnd - pBegin;
  const char32_t* text = rt.text.data() + pBegin;
  auto styleOf = [&](size_t i) -> const SpanStyle& { return rt.styles[rt.style[pBegin + i]]; };
  auto sizeOf = [&](size_t i) {
    float s = styleOf(i).size;
    return s > 0 ? s : p.size;
  };
  auto boldOf = [&](size_t i) { return p.bold || styleOf(i).bold; };

  // Levels: the paragraph's direction comes from its first strong character, right to
  // left when it has none, since the game's texts are Persian.
  std::vector<FriBidiLevel> levels(n, 0);
  std::vector<FriBidiCharType> types(n, FRIBIDI_TYPE_ON);
  // Text drawn as stored keeps level 0 throughout, so the reordering below leaves it untouched.
  int baseLevel = 0;
  if (p.shape && n > 0) {
    const auto* chars = reinterpret_cast<const FriBidiChar*>(text);
    std::vector<FriBidiBracketType> brackets(n);
    fribidi_get_bidi_types(chars, FriBidiStrIndex(n), types.data());
    fribidi_get_bracket_types(chars, FriBidiStrIndex(n), types.data(), brackets.data());
    FriBidiParType dir = FRIBIDI_PAR_WRTL;
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), FriBidiStrIndex(n), &dir,
                                            levels.data()) == 0) {
      // A zero result means FriBidi failed; the whole paragraph is then taken as right to left.
      std::fill(levels.begin(), levels.end(), FriBidiLevel(1));
      dir = FRIBIDI_PAR_RTL;
    }
    baseLevel = dir == FRIBIDI_PAR_RTL ? 1 : 0;
  } else if (p.shape) {
    baseLevel = 1;
  }

  // Faces and scripts per code point.
  std::vector<int> faces(n, 0);
  std::vector<hb_script_t> scripts(n, HB_SCRIPT_COMMON);
  hb_unicode_funcs_t* ufuncs = hb_unicode_funcs_get_default();
  int prevFace = -1;
  bool prevBold = false;
  for (size_t i = 0; i < n; ++i) {
    if (styleOf(i).sprite >= 0) {
      // The previous face is left as it is, so punctuation after an icon still follows the text
      // before the icon.
      faces[i] = -1;
      continue;
    }
    bool bold = boldOf(i);
    scripts[i] = hb_unicode_script(ufuncs, text[i]);
    // Spaces, digits, punctuation and marks stay in the face of what stands before them;
    // a letter takes the first face of the chain that has it, so a Persian letter after a
    // Latin word or a "%" goes back to the Persian face.
    bool neutral = scripts[i] == HB_SCRIPT_COMMON || scripts[i] == HB_SCRIPT_INHERITED;
    // The previous face is preferred only at the same boldness; otherwise a bold digit after
    // regular text would be asked of the regular face.
    int preferred = (neutral && prevFace >= 0 && prevBold == bold) ? prevFace : -1;
    faces[i] = fonts_->pickFace(text[i], bold, preferred);
    prevFace = faces[i];
    prevBold = bold;
  }
  // Neutral characters take the script of what stands before them, or after at the start.
  hb_script_t last = HB_SCRIPT_INVALID;
  // Without this, spaces and digits would carry a script of their own and cut the runs at every
  // word.
  for (size_t i = 0; i < n; ++i) {
    bool neutral = scripts[i] == HB_SCRIPT_COMMON || scripts[i] == HB_SCRIPT_INHERITED ||
                   scripts[i] == HB_SCRIPT_UNKNOWN;
    if (!neutral)
      last = scripts[i];
    else if (last != HB_SCRIPT_INVALID)
      scripts[i] = last;
  }
  // Only neutral characters at the start can be left by now. Walking back gives them the script of
  // the first letter, so the digits and space of "12 " before a Persian word become Arabic. A
  // paragraph without any letter keeps its scripts.
  for (size_t i = n; i-- > 0;) {
    bool neutral = scripts[i] == HB_SCRIPT_COMMON || scripts[i] == HB_SCRIPT_INHERITED ||
                   scripts[i] == HB_SCRIPT_UNKNOWN;
    if (!neutral)
      last = scripts[i];
    else if (last != HB_SCRIPT_INVALID)
      scripts[i] = last;
  }

  // Runs: stretches that share level, face, style and script; each is shaped once with
  // the whole paragraph as context so letters join across style changes.
  std::vector<Run> runs;
  for (size_t i = 0; i < n;) {
    size_t j = i + 1;
    // A sprite always forms a run of its own, even next to another sprite, because the shaping
    // step adds just one glyph per sprite run.
    if (faces[i] >= 0)
      while (j < n && levels[j] == levels[i] && faces[j] == faces[i] &&
             rt.style[pBegin + j] == rt.style[pBegin + i] && scripts[j] == scripts[i])
        ++j;
    runs.push_back(Run{i, j, levels[i], faces[i], rt.style[pBegin + i], scripts[i], {}});
    i = j;
  }

  // Widths by logical code point, which wrapping measures. A glyph's whole advance goes to the
  // code point its cluster names, so the other letters of a ligature count as zero.
  std::vector<float> advance(n, 0);
  for (auto& run : runs) {
    float size = sizeOf(run.begin);
    if (run.face < 0) {
      // A sprite is a square as wide as the text size at its place.
      run.glyphs.push_back(ShapedGlyph{0, std::uint32_t(run.begin), size, 0, 0});
      advance[run.begin] = size;
      continue;
    }
    const FontFace& face = fonts_->face(run.face);
    float scale = size / float(face.unitsPerEm);
    if (!p.shape) {
      for (size_t i = run.begin; i < run.end; ++i) {
        if (isInvisible(text[i])) continue;
        std::uint32_t g = fonts_->glyphFor(run.face, text[i]);
        float adv = float(fonts_->advance(run.face, g)) * scale;
        run.glyphs.push_back(ShapedGlyph{g, std::uint32_t(i), adv, 0, 0});
        advance[i] += adv;
      }
      continue;
    }
    // Clearing also drops direction, script and language, so they are set anew for every run.
    hb_buffer_clear_contents(buffer_);
    // Passing the whole paragraph with an offset lets HarfBuzz see the neighbouring letters, and
    // makes the clusters relative to the paragraph, as `advance` needs.
    hb_buffer_add_utf32(buffer_, reinterpret_cast<const std::uint32_t*>(text), int(n), unsigned(run.begin),
                        int(run.end - run.begin));
    hb_buffer_set_direction(buffer_, run.level % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer_, run.script);
    hb_buffer_set_language(buffer_, hb_language_from_string("fa", -1));
    // Characters such as the zero-width non-joiner still affect joining but leave no glyph behind.
    hb_buffer_set_flags(buffer_, hb_buffer_flags_t(HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES));
    hb_shape(face.hb, buffer_, nullptr, 0);
    unsigned count = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer_, &count);
    hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer_, &count);
    run.glyphs.reserve(count);
    for (unsigned k = 0; k < count; ++k) {
      // The scale treats positions as font units, so the face's HarfBuzz font has to keep its
      // scale at unitsPerEm. An advance of 500 at size 36 with 1000 units per em is 18 pixels.
      ShapedGlyph g{info[k].codepoint, info[k].cluster, float(pos[k].x_advance) * scale,
                    float(pos[k].x_offset) * scale, float(pos[k].y_offset) * scale};
      run.glyphs.push_back(g);
      if (g.cluster < n) advance[g.cluster] += g.advance;
    }
  }
  // Glyph 0 is the font's missing-glyph slot. U+FFFD is not counted, as it is what invalid bytes
  // decode to.
  for (const auto& run : runs)
    for (const auto& g : run.glyphs)
      if (g.glyph == 0 && run.face >= 0 && !isInvisible(text[g.cluster]) && text[g.cluster] != U'\uFFFD')
        ++out.missingGlyphs;

  // Greedy wrapping at spaces; a word wider than the box is cut where it overflows.
  struct LineRange {
    size_t begin, end;  // end excludes spaces the line was wrapped at
  };
  std::vector<LineRange> lineRanges;
  {
    size_t lineStart = 0, lastBreak = 0;
    float x = 0;
    for (size_t i = 0; i < n; ++i) {
      bool space = isBreakSpace(text[i]);
      // Spaces may hang over the edge and never start a new line. Code points without width stay
      // with what precedes them, and a line takes at least one code point, so a very narrow box
      // still makes progress. The small margin absorbs rounding in the summed widths.
      if (p.wrapWidth > 0 && !space && i > lineStart && x + advance[i] > p.wrapWidth + 0.01f &&
          advance[i] > 0) {
        // With every character 10 wide and a box of 70, "aaaa bbbb" overflows at index 7. The cut
        // is at 5, just after the space, and the first line shows 0 to 4.
        size_t cut = lastBreak > lineStart ? lastBreak : i;
        size_t visibleEnd = cut;
        while (visibleEnd > lineStart && isBreakSpace(text[visibleEnd - 1])) --visibleEnd;
        lineRanges.push_back({lineStart, visibleEnd});
        lineStart = cut;
        lastBreak = cut;
        x = 0;
        // Code points between the cut and the current one already belong to the new line, so their
        // widths are added back; in the example above that is 20.
        for (size_t k = cut; k < i; ++k) x += advance[k];
      }
      x += advance[i];
      if (space) lastBreak = i + 1;
    }
    // The last line keeps its trailing spaces, which therefore count in its width, unlike spaces
    // at a wrap.
    lineRanges.push_back({lineStart, n});
  }

  for (const auto& range : lineRanges) {
    // Spaces at the end of a line take the paragraph's direction.
    std::vector<int> lineLevel(range.end - range.begin);
    // Copied per line, because only this line's tail changes level.
    for (size_t i = range.begin; i < range.end; ++i) lineLevel[i - range.begin] = levels[i];
    for (size_t i = range.end; i-- > range.begin;) {
      if (!p.shape || !FRIBIDI_IS_EXPLICIT_OR_BN_OR_WS(types[i])) break;
      lineLevel[i - range.begin] = baseLevel;
    }
    std::vector<Piece> pieces;
    for (const auto& run : runs) {
      // Runs are walked in logical order, the order reorderPieces starts from. A run that misses
      // this line gives an empty overlap and no piece.
      size_t b = std::max(run.begin, range.begin), e = std::min(run.end, range.end);
      for (size_t i = b; i < e;) {
        size_t j = i + 1;
        while (j < e && lineLevel[j - range.begin] == lineLevel[i - range.begin]) ++j;
        pieces.push_back(Piece{&run, i, j, lineLevel[i - range.begin]});
        i = j;
      }
    }
    reorderPieces(pieces);

    float maxSize = 0;
    for (size_t i = range.begin; i < range.end; ++i) maxSize = std::max(maxSize, sizeOf(i));
    // An empty range has no sizes to compare. Leading spaces before a word too wide for the box
    // give such a line, sized by the code point at its start; an empty paragraph uses the
    // component's size.
    if (maxSize <= 0) maxSize = n > 0 ? sizeOf(std::min(range.begin, n - 1)) : p.size;
    LaidLine line;
    line.top = top;
    line.height = lineHeight(maxSize) * p.lineSpacing;
    // Extra line spacing is split evenly above and below: a 40 pixel line at spacing 1.5 is 60
    // high and its baseline sits 10 lower.
    line.baseline = top + ascent(maxSize) + (line.height - lineHeight(maxSize)) / 2;
    line.first = std::uint32_t(pBegin + range.begin);
    line.end = std::uint32_t(pBegin + range.end);

    line.glyphBegin = std::uint32_t(out.glyphs.size());
    line.spriteBegin = std::uint32_t(out.sprites.size());
    float pen = 0;
    for (const auto& piece : pieces) {
      const Run& run = *piece.run;
      const SpanStyle& style = rt.styles[run.style];
      Rgba colour = style.hasColour ? style.colour : p.colour;
      float size = sizeOf(run.begin);
      for (const auto& g : run.glyphs) {
        // Glyphs are picked by cluster and not shaped again per line, so letters at a cut inside a
        // word keep their joined forms.
        if (g.cluster < piece.begin || g.cluster >= piece.end) continue;
        if (run.face < 0) {
          // The icon reaches 85% of its size above the baseline: at size 40, 34 above and 6 below.
          out.sprites.push_back(LaidSprite{style.sprite, pen, line.baseline - size * 0.85f, size, size,
                                           colour, std::uint32_t(pBegin + g.cluster)});
        } else {
          // The offsets move only this glyph, not the pen. HarfBuzz counts y upwards and the
          // layout downwards, hence the subtraction.
          out.glyphs.push_back(LaidGlyph{run.face, g.glyph, pen + g.dx, line.baseline - g.dy, size, colour,
                                         std::uint32_t(pBegin + g.cluster)});
        }
        pen += g.advance;
      }
    }
    line.width = pen;
    line.glyphEnd = std::uint32_t(out.glyphs.size());
    line.spriteEnd = std::uint32_t(out.sprites.size());
    out.lines.push_back(line);
    top += line.height;
  }
}

}  // namespace engine
