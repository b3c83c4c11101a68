#pragma once
// Rich-text tags inside player-facing texts: <color=…>, <size=…>, <b>, <sprite=N>.
// The markup is split into plain code points plus a style per code point; a sprite
// becomes one U+FFFC placeholder whose style carries the icon index.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct Rgba {
  std::uint8_t r = 255, g = 255, b = 255, a = 255;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// Colour by name ("red", "blue", …) or "#rgb", "#rgba", "#rrggbb", "#rrggbbaa".
// Returns false and leaves `out` alone when the text is not a colour.
bool parseColour(std::string_view text, Rgba& out);

struct SpanStyle {
  float size = 0;  // 0: the component's own size
  bool bold = false;
  bool hasColour = false;
  Rgba colour;
  int sprite = -1;  // >= 0 only on a sprite placeholder
  friend bool operator==(const SpanStyle&, const SpanStyle&) = default;
};

inline constexpr char32_t kSpriteChar = U'\uFFFC';

struct Markup {
  std::u32string text;               // tags removed
  std::vector<std::uint16_t> style;  // index into styles, one per code point of text
  std::vector<SpanStyle> styles;
};

// Decodes UTF-8 (invalid bytes become U+FFFD).
std::u32string utf8ToUtf32(std::string_view utf8);
std::string utf32ToUtf8(std::u32string_view text);

// With `tags` false the markup is kept as literal text. Unknown or malformed tags are
// literal text too, and a closing tag without its opening one is ignored.
Markup parseMarkup(std::string_view utf8, bool tags = true);

}  // namespace engine
