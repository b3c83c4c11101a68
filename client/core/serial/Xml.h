#pragma once
// The local store's XML form of a record graph, in the shape the game's store has always had:
// one element per member in declaration order, no element for a missing text, record or list,
// xsi:nil for a nullable integer without value, list items named by their type ("int",
// "string", "GameModel", "ArrayOfGameModel") unless the list names them.
//
// Reading starts from the defaults and overwrites what is present; unknown elements are
// ignored. A value that does not parse makes the whole read fail.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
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
    static constexpr std::string_view kLineStarts =
        "\n                                                                ";
    const std::size_t width = static_cast<std::size_t>(depth_) * 2 + 1;
    if (width <= kLineStarts.size()) {
      out_.append(kLineStarts.data(), width);
    } else {
      out_ += '\n';
      out_.append(width - 1, ' ');
    }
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
      if (value)
        Write(name, *value, keepEmpty);
      else
        Nil(name);
    } else if constexpr (IsOptional<T>::value) {
      if (value) Write(name, *value, keepEmpty);
    } else if constexpr (IsVector<T>::value) {
      using Item = typename IsVector<T>::Item;
      if (value.empty() && !keepEmpty) return;
      const char* item = itemName ? itemName : ItemNameOf<Item>();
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
        if constexpr (std::is_same_v<Item, bool>)
          Write(item, static_cast<bool>(element), true);
        else
          Write(item, element, true);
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
      if (!ParseInt(NodeText(node), v) || v < std::numeric_limits<T>::min() ||
          v > std::numeric_limits<T>::max())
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
      const char* item = itemName ? itemName : ItemNameOf<Item>();
      for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element || std::strcmp(item, child.name()) != 0) continue;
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
      // One pass over the children finds each member's element; members normally come in
      // declaration order, so the next expected name is tried before the table.
      const FieldIndex& index = FieldIndex::Of<T>();
      const std::size_t count = index.names.size();
      if (count > FieldIndex::kMaxFields) {
        error = std::string(T::kXmlName) + " has more members than the reader can hold";
        return false;
      }
      // Raw element pointers: an array of pugi::xml_node would construct each one out of line.
      std::array<pugi::xml_node_struct*, FieldIndex::kMaxFields> found;
      std::fill_n(found.begin(), count, nullptr);
      std::size_t expect = 0;
      for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        const char* name = child.name();
        std::size_t k = count;
        if (expect < count && index.names[expect] && std::strcmp(index.names[expect], name) == 0) {
          k = expect;
        } else if (auto it = index.byName.find(name); it != index.byName.end()) {
          k = it->second;
        }
        if (k == count) continue;  // unknown element
        if (!found[k]) found[k] = child.internal_object();
        expect = k + 1;
      }
      FieldReader fr{*this, found.data()};
      T::Visit(out, fr);
      return fr.ok;
    }
  }

  // The element names of a record's members in declaration order (null for members the store
  // does not hold), built once per record type.
  struct FieldIndex {
    static constexpr std::size_t kMaxFields = 64;
    std::vector<const char*> names;
    std::unordered_map<std::string_view, std::size_t> byName;

    struct Collector {
      FieldIndex& index;
      template <class M>
      void operator()(const Field& f, M&) {
        const bool stored = !(f.flags & kNoXml);
        if (stored) index.byName.emplace(f.name, index.names.size());
        index.names.push_back(stored ? f.name : nullptr);
      }
    };

    template <class T>
    static const FieldIndex& Of() {
      static const FieldIndex index = [] {
        FieldIndex built;
        T sample{};
        Collector c{built};
        T::Visit(sample, c);
        return built;
      }();
      static_assert(sizeof(T) > 0);
      return index;
    }
  };

  struct FieldReader {
    XmlIn& in;
    pugi::xml_node_struct* const* found;
    std::size_t next = 0;
    bool ok = true;

    template <class M>
    void operator()(const Field& f, M& member) {
      pugi::xml_node_struct* element = found[next++];
      if (!ok || (f.flags & kNoXml) || element == nullptr) return;
      if (!in.Read(pugi::xml_node(element), member, f.item)) ok = false;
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
  // The file is rewritten whole many times a run; starting at the last size saves the copies
  // of a growing buffer.
  static std::atomic<std::size_t> lastSize{4096};
  std::string out;
  out.reserve(lastSize.load(std::memory_order_relaxed) + 1024);
  out += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<";
  out += rootName;
  out +=
      " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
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
  lastSize.store(out.size(), std::memory_order_relaxed);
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
