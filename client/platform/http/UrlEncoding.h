#pragma once
// Percent-encoding for query values and form bodies.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Zekora::Platform {

// Percent-encodes every byte of a UTF-8 text except the unreserved ASCII letters, digits
// and "-._~", so player or device input can go into a query or a form safely
// ("علی & co" -> "%D8%B9%D9%84%DB%8C%20%26%20co").
std::string EscapeUrl(std::string_view utf8);

// Name/value fields sent as an application/x-www-form-urlencoded body, in the order added.
class Form {
 public:
  void AddField(std::string name, std::string value) {
    fields_.emplace_back(std::move(name), std::move(value));
  }
  void AddField(std::string name, long long value) { AddField(std::move(name), std::to_string(value)); }
  const std::vector<std::pair<std::string, std::string>>& Fields() const { return fields_; }
  bool Empty() const { return fields_.empty(); }
  std::string Encode() const;  // "a=1&b=x%20y"

 private:
  std::vector<std::pair<std::string, std::string>> fields_;
};

inline constexpr const char* kFormContentType = "application/x-www-form-urlencoded";

}  // namespace Zekora::Platform
