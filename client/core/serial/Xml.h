#pragma once
// The local store's XML form of a record graph, in the shape the game's store has always had:
// one element per member in declaration order, no element for a missing text, record or list,
// xsi:nil for a nullable integer without value, list items named by their type ("int",
// "string", "GameModel", "ArrayOfGameModel") unless the list names them.
//
// Reading starts from the defaults and overwrites what is present; unknown elements are
// ignored. A value that does not parse makes the whole read fail.
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/serial/DateTime.h"
#include "client/core/serial/Fields.h"
#include "client/core/serial/Numbers.h"

namespace Zekora::Serial {

namespace detail {

void AppendEscaped(std::string& out, std::string_view text);

class XmlOut {
 public:
  explicit XmlOut(std::string& out) : out_(out) {}

  void Indent() {
    out_ += '\n';
    out_.append(static_cast<std::size_t>(depth_) * 2, ' ');
  }
  void Leaf(const char* name, std::string_view text) {
    Indent();
    out_ += '<';
    out_ += name;
    if (text.empty()) {
      out_ += " />";
      return;
    }
    out_ += '>';
    AppendEscaped(out_, text);
    out_ += "</";
    out_ += name;
    out_ += '>';
  }
  void Nil(const char* name) {
    Indent();
    out_ += '<';
    out_ += name;
    out_ += " xsi:nil=\"true\" />";
  }

  // Writes one member or list item. `keepEmpty`: write an empty text or list as an empty
  // element instead of leaving it out.
  template <class T>
  void Write(const char* name, const T& value, bool keepEmpty, const char* itemName = nullptr) {
    if constexpr (std::is_same_v<T, bool>) {
      Leaf(name, value ? "true" : "false");
    } else if constexpr (std::is_same_v<T, int> || std::is_same_v<T, std::int16_t>) {
      Indent();
      out_ += '<';
      out_ += name;
      out_ += '>';
      AppendInt(out_, value);
      out_ += "</";
      out_ += name;
      out_ += '>';
    } else if constexpr (std::is_same_v<T, float>) {
      Indent();
      out_ += '<';
      out_ += name;
      out_ += '>';
      AppendFloat(out_, value);
      out_ += "</";
      out_ += name;
      out_ += '>';
    } else if constexpr (std::is_same_v<T, std::string>) {
      if (value.empty() && !keepEmpty) return;
      Leaf(name, value);
    } else if constexpr (std::is_same_v<T, DateTime>) {
      Leaf(name, value.ToIso());
    } else if constexpr (std::is_same_v<T, std::optional<int>>) {
      if (value) Write(name, *value, keepEmpty);
      else Nil(name);
    } else if constexpr (IsOptional<T>::value) {
      if (value) Write(name, *value, keepEmpty);
    } else if constexpr (IsVector<T>::value) {
      using Item = typename IsVector<T>::Item;
      if (value.empty() && !keepEmpty) return;
      const std::string item = itemName ? std::string(itemName) : ItemName<Item>();
      Indent();
      out_ += '<';
      out_ += name;
      if (value.empty()) {
        out_ += " />";
        return;
      }
      out_ += '>';
      ++depth_;
      for (const auto& element : value) {
        if constexpr (std::is_same_v<Item, bool>) Write(item.c_str(), static_cast<bool>(element), true);
        else Write(item.c_str(), element, true);
      }
      --depth_;
      Indent();
      out_ += "</";
      out_ += name;
      out_ += '>';
    } else {
      static_assert(Record<T>, "no XML form for this type");
      Indent();
      out_ += '<';
      out_ += name;
      const std::size_t mark = out_.size();
      out_ += '>';
      ++depth_;
      FieldWriter fw{*this};
      T::Visit(value, fw);
      --depth_;
      if (out_.size() == mark + 1) {
        out_.resize(mark);
        out_ += " />";
        return;
      }
      Indent();
      out_ += "</";
      out_ += name;
      out_ += '>';
    }
  }

  struct FieldWriter {
    XmlOut& w;
    template <class M>
    void operator()(const Field& f, const M& member) {
      if (f.flags & kNoXml) return;
      w.Write(f.name, member, (f.flags & kKeepEmpty) != 0, f.item);
    }
  };

  void Depth(int d) { depth_ = d; }

 private:
  std::string& out_;
  int depth_ = 0;
};

bool IsNil(const pugi::xml_node& node);
const char* NodeText(const pugi::xml_node& node);
std::string DescribeBadValue(const pugi::xml_node& node, const char* what);

class XmlIn {
 public:
  std::string error;

