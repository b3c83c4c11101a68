/*
 * Turns text and name/value fields into percent-encoded ASCII, with Form::Encode running both
 * halves of each field through EscapeUrl.
 */
#include "client/platform/http/UrlEncoding.h"

namespace Zekora::Platform {

std::string EscapeUrl(std::string_view utf8) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Worst case: each byte becomes three characters.
  out.reserve(utf8.size() * 3);
  for (unsigned char c : utf8) {
    bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_' || c == '.' || c == '~';
    if (unreserved) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      // High half first: '&' is 0x26, giving "%26".
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

std::string Form::Encode() const {
  std::string out;
  for (const auto& [name, value] : fields_) {
    // Separators go before every field but the first.
    if (!out.empty()) out.push_back('&');
    out += EscapeUrl(name);
    out.push_back('=');
    out += EscapeUrl(value);
  }
  return out;
}

}  // namespace Zekora::Platform
