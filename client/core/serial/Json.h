#pragma once
// JSON form of the wire records. Decoding never throws: a reply of the wrong shape gives false
// and an error text naming where it went wrong.
//
//   Zekora::Models::UserModel user;
//   std::string error;
//   if (!Zekora::Serial::Decode(body, user, error)) log(error);
//
// Rules: a missing key keeps the member's default, unknown keys are ignored, null is taken for
// texts (the default stays), records (no value), lists (empty) and optional integers (no value);
// null for a plain number or boolean is an error. Numbers given as numeric texts are accepted,
// as are numbers and booleans where a text is expected.
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/serial/DateTime.h"
#include "client/core/serial/Fields.h"
#include "client/core/serial/JsonStream.h"
#include "client/core/serial/Numbers.h"

namespace Zekora::Serial {

namespace detail {

bool JsonToInt(const nlohmann::json& j, std::int64_t min, std::int64_t max, std::int64_t& out,
               std::string& error);
bool JsonToFloat(const nlohmann::json& j, float& out, std::string& error);
bool JsonToBool(const nlohmann::json& j, bool& out, std::string& error);
bool JsonToText(const nlohmann::json& j, std::string& out, std::string& error);
std::string JsonTypeName(const nlohmann::json& j);

template <class T>
bool Read(const nlohmann::json& j, T& out, std::string& error);

template <class T>
struct JsonFieldReader {
  const nlohmann::json& object;
  std::string& error;
  bool ok = true;

  template <class M>
  void operator()(const Field& f, M& member) {
    if (!ok || f.key == nullptr || (f.flags & kNoJson)) return;
    auto it = object.find(f.key);
    if (it == object.end()) return;
    if (!Read(*it, member, error)) {
      error = std::string(f.key) + (error.empty() || error[0] == '.' || error[0] == '[' ? "" : ": ") + error;
      error.insert(0, ".");
      ok = false;
    }
  }
};

template <class T>
bool Read(const nlohmann::json& j, T& out, std::string& error) {
  if constexpr (std::is_same_v<T, bool>) {
    return JsonToBool(j, out, error);
  } else if constexpr (std::is_same_v<T, int> || std::is_same_v<T, std::int16_t>) {
    std::int64_t v = 0;
    if (!JsonToInt(j, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), v, error)) return false;
    out = static_cast<T>(v);
    return true;
  } else if constexpr (std::is_same_v<T, float>) {
    return JsonToFloat(j, out, error);
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (j.is_null()) return true;
    return JsonToText(j, out, error);
  } else if constexpr (std::is_same_v<T, char>) {
    if (!j.is_string() || j.get_ref<const std::string&>().size() != 1) {
      error = "expected a one-character string, got " + JsonTypeName(j);
      return false;
    }
    out = j.get_ref<const std::string&>()[0];
    return true;
  } else if constexpr (std::is_same_v<T, DateTime>) {
    if (!j.is_string() || !DateTime::Parse(j.get_ref<const std::string&>(), out)) {
      error = "expected a date-time, got " + JsonTypeName(j);
      return false;
    }
    return true;
  } else if constexpr (IsOptional<T>::value) {
    if (j.is_null()) {
      out.reset();
      return true;
    }
    typename IsOptional<T>::Item value{};
    if (!Read(j, value, error)) return false;
    out = std::move(value);
    return true;
  } else if constexpr (IsVector<T>::value) {
    using Item = typename IsVector<T>::Item;
    out.clear();
    if (j.is_null()) return true;
    if (!j.is_array()) {
      error = "expected an array, got " + JsonTypeName(j);
      return false;
    }
    out.reserve(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
      const auto& element = j[i];
      // A null record in a list is dropped; a null text stays as an empty one.
      if constexpr (Record<Item>) {
        if (element.is_null()) continue;
      }
      Item item{};
      if (!Read(element, item, error)) {
        error = "[" + std::to_string(i) + "]" +
                (error.empty() || error[0] == '.' || error[0] == '[' ? "" : ": ") + error;
        return false;
      }
      out.push_back(std::move(item));
    }
    return true;
  } else {
    static_assert(Record<T>, "no JSON form for this type");
    if (j.is_null()) return true;
    if (!j.is_object()) {
      error = std::string("expected an object for ") + T::kXmlName + ", got " + JsonTypeName(j);
      return false;
    }
    JsonFieldReader<T> reader{j, error};
    T::Visit(out, reader);
    return reader.ok;
  }
}

template <class T>
nlohmann::json Write(const T& value);

struct JsonFieldWriter {
  nlohmann::json& object;
  template <class M>
  void operator()(const Field& f, const M& member) {
    if (f.key == nullptr || (f.flags & kNoJson)) return;
    object[f.key] = Write(member);
  }
};

template <class T>
nlohmann::json Write(const T& value) {
  if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int> || std::is_same_v<T, std::int16_t> ||
                std::is_same_v<T, float> || std::is_same_v<T, std::string>) {
    return nlohmann::json(value);
  } else if constexpr (std::is_same_v<T, char>) {
    return nlohmann::json(std::string(1, value));
  } else if constexpr (std::is_same_v<T, DateTime>) {
    return nlohmann::json(value.ToIso());
  } else if constexpr (IsOptional<T>::value) {
    return value ? Write(*value) : nlohmann::json(nullptr);
  } else if constexpr (IsVector<T>::value) {
    nlohmann::json a = nlohmann::json::array();
    for (const auto& item : value) a.push_back(Write(item));
    return a;
  } else {
    static_assert(Record<T>, "no JSON form for this type");
    nlohmann::json o = nlohmann::json::object();
    JsonFieldWriter writer{o};
    T::Visit(value, writer);
    return o;
  }
}

}  // namespace detail

// Fills `out` from a parsed JSON value. `out` is reset to its defaults first.
template <class T>
bool FromJson(const nlohmann::json& j, T& out, std::string& error) {
  out = T{};
  error.clear();
  if constexpr (Record<T>) {
    if (!j.is_object()) {
      error = std::string("expected an object for ") + T::kXmlName + ", got " + detail::JsonTypeName(j);
      return false;
    }
  } else if constexpr (IsVector<T>::value) {
    if (!j.is_array()) {
      error = "expected an array, got " + detail::JsonTypeName(j);
      return false;
    }
  }
  if (!detail::Read(j, out, error)) {
    if (!error.empty() && error[0] == '.') error.erase(0, 1);
    return false;
  }
  return true;
}

// Decodes a reply body as it is parsed (no tree is built). For T = std::string the text is
// passed through unchanged. On failure `out` is left at its defaults.
template <class T>
bool Decode(std::string_view text, T& out, std::string& error) {
  if constexpr (std::is_same_v<T, std::string>) {
    out.assign(text.data(), text.size());
    error.clear();
    return true;
  } else {
    return detail::stream::DecodeStream(text, out, error);
  }
}

template <class T>
nlohmann::json ToJson(const T& value) {
  return detail::Write(value);
}

template <class T>
std::string Encode(const T& value) {
  return detail::Write(value).dump();
}

}  // namespace Zekora::Serial