  template <class T>
  bool Read(const pugi::xml_node& node, T& out, const char* itemName = nullptr) {
    if constexpr (std::is_same_v<T, bool>) {
      if (!ParseBool(NodeText(node), out)) return Fail(node, "a boolean");
      return true;
    } else if constexpr (std::is_same_v<T, int> || std::is_same_v<T, std::int16_t>) {
      std::int64_t v = 0;
      if (!ParseInt(NodeText(node), v) || v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
        return Fail(node, "an integer");
      out = static_cast<T>(v);
      return true;
    } else if constexpr (std::is_same_v<T, float>) {
      if (!ParseFloat(NodeText(node), out)) return Fail(node, "a number");
      return true;
    } else if constexpr (std::is_same_v<T, std::string>) {
      out = NodeText(node);
      return true;
    } else if constexpr (std::is_same_v<T, DateTime>) {
      if (!DateTime::Parse(NodeText(node), out)) return Fail(node, "a date-time");
      return true;
    } else if constexpr (IsOptional<T>::value) {
      if (IsNil(node)) {
        out.reset();
        return true;
      }
      typename IsOptional<T>::Item value{};
      if (!Read(node, value)) return false;
      out = std::move(value);
      return true;
    } else if constexpr (IsVector<T>::value) {
      using Item = typename IsVector<T>::Item;
      out.clear();
      const std::string item = itemName ? std::string(itemName) : ItemName<Item>();
      for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element || item != child.name()) continue;
        if constexpr (Record<Item>) {
          if (IsNil(child)) continue;  // a null record in a list is dropped
        }
        Item value{};
        if (!Read(child, value)) return false;
        out.push_back(std::move(value));
      }
      return true;
    } else {
      static_assert(Record<T>, "no XML form for this type");
      FieldReader fr{*this, node, pugi::xml_node()};
      T::Visit(out, fr);
      return fr.ok;
    }
  }

  struct FieldReader {
    XmlIn& in;
    const pugi::xml_node& parent;
    pugi::xml_node cursor;  // where the search for the next member starts
    bool ok = true;

    pugi::xml_node Find(const char* name) {
      // Members normally come in declaration order, so the search starts after the last one.
      for (pugi::xml_node n = cursor ? cursor : parent.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element && std::strcmp(n.name(), name) == 0) return n;
      if (cursor)
        for (pugi::xml_node n = parent.first_child(); n && n != cursor; n = n.next_sibling())
          if (n.type() == pugi::node_element && std::strcmp(n.name(), name) == 0) return n;
      return pugi::xml_node();
    }

    template <class M>
    void operator()(const Field& f, M& member) {
      if (!ok || (f.flags & kNoXml)) return;
      pugi::xml_node n = Find(f.name);
      if (!n) return;
      cursor = n.next_sibling();
      if (!in.Read(n, member, f.item)) ok = false;
    }
  };

 private:
  bool Fail(const pugi::xml_node& node, const char* what) {
    error = DescribeBadValue(node, what);
    return false;
  }
};

}  // namespace detail

// Renders `root` as a whole document under the element `rootName`.
template <class T>
std::string ToXml(const T& root, const char* rootName) {
  std::string out;
  out.reserve(4096);
  out += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<";
  out += rootName;
  out += " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
         " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"";
  const std::size_t mark = out.size();
  out += '>';
  detail::XmlOut w(out);
  w.Depth(1);
  typename detail::XmlOut::FieldWriter fw{w};
  T::Visit(root, fw);
  if (out.size() == mark + 1) {
    out.resize(mark);
    out += " />";
  } else {
    out += "\n</";
    out += rootName;
    out += '>';
  }
  return out;
}

// Reads a whole document whose root element must be `rootName`. `out` starts from its defaults.
// A byte-order mark and any indentation are accepted.
template <class T>
bool FromXml(std::string_view text, const char* rootName, T& out, std::string& error) {
  out = T{};
  pugi::xml_document doc;
  const unsigned flags = pugi::parse_default | pugi::parse_ws_pcdata_single;
  pugi::xml_parse_result r = doc.load_buffer(text.data(), text.size(), flags, pugi::encoding_utf8);
  if (!r) {
    error = std::string("not readable XML: ") + r.description() + " at offset " + std::to_string(r.offset);
    return false;
  }
  pugi::xml_node root = doc.document_element();
  if (!root || std::strcmp(root.name(), rootName) != 0) {
    error = std::string("the root element is not ") + rootName;
    return false;
  }
  detail::XmlIn in;
  if (!in.Read(root, out)) {
    error = in.error;
    return false;
  }
  error.clear();
  return true;
}

}  // namespace Zekora::Serial
