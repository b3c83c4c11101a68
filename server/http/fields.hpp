// Query strings and form bodies: "a=1&b=%D8%A7" into (name, value) pairs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace norvane::server {

class Fields {
 public:
  void add(std::string name, std::string value) { items_.emplace_back(std::move(name), std::move(value)); }
  // The first value of a name, if present.
  std::optional<std::string> get(std::string_view name) const;
  bool has(std::string_view name) const { return get(name).has_value(); }
  const std::vector<std::pair<std::string, std::string>>& items() const { return items_; }

 private:
  std::vector<std::pair<std::string, std::string>> items_;
};

struct FieldTooLong {
  std::string name;
};

// Parses "a=1&b=2" ("+" is a blank, "%XX" a byte). Empty parts are skipped and a
// part without "=" is a name with an empty value (as in "?weekly").
// Throws FieldTooLong when a decoded value is longer than max_value.
Fields parse_fields(std::string_view text, std::size_t max_value);

std::string percent_decode(std::string_view s, bool plus_is_space);
std::string percent_encode(std::string_view s);

}  // namespace norvane::server
