/*
 * Turns tagged text into positioned glyphs with fixed advances, and holds the process-wide
 * layouter, which is the one piece of shared state here. ParseRichText cuts the input into spans
 * of uniform style; FallbackTextLayouter::Layout decodes these into items, breaks the items into
 * lines, then places glyphs and shifts them for alignment. Clusters are counted in the tag-free
 * text, not in the input.
 */
#include "engine/render/text_layout.h"

#include <charconv>

#include "engine/core/registry.h"

namespace engine {
namespace {

// Returns a reference to the pointer itself, so SetTextLayouter can replace it. The static is
// built on first use, which lets other static initialisers ask for a layouter.
std::shared_ptr<TextLayouter>& Current() {
  // The installed layouter is process-wide like the fonts it stands for.
  static std::shared_ptr<TextLayouter> layouter = std::make_shared<FallbackTextLayouter>();
  return layouter;
}

// Succeeds only if the number fills the whole string: "12" passes, "12px" fails. In the second
// case `out` may already hold 12, so use it only after true.
bool ParseNumber(std::string_view s, float& out) {
  if (s.empty()) return false;
  const char* end = s.data() + s.size();
  auto r = std::from_chars(s.data(), end, out);
  return r.ec == std::errc() && r.ptr == end;
}

}  // namespace

TextLayouter& GetTextLayouter() {
  return *Current();
}
// Null brings the fallback back, so Current() is not left empty. A reference taken earlier from
// GetTextLayouter dangles once the last owner of the old layouter lets go.
void SetTextLayouter(std::shared_ptr<TextLayouter> layouter) {
  Current() = layouter ? std::move(layouter) : std::make_shared<FallbackTextLayouter>();
}

// Open tags push onto the colour and size stacks and closing tags pop them; the top entries are
// the style in force. The base style sits at the bottom and is not popped, so surplus closing tags
// do no harm.
std::vector<RichSpan> ParseRichText(std::string_view text, const TextStyle& style) {
  std::vector<RichSpan> spans;
  std::vector<Color> colors{style.color};
  std::vector<float> sizes{style.fontSize};
  int boldDepth = style.bold ? 1 : 0;
  std::string pending;
  // Must run before a style change, because pending text takes the style current at the flush.
  // Equal neighbours merge: "a<b></b>c" gives the single span "ac". Sprite spans are not merged
  // into.
  auto flush = [&] {
    if (pending.empty()) return;
    if (!spans.empty() && spans.back().sprite < 0 && spans.back().color == colors.back() &&
        spans.back().fontSize == sizes.back() && spans.back().bold == (boldDepth > 0)) {
      spans.back().text += pending;
    } else {
      spans.push_back({pending, colors.back(), sizes.back(), boldDepth > 0, -1});
    }
    pending.clear();
  };
  size_t i = 0;
  while (i < text.size()) {
    char ch = text[i];
    if (ch != '<' || !style.richText) {
      pending += ch;
      ++i;
      continue;
    }
    size_t close = text.find('>', i);
    if (close == std::string_view::npos) {
      pending += text.substr(i);
      break;
    }
    std::string_view tag = text.substr(i + 1, close - i - 1);
    bool handled = true;
    if (tag == "b") {
      flush();
      ++boldDepth;
    } else if (tag == "/b") {
      flush();
      // The floor is the base style: text that starts bold stays bold after a stray </b>.
      if (boldDepth > (style.bold ? 1 : 0)) --boldDepth;
    } else if (tag.rfind("color=", 0) == 0) {
      std::string_view v = tag.substr(6);
      // The length check keeps a lone quote from counting as both opening and closing quote.
      if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
      Color c;
      if (ParseColorText(v, c)) {
        flush();
        colors.push_back(c);
      } else {
        handled = false;
      }
    } else if (tag == "/color") {
      flush();
      if (colors.size() > 1) colors.pop_back();
    } else if (tag.rfind("size=", 0) == 0) {
      float v;
      if (ParseNumber(tag.substr(5), v) && v > 0) {
        flush();
        sizes.push_back(v);
      } else {
        handled = false;
      }
    } else if (tag == "/size") {
      flush();
      if (sizes.size() > 1) sizes.pop_back();
    } else if (tag.rfind("sprite=", 0) == 0) {
      float v;
      std::string_view num = tag.substr(7);
      // A sprite index is written without a decimal point: "sprite=2" works, while "sprite=2.0"
      // stays as text.
      if (ParseNumber(num, v) && v >= 0 && num.find('.') == std::string_view::npos) {
        flush();
        spans.push_back({{}, colors.back(), sizes.back(), boldDepth > 0, static_cast<int>(v)});
      } else {
        handled = false;
      }
    } else {
      handled = false;
    }
    if (handled) {
      i = close + 1;
    } else {
      // Only the '<' becomes text and scanning goes on right behind it, so a real tag inside a
      // broken one is still found: "<x<b>" yields the text "<x" and then bold.
      pending += '<';
      ++i;
    }
  }
  flush();
  return spans;
}

std::string StripRichText(std::string_view text) {
  TextStyle style;
  std::string out;
  for (auto& s : ParseRichText(text, style)) out += s.text;
  return out;
}

// Works in three passes: spans to items, items to line ranges, ranges to placed glyphs. Alignment
// comes last because without a wrap width it needs the widest line.
TextLayout FallbackTextLayouter::Layout(std::string_view text, const TextStyle& style) {
  TextLayout layout;
  struct Item {
    char32_t cp;
    uint32_t cluster;
    float advance, size;
    Color color;
    bool bold;
    int sprite;
  };
  std::vector<Item> items;
  uint32_t offset = 0;
  for (auto& span : ParseRichText(text, style)) {
    if (span.sprite >= 0) {
      // A sprite is a square as wide as the font size. It has no bytes in the plain text, so it
      // shares its cluster with the character that follows.
      items.push_back({0, offset, span.fontSize, span.fontSize, span.color, span.bold, span.sprite});
      continue;
    }
    for (char32_t cp : DecodeUtf8(span.text)) {
      float adv = cp == U' ' ? 0.25f * span.fontSize : (cp == U'\n' ? 0 : 0.5f * span.fontSize);
      items.push_back({cp, offset, adv, span.fontSize, span.color, span.bold, -1});
      std::string enc;
      AppendUtf8(enc, cp);
      offset += static_cast<uint32_t>(enc.size());
    }
    layout.plainText += span.text;
  }
  // Break into lines: at newlines, and before a word that would pass the wrap width.
  std::vector<std::pair<size_t, size_t>> lines;  // [first, last)
  size_t start = 0;
  float width = 0;
  size_t lastSpace = std::string::npos;
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].cp == U'\n') {
      lines.push_back({start, i});
      start = i + 1;
      width = 0;
      lastSpace = std::string::npos;
      continue;
    }
    if (items[i].cp == U' ') lastSpace = i;
    width += items[i].advance;
    // The test for i > start keeps at least one item on each line, even one wider than the wrap
    // width. With size 36 and width 80, "ab cd" reaches 81 at 'd', so the cut falls on the space
    // and "cd" starts the next line; "abcde" has no space and is cut before 'e'.
    if (style.wrapWidth > 0 && width > style.wrapWidth + 0.01f && i > start) {
      size_t cut = lastSpace != std::string::npos && lastSpace > start ? lastSpace : i;
      lines.push_back({start, cut});
      // The space at the cut belongs to neither line. The items from the new start up to i are
      // already behind the loop, so their width is added up again below.
      start = items[cut].cp == U' ' ? cut + 1 : cut;
      width = 0;
      for (size_t k = start; k <= i; ++k) width += items[k].advance;
      lastSpace = std::string::npos;
    }
  }
  // Runs even with no items left, so empty text or a final newline still gives a line with height.
  lines.push_back({start, items.size()});

  float y = 0, maxWidth = 0;
  for (auto [first, last] : lines) {
    TextLine line;
    line.y = y;
    // Starting from the base size means smaller <size> text does not shrink a line; larger text
    // makes it grow.
    float lineSize = style.fontSize;
    float w = 0;
    for (size_t k = first; k < last; ++k) {
      w += items[k].advance;
      lineSize = std::max(lineSize, items[k].size);
    }
    // Spaces at the end of a line take no room.
    for (size_t k = last; k > first && items[k - 1].cp == U' '; --k) w -= items[k - 1].advance;
    line.width = w;
    line.height = 1.2f * lineSize * style.lineSpacing;
    maxWidth = std::max(maxWidth, w);
    line.firstGlyph = layout.glyphs.size();
    float x = 0;
    for (size_t k = first; k < last; ++k) {
      const Item& it = items[k];
      if (it.cp != U' ' || it.sprite >= 0) {
        PlacedGlyph g;
        g.glyph = it.cp;
        g.cluster = it.cluster;
        // Cells share the line's bottom edge at normal spacing: beside size 72 (line height 86.4),
        // a size 36 cell starts 43.2 lower.
        g.pos = {x, y + line.height - 1.2f * it.size};
        g.size = {it.advance, 1.2f * it.size};
        g.color = it.color;
        g.fontSize = it.size;
        g.bold = it.bold;
        g.sprite = it.sprite;
        layout.glyphs.push_back(g);
      }
      x += it.advance;
    }
    line.glyphCount = layout.glyphs.size() - line.firstGlyph;
    layout.lines.push_back(line);
    y += line.height;
  }
  layout.size = {maxWidth, y};
  // Horizontal alignment inside the wrap width (or the widest line).
  float box = style.wrapWidth > 0 ? style.wrapWidth : maxWidth;
  // Moves glyphs only; line widths and layout.size keep their unshifted values. In a box of 100, a
  // line of 60 moves by 20 when centred and by 40 when right-aligned.
  for (auto& line : layout.lines) {
    float shift = style.hAlign == HAlign::Left
                      ? 0
                      : (style.hAlign == HAlign::Center ? (box - line.width) / 2 : box - line.width);
    if (shift == 0) continue;
    for (size_t k = line.firstGlyph; k < line.firstGlyph + line.glyphCount; ++k)
      layout.glyphs[k].pos.x += shift;
  }
  return layout;
}

