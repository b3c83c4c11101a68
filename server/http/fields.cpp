/*
 * Splits a query string or form body into name and value pairs, and turns text into and out of
 * percent encoding. parse_fields cuts at "&" and "=" before it decodes, so an escaped separator
 * such as "%26" stays inside its value. Repeated names are all kept in order, and a lookup takes
 * the earliest.
 */
#include "server/http/fields.hpp"

namespace norvane::server {

std::optional<std::string> Fields::get(std::string_view name) const {
  for (const auto& [n, v] : items_) {
    if (n == name) return v;
  }
  return std::nullopt;
}

namespace {
int hexval(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::string percent_decode(std::string_view s, bool plus_is_space) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    // Two hex digits must follow the "%"; otherwise it is copied as it stands, so "50%" and "%zz"
    // come out unchanged.
    if (c == '%' && i + 2 < s.size()) {
      const int hi = hexval(s[i + 1]);
      const int lo = hexval(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += (c == '+' && plus_is_space) ? ' ' : c;
  }
  return out;
}

std::string percent_encode(std::string_view s) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned, since a UTF-8 byte such as 0xD8 could be negative as a plain char and index outside
  // digits.
  for (unsigned char c : s) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

Fields parse_fields(std::string_view text, std::size_t max_value) {
  Fields f;
  std::size_t start = 0;
  while (start <= text.size()) {
    auto end = text.find('&', start);
    std::string_view part =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!part.empty()) {
      // Only the first "=" separates: "a=b=c" gives the name "a" and the value "b=c".
      auto eq = part.find('=');
      std::string name = percent_decode(part.substr(0, eq), true);
      std::string value =
          eq == std::string_view::npos ? std::string{} : percent_decode(part.substr(eq + 1), true);
      if (value.size() > max_value) throw FieldTooLong{name};
      f.add(std::move(name), std::move(value));
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return f;
}

}  // namespace norvane::server
