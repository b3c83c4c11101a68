#pragma once
// Decoding a reply straight into its record: the JSON parser's events fill the members as
// they arrive, without building a JSON tree first (the initial-data reply is tens of kilobytes
// and arrives on the main thread). Decode() in Json.h uses this.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "client/core/serial/DateTime.h"
#include "client/core/serial/Fields.h"
#include "client/core/serial/Numbers.h"

namespace Zekora::Serial::detail::stream {

// One scalar of the reply.
struct Value {
  enum Kind { Null, Bool, Int, UInt, Float, Text, Object, Array } kind = Null;
  bool b = false;
  std::int64_t i = 0;
  std::uint64_t u = 0;
  double d = 0;
  std::string* text = nullptr;
};

const char* KindName(Value::Kind kind);
std::string Expected(const char* what, Value::Kind got);
bool ToBool(const Value& v, bool& out, std::string& error);
bool ToInt(const Value& v, std::int64_t min, std::int64_t max, std::int64_t& out, std::string& error);
bool ToFloat(const Value& v, float& out, std::string& error);
bool ToText(const Value& v, std::string& out, std::string& error);

struct Frame;

// How one member type takes a value: a scalar, or the start of an object or an array (then it
// sets up the frame that receives the contents).
struct Ops {
  bool (*scalar)(void* target, const Value& v, std::string& error);
  bool (*object)(void* target, Frame& frame, std::string& error);
  bool (*array)(void* target, Frame& frame, std::string& error);
};

struct RecordTable {
  struct Entry {
    const char* key;
    std::size_t offset;
    const Ops* ops;
  };
  std::vector<Entry> entries;
  std::unordered_map<std::string_view, std::size_t> byKey;
};

struct ListOps {
  void* (*add)(void* list, Value::Kind kind);
  bool (*addScalar)(void* list, const Value& v, std::string& error);
  const Ops* item;
};

struct Frame {
  enum Kind { Record, List, Skip } kind = Skip;
  void* target = nullptr;
  const RecordTable* table = nullptr;
  const ListOps* list = nullptr;
  std::size_t expect = 0;         // record: index of the member expected next
  std::size_t items = 0;          // list: items seen so far
  const char* key = nullptr;      // record: key of the member being read
  const Ops* valueOps = nullptr;  // record: where the value after the key goes (none: skipped)
  void* valueTarget = nullptr;
};

template <class T>
const Ops& OpsOf();

struct TableCollector {
  RecordTable& table;
  const char* base;
  template <class M>
  void operator()(const Field& f, M& member) {
    if (f.key == nullptr || (f.flags & kNoJson)) return;
    const auto offset = static_cast<std::size_t>(reinterpret_cast<const char*>(&member) - base);
    table.byKey.emplace(f.key, table.entries.size());
    table.entries.push_back({f.key, offset, &OpsOf<M>()});
  }
};

// Each member's key, place in the record and reader, found once per record type from a
// sample object.
template <class T>
const RecordTable& TableOf() {
  static const RecordTable table = [] {
    RecordTable built;
    T sample{};
    TableCollector collector{built, reinterpret_cast<const char*>(&sample)};
    T::Visit(sample, collector);
    return built;
  }();
  return table;
}

template <class T>
bool Scalar(void* target, const Value& v, std::string& error) {
  T& out = *static_cast<T*>(target);
  if constexpr (std::is_same_v<T, bool>) {
    return ToBool(v, out, error);
  } else if constexpr (std::is_same_v<T, int> || std::is_same_v<T, std::int16_t>) {
    std::int64_t n = 0;
    if (!ToInt(v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), n, error)) return false;
    out = static_cast<T>(n);
    return true;
  } else if constexpr (std::is_same_v<T, float>) {
    return ToFloat(v, out, error);
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (v.kind == Value::Null) return true;
    return ToText(v, out, error);
  } else if constexpr (std::is_same_v<T, char>) {
    if (v.kind != Value::Text || v.text->size() != 1) {
      error = Expected("a one-character string", v.kind);
      return false;
    }
    out = (*v.text)[0];
    return true;
  } else if constexpr (std::is_same_v<T, DateTime>) {
    if (v.kind != Value::Text || !DateTime::Parse(*v.text, out)) {
      error = Expected("a date-time", v.kind);
      return false;
    }
    return true;
  } else if constexpr (IsOptional<T>::value) {
    if (v.kind == Value::Null) {
      out.reset();
      return true;
    }
    typename IsOptional<T>::Item item{};
    if (!Scalar<typename IsOptional<T>::Item>(&item, v, error)) return false;
    out = std::move(item);
    return true;
  } else if constexpr (IsVector<T>::value) {
    if (v.kind == Value::Null) {
      out.clear();
      return true;
    }
    error = Expected("an array", v.kind);
    return false;
  } else {
    static_assert(Record<T>, "no JSON form for this type");
    if (v.kind == Value::Null) return true;
    error = Expected((std::string("an object for ") + T::kXmlName).c_str(), v.kind);
    return false;
  }
}