std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp;
    size_t len;
    if (c < 0x80) {
      cp = c;
      len = 1;
    } else if ((c >> 5) == 0x6) {
      cp = c & 0x1f;
      len = 2;
    } else if ((c >> 4) == 0xe) {
      cp = c & 0x0f;
      len = 3;
    } else if ((c >> 3) == 0x1e) {
      cp = c & 0x07;
      len = 4;
    } else {
      out.push_back(0xFFFD);  // a stray byte
      ++i;
      continue;
    }
    // A sequence cut off by the end of the string becomes one U+FFFD, and decoding ends there.
    if (i + len > s.size()) {
      out.push_back(0xFFFD);
      break;
    }
    bool ok = true;
    for (size_t k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc >> 6) != 0x2) {
        ok = false;
        break;
      }
      // Each continuation byte adds six bits: C3 A9 starts with 3 and becomes 0xE9.
      cp = (cp << 6) | (cc & 0x3f);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      // Skips just the lead byte, so the byte that broke the sequence is read afresh: E2 41 42
      // gives U+FFFD, 'A', 'B'.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += len;
  }
  return out;
}

// The value's range picks one to four bytes: U+20AC becomes E2 82 AC. Values from 0x110000 up
// append nothing.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x110000) {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string EncodeUtf8(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) AppendUtf8(out, c);
  return out;
}

}  // namespace engine
