/*
 * Supports the XML writer and reader in Xml.h: escapes element text on the way out and, on the way
 * in, recognises nil elements, fetches element text and words the error for a value that does not
 * parse.
 */
#include "client/core/serial/Xml.h"

namespace Zekora::Serial::detail {

void AppendEscaped(std::string& out, std::string_view text) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Unsigned, so that UTF-8 bytes from 0x80 up cannot compare as negative and be escaped as
    // control characters.
    const auto c = static_cast<unsigned char>(text[i]);
    const char* rep = nullptr;
    char buf[8];
    switch (c) {
      case '&':
        rep = "&amp;";
        break;
      case '<':
        rep = "&lt;";
        break;
      case '>':
        rep = "&gt;";
        break;
      case '\r':
        rep = "&#xD;";
        break;  // kept: a bare carriage return would be read as a line feed
      default:
        if (c < 0x20 && c != '\t' && c != '\n') {
          static const char* hex = "0123456789ABCDEF";
          buf[0] = '&';
          buf[1] = '#';
          buf[2] = 'x';
          int k = 3;
          if (c >= 16) buf[k++] = hex[c >> 4];
          buf[k++] = hex[c & 15];
          buf[k++] = ';';
          buf[k] = '\0';
          rep = buf;
        }
    }
    if (rep) {
      // Copies the plain run before this character, then restarts behind it: for "a<b" the a goes
      // out here and the b after the loop.
      out.append(text, start, i - start);
      out += rep;
      start = i + 1;
    }
  }
  out.append(text, start, text.size() - start);
}

bool IsNil(const pugi::xml_node& node) {
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    const char* name = a.name();
    // The prefix is ignored, so xsi:nil and plain nil both match.
    const char* colon = std::strchr(name, ':');
    if ((colon ? std::strcmp(colon + 1, "nil") : std::strcmp(name, "nil")) == 0)
      return std::strcmp(a.value(), "true") == 0 || std::strcmp(a.value(), "1") == 0;
  }
  return false;
}

const char* NodeText(const pugi::xml_node& node) {
  return node.child_value();
}

std::string DescribeBadValue(const pugi::xml_node& node, const char* what) {
  std::string path;
  // Climbs to the root element, putting each parent's name in front; the document node above it is
  // not an element and ends the loop.
  for (pugi::xml_node n = node; n && n.type() == pugi::node_element; n = n.parent())
    path = path.empty() ? std::string(n.name()) : std::string(n.name()) + "/" + path;
  return path + ": \"" + NodeText(node) + "\" is not " + what;
}

}  // namespace Zekora::Serial::detail