// Room for an item that is an object or an array.
template <class T>
void* AddItem(void* list, Value::Kind) {
  if constexpr (std::is_same_v<T, bool>) {
    // A list of booleans has no addressable items; an object or array there is refused by
    // the boolean reader anyway, so it may read into a scratch value.
    static thread_local bool scratch;
    (void)list;
    return &scratch;
  } else {
    auto& items = *static_cast<std::vector<T>*>(list);
    items.emplace_back();
    return &items.back();
  }
}

// Adds a scalar item; a null record in a list is dropped.
template <class T>
bool AddScalar(void* list, const Value& v, std::string& error) {
  if constexpr (Record<T>) {
    if (v.kind == Value::Null) return true;
  }
  T item{};
  if (!Scalar<T>(&item, v, error)) return false;
  static_cast<std::vector<T>*>(list)->push_back(std::move(item));
  return true;
}

template <class T>
const ListOps& ListOpsOf() {
  static const ListOps ops{&AddItem<T>, &AddScalar<T>, &OpsOf<T>()};
  return ops;
}

template <class T>
bool Container(void* target, Frame& frame, std::string& error, Value::Kind kind) {
  T& out = *static_cast<T*>(target);
  if constexpr (IsOptional<T>::value) {
    out.emplace();
    const Ops& inner = OpsOf<typename IsOptional<T>::Item>();
    return kind == Value::Object ? inner.object(&*out, frame, error) : inner.array(&*out, frame, error);
  } else if constexpr (IsVector<T>::value) {
    if (kind != Value::Array) {
      error = Expected("an array", kind);
      return false;
    }
    out.clear();
    frame = Frame{};
    frame.kind = Frame::List;
    frame.target = &out;
    frame.list = &ListOpsOf<typename IsVector<T>::Item>();
    return true;
  } else if constexpr (Record<T>) {
    if (kind != Value::Object) {
      error = Expected((std::string("an object for ") + T::kXmlName).c_str(), kind);
      return false;
    }
    frame = Frame{};
    frame.kind = Frame::Record;
    frame.target = &out;
    frame.table = &TableOf<T>();
    return true;
  } else {
    // A scalar member given an object or an array: the scalar reader names the mismatch.
    Value v;
    v.kind = kind;
    return Scalar<T>(target, v, error);
  }
}

template <class T>
bool ObjectStart(void* target, Frame& frame, std::string& error) {
  return Container<T>(target, frame, error, Value::Object);
}
template <class T>
bool ArrayStart(void* target, Frame& frame, std::string& error) {
  return Container<T>(target, frame, error, Value::Array);
}

template <class T>
const Ops& OpsOf() {
  static const Ops ops{&Scalar<T>, &ObjectStart<T>, &ArrayStart<T>};
  return ops;
}

// The parser's listener: routes each event to the member it belongs to.
class Filler {
 public:
  using json = nlohmann::json;
  Filler(const Ops& rootOps, void* root, std::string& error)
      : rootOps_(rootOps), root_(root), error_(error) {}

  bool shapeError() const { return shapeError_; }

