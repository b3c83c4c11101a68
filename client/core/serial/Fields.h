#pragma once
// Each record lists its members once, in declaration order, with the element name of the local
// store and the key of the server's JSON. The JSON and XML readers and writers walk that list.
//
//   template <class S, class V> static void Visit(S& s, V& v) {
//     NV_FIELD(status, "status");          // element "status", key "status"
//     NV_FIELD(token, "auth_token");       // element "token", key "auth_token"
//   }
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "client/core/serial/DateTime.h"

namespace Zekora::Serial {

enum FieldFlags : unsigned {
  kNone = 0,
  kNoXml = 1,      // never written to the local store, ignored when read from it
  kNoJson = 2,     // not on the wire
  kKeepEmpty = 4,  // an empty text is written as an empty element (its default is not empty)
};

struct Field {
  const char* name;  // element name in the local store
  const char* key;   // JSON key; nullptr when not on the wire
  unsigned flags = kNone;
  const char* item = nullptr;  // element name of a list's items, when not named by type
};

template <class T>
concept Record = requires {
  T::kXmlName;
};

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {
  using Item = T;
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {
  using Item = T;
};

// Element name of a list item of type T when the list does not name its items.
template <class T>
std::string ItemName() {
  if constexpr (std::is_same_v<T, int>)
    return "int";
  else if constexpr (std::is_same_v<T, std::int16_t>)
    return "short";
  else if constexpr (std::is_same_v<T, bool>)
    return "boolean";
  else if constexpr (std::is_same_v<T, float>)
    return "float";
  else if constexpr (std::is_same_v<T, std::string>)
    return "string";
  else if constexpr (std::is_same_v<T, std::optional<int>>)
    return "int";
  else if constexpr (std::is_same_v<T, DateTime>)
    return "dateTime";
  else if constexpr (IsVector<T>::value) {
    std::string inner = ItemName<typename IsVector<T>::Item>();
    if (!inner.empty() && inner[0] >= 'a' && inner[0] <= 'z')
      inner[0] = static_cast<char>(inner[0] - 'a' + 'A');
    return "ArrayOf" + inner;
  } else if constexpr (IsOptional<T>::value)
    return ItemName<typename IsOptional<T>::Item>();
  else
    return T::kXmlName;
}

// The same name, made once per type.
template <class T>
const char* ItemNameOf() {
  static const std::string name = ItemName<T>();
  return name.c_str();
}

}  // namespace Zekora::Serial

#define NV_FIELD(member, key) v(::Zekora::Serial::Field{#member, key}, s.member)
#define NV_FIELD_F(member, key, flags) v(::Zekora::Serial::Field{#member, key, flags}, s.member)
