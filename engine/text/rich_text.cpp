/*
 * Turns UTF-8 text with inline tags into code points, each paired with an index into a list of
 * styles. parseMarkup decodes the text, offers each possible tag to Parser::apply and emits the
 * rest, so a tag that is refused appears as written. Open tags live in the Parser as a bold count
 * and stacks of colours and sizes, which styleIndex reads for each emitted character. parseColour
 * and the two UTF converters keep no state and can be used alone.
 */
#include "engine/text/rich_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <utility>

namespace engine {

namespace {

struct NamedColour {
  std::string_view name;
  Rgba colour;
};

// Names are matched in order by a linear search. The array size must equal the number of entries,
// or the rest would be blank names.
constexpr std::array<NamedColour, 22> kNamedColours{{
    {"aqua", {0, 255, 255, 255}},        {"black", {0, 0, 0, 255}},      {"blue", {0, 0, 255, 255}},
    {"brown", {165, 42, 42, 255}},       {"cyan", {0, 255, 255, 255}},   {"darkblue", {0, 0, 160, 255}},
    {"fuchsia", {255, 0, 255, 255}},     {"green", {0, 128, 0, 255}},    {"grey", {128, 128, 128, 255}},
    {"lightblue", {173, 216, 230, 255}}, {"lime", {0, 255, 0, 255}},     {"magenta", {255, 0, 255, 255}},
    {"maroon", {128, 0, 0, 255}},        {"navy", {0, 0, 128, 255}},     {"olive", {128, 128, 0, 255}},
    {"orange", {255, 165, 0, 255}},      {"purple", {128, 0, 128, 255}}, {"red", {255, 0, 0, 255}},
    {"silver", {192, 192, 192, 255}},    {"teal", {0, 128, 128, 255}},   {"white", {255, 255, 255, 255}},
    {"yellow", {255, 255, 0, 255}},
}};

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Removes one pair, and only if both ends match: "red' keeps its quotes, as does a lone quote.
std::string_view trimQuotes(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  // Comparing sizes first keeps std::equal from reading past the end of `b`. Only ASCII letters
  // are folded, whatever the locale.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

}  // namespace

// `out` is written only on success, so a caller's default survives a bad colour.
bool parseColour(std::string_view text, Rgba& out) {
  text = trimQuotes(text);
  if (text.empty()) return false;
  if (text.front() != '#') {
    if (text == "gray") text = "grey";
    for (const auto& named : kNamedColours)
      if (equalsIgnoreCase(named.name, text)) {
        out = named.colour;
        return true;
      }
    return false;
  }
  std::string_view hex = text.substr(1);
  // These lengths are RGB, RGBA, RRGGBB and RRGGBBAA; the check also keeps the loop within the 8
  // slots of `d`.
  if (hex.size() != 3 && hex.size() != 4 && hex.size() != 6 && hex.size() != 8) return false;
  std::array<int, 8> d{};
  for (size_t i = 0; i < hex.size(); ++i) {
    d[i] = hexDigit(hex[i]);
    if (d[i] < 0) return false;
  }
  Rgba c;
  if (hex.size() <= 4) {
    // Times 17 repeats the digit: f gives 15 * 17 = 255, and 8 gives 136, the same as 88.
    c.r = std::uint8_t(d[0] * 17);
    c.g = std::uint8_t(d[1] * 17);
    c.b = std::uint8_t(d[2] * 17);
    c.a = hex.size() == 4 ? std::uint8_t(d[3] * 17) : 255;
  } else {
    c.r = std::uint8_t(d[0] * 16 + d[1]);
    c.g = std::uint8_t(d[2] * 16 + d[3]);
    c.b = std::uint8_t(d[4] * 16 + d[5]);
    c.a = hex.size() == 8 ? std::uint8_t(d[6] * 16 + d[7]) : 255;
  }
  out = c;
  return true;
}

std::u32string utf8ToUtf32(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    auto b0 = static_cast<unsigned char>(s[i]);
    // The top bits of the first byte give the length; 0 marks a byte that cannot start a
    // character, such as a stray continuation byte.
    int len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + size_t(len) > s.size()) {
      out.push_back(U'\uFFFD');
      ++i;
      continue;
    }
    char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    bool ok = true;
    for (int k = 1; k < len; ++k) {
      auto b = static_cast<unsigned char>(s[i + size_t(k)]);
      if ((b & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      // Each further byte adds six bits: C3 A9 starts as 3, then (3 << 6) | 0x29 = 0xE9.
      cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and out-of-range values are not characters.
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    // kMin holds the smallest value that needs each length. C0 AF decodes to 0x2F, below 0x80, so
    // it is refused and gives two U+FFFD, one per byte.
    if (!ok || cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(U'\uFFFD');
      // Skips one byte, not `len`, so a good character after a broken start survives: C3 41 gives
      // U+FFFD and then A.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += size_t(len);
  }
  return out;
}

std::string utf32ToUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char32_t c : text) {
    if (c < 0x80) {
      out.push_back(char(c));
    } else if (c < 0x800) {
      out.push_back(char(0xC0 | (c >> 6)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      // U+20AC, for example, splits into 2, 2 and 0x2C, giving E2 82 AC.
      out.push_back(char(0xE0 | (c >> 12)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else {
      out.push_back(char(0xF0 | (c >> 18)));
      out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

namespace {

struct Parser {
  Markup out;
  std::vector<Rgba> colours;
  std::vector<float> sizes;
  // A count, not a flag, so an inner closing tag does not end an outer bold.
  int bold = 0;

  // Reuses an equal style if there is one: in a<b>b</b>c the indices are 0, 1, 0. The sprite
  // number is part of the style, so different sprites never share an entry.
  std::uint16_t styleIndex(int sprite = -1) {
    SpanStyle s;
    s.bold = bold > 0;
    if (!sizes.empty()) s.size = sizes.back();
    if (!colours.empty()) {
      s.hasColour = true;
      s.colour = colours.back();
    }
    s.sprite = sprite;
    for (size_t i = 0; i < out.styles.size(); ++i)
      if (out.styles[i] == s) return std::uint16_t(i);
    out.styles.push_back(s);
    return std::uint16_t(out.styles.size() - 1);
  }

  // The only place that grows `text` and `style`, which keeps them the same length.
  void emit(char32_t c, int sprite = -1) {
    out.text.push_back(c);
    out.style.push_back(styleIndex(sprite));
  }

  // Applies the tag text between '<' and '>'; false when it is not a tag we know.
  bool apply(std::string_view tag) {
    if (tag == "b") {
      ++bold;
      return true;
    }
    if (tag == "/b") {
      if (bold > 0) --bold;
      return true;
    }
    if (tag == "/color") {
      // Popping brings back the enclosing colour. A closing tag with nothing open is still taken
      // as a tag and vanishes from the text. Each kind has its own state, so tags of different
      // kinds may overlap.
      if (!colours.empty()) colours.pop_back();
      return true;
    }
    if (tag == "/size") {
      if (!sizes.empty()) sizes.pop_back();
      return true;
    }
    auto eq = tag.find('=');
    if (eq == std::string_view::npos) return false;
    std::string_view name = tag.substr(0, eq);
    std::string_view value = trimQuotes(tag.substr(eq + 1));
    if (name == "color") {
      Rgba c;
      if (!parseColour(value, c)) return false;
      colours.push_back(c);
      return true;
    }
    if (name == "size") {
      float v = 0;
      auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
      // The whole value must be a number, so "20px" is refused; !(v > 0) also catches NaN.
      if (ec != std::errc() || p != value.data() + value.size() || !(v > 0) || v > 1000) return false;
      sizes.push_back(v);
      return true;
    }
    if (name == "sprite") {
      int n = 0;
      auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
      if (ec != std::errc() || p != value.data() + value.size() || n < 0) return false;
      // Needs no closing tag: it adds one placeholder character whose style carries the sprite
      // number.
      emit(kSpriteChar, n);
      return true;
    }
    return false;
  }
};

}  // namespace

Markup parseMarkup(std::string_view utf8, bool tags) {
  std::u32string text = utf8ToUtf32(utf8);
  Parser p;
  p.out.text.reserve(text.size());
  p.out.style.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (tags && text[i] == U'<') {
      size_t close = text.find(U'>', i + 1);
      // Allows up to 63 characters between the brackets, so a lone '<' far ahead of some '>' stays
      // plain text.
      if (close != std::u32string::npos && close - i <= 64) {
        std::string tag = utf32ToUtf8(std::u32string_view(text).substr(i + 1, close - i - 1));
        if (p.apply(tag)) {
          // The loop's ++i then steps past the '>'.
          i = close;
          continue;
        }
      }
    }
    // After a refused tag only the '<' is emitted and scanning goes on right behind it, so "<<b>"
    // gives one '<' and then turns bold on.
    p.emit(text[i]);
  }
  // Text that is empty or holds only tags still gets one default style, so styles[0] exists.
  if (p.out.styles.empty()) p.out.styles.push_back(SpanStyle{});
  // A member of a local is not moved by a plain return, so without std::move the vectors would be
  // copied.
  return std::move(p.out);
}

}  // namespace engine