  bool null() { return OnScalar(Value{}); }
  bool boolean(bool b) {
    Value v;
    v.kind = Value::Bool;
    v.b = b;
    return OnScalar(v);
  }
  bool number_integer(json::number_integer_t i) {
    Value v;
    v.kind = Value::Int;
    v.i = i;
    return OnScalar(v);
  }
  bool number_unsigned(json::number_unsigned_t u) {
    Value v;
    v.kind = Value::UInt;
    v.u = u;
    return OnScalar(v);
  }
  bool number_float(json::number_float_t d, const json::string_t&) {
    Value v;
    v.kind = Value::Float;
    v.d = d;
    return OnScalar(v);
  }
  bool string(json::string_t& s) {
    Value v;
    v.kind = Value::Text;
    v.text = &s;
    return OnScalar(v);
  }
  bool binary(json::binary_t&) { return Fail("unexpected binary value"); }
  bool start_object(std::size_t) { return OnContainer(Value::Object); }
  bool start_array(std::size_t) { return OnContainer(Value::Array); }
  bool end_object() {
    stack_.pop_back();
    return true;
  }
  bool end_array() {
    stack_.pop_back();
    return true;
  }
  bool key(json::string_t& k) {
    Frame& f = stack_.back();
    if (f.kind != Frame::Record) return true;
    const RecordTable& t = *f.table;
    std::size_t index = t.entries.size();
    if (f.expect < t.entries.size() && k == t.entries[f.expect].key) {
      index = f.expect;
    } else if (auto it = t.byKey.find(k); it != t.byKey.end()) {
      index = it->second;
    }
    if (index == t.entries.size()) {
      f.valueOps = nullptr;  // unknown key: its value is skipped
      return true;
    }
    const RecordTable::Entry& e = t.entries[index];
    f.expect = index + 1;
    f.key = e.key;
    f.valueOps = e.ops;
    f.valueTarget = static_cast<char*>(f.target) + e.offset;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    malformed_ = true;
    return false;
  }
  // The text is not JSON, or nests deeper than any reply does.
  bool malformed() const { return malformed_; }

 private:
  // Where the next value goes; false when it is to be skipped.
  bool Route(Value::Kind kind, const Ops*& ops, void*& target) {
    if (stack_.empty()) {
      ops = &rootOps_;
      target = root_;
      return true;
    }
    Frame& f = stack_.back();
    switch (f.kind) {
      case Frame::Record:
        ops = f.valueOps;
        target = f.valueTarget;
        return ops != nullptr;
      case Frame::List:
        ++f.items;
        ops = f.list->item;
        target = f.list->add(f.target, kind);
        return true;
      case Frame::Skip:
        return false;
    }
    return false;
  }

  bool OnScalar(const Value& v) {
    if (!stack_.empty() && stack_.back().kind == Frame::List) {
      Frame& f = stack_.back();
      ++f.items;
      std::string why;
      if (!f.list->addScalar(f.target, v, why)) return Fail(why);
      return true;
    }
    const Ops* ops = nullptr;
    void* target = nullptr;
    if (!Route(v.kind, ops, target)) return true;
    std::string why;
    if (!ops->scalar(target, v, why)) return Fail(why);
    return true;
  }

  bool OnContainer(Value::Kind kind) {
    // Deeper nesting than any reply has is refused rather than followed.
    constexpr std::size_t kMaxDepth = 512;
    if (stack_.size() >= kMaxDepth) {
      malformed_ = true;
      return false;
    }
    const Ops* ops = nullptr;
    void* target = nullptr;
    Frame frame;
    if (Route(kind, ops, target)) {
      std::string why;
      if (!(kind == Value::Object ? ops->object(target, frame, why) : ops->array(target, frame, why)))
        return Fail(why);
    }
    stack_.push_back(frame);
    return true;
  }

  // Names the member being read: "sets[2].brain_type: expected an integer, got a string".
  bool Fail(const std::string& why) {
    std::string path;
    for (const Frame& f : stack_) {
      if (f.kind == Frame::Record && f.key) {
        if (!path.empty()) path += '.';
        path += f.key;
      } else if (f.kind == Frame::List) {
        path += '[' + std::to_string(f.items - 1) + ']';
      }
    }
    error_ = path.empty() ? why : path + ": " + why;
    shapeError_ = true;
    return false;
  }

  const Ops& rootOps_;
  void* root_;
  std::string& error_;
  std::vector<Frame> stack_;
  bool shapeError_ = false;
  bool malformed_ = false;
};

template <class T>
bool RootScalar(void* target, const Value& v, std::string& error) {
  if constexpr (Record<T>) {
    error = Expected((std::string("an object for ") + T::kXmlName).c_str(), v.kind);
    return false;
  } else if constexpr (IsVector<T>::value) {
    error = Expected("an array", v.kind);
    return false;
  } else {
    return Scalar<T>(target, v, error);
  }
}

template <class T>
bool DecodeStream(std::string_view text, T& out, std::string& error) {
  out = T{};
  error.clear();
  static const Ops root{&RootScalar<T>, &ObjectStart<T>, &ArrayStart<T>};
  Filler filler(root, &out, error);
  // A byte-order mark is not JSON text; no reply starts with one.
  const bool bom = text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF";
  if (!bom && nlohmann::json::sax_parse(text.data(), text.data() + text.size(), &filler)) return true;
  if (bom || filler.malformed() || !filler.shapeError()) error = "not JSON";
  out = T{};
  return false;
}

}  // namespace Zekora::Serial::detail::stream
