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
