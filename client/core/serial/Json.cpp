/*
 * Turns single JSON values into integers, floats, booleans and text, tolerating a server that
 * sends, say, a number as a string. Each converter tries the accepted JSON types in turn and
 * returns true with out set, or returns false with a message in error that names the type found
 * through JsonTypeName. Null, objects and arrays are refused by all four converters.
 */
#include "client/core/serial/Json.h"

#include <cmath>
#include <limits>

namespace Zekora::Serial::detail {

std::string JsonTypeName(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::object:
      return "an object";
    case nlohmann::json::value_t::array:
      return "an array";
    case nlohmann::json::value_t::string:
      return "a string";
    case nlohmann::json::value_t::boolean:
      return "a boolean";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      return "a number";
    default:
      return "an unexpected value";
  }
}

// The caller passes the limits of its target type as min and max. The value is gathered in v, and
// out is written only after the final range check.
bool JsonToInt(const nlohmann::json& j, std::int64_t min, std::int64_t max, std::int64_t& out,
               std::string& error) {
  bool ok = false;
  std::int64_t v = 0;
  // nlohmann's is_number_integer is also true for unsigned values, so those are excluded here and
  // handled in the next branch.
  if (j.is_number_integer() && !j.is_number_unsigned()) {
    v = j.get<std::int64_t>();
    ok = true;
  } else if (j.is_number_unsigned()) {
    const auto u = j.get<std::uint64_t>();
    // Compared as unsigned, before the cast, so a huge value cannot wrap into a negative one and
    // pass.
    ok = u <= static_cast<std::uint64_t>(max);
    v = static_cast<std::int64_t>(u);
  } else if (j.is_number_float()) {
    const double d = j.get<double>();
    // Accepts only whole numbers: 3.0 becomes 3, while 3.5 differs from its truncated value 3 and
    // is refused.
    ok = std::isfinite(d) && d == std::trunc(d) && d >= static_cast<double>(min) &&
         d <= static_cast<double>(max);
    if (ok) v = static_cast<std::int64_t>(d);
  } else if (j.is_string()) {
    ok = ParseInt(j.get_ref<const std::string&>(), v);
  }
  if (!ok || v < min || v > max) {
    error = "expected an integer, got " + JsonTypeName(j);
    // Replaces the type message when the value was read but lies outside the limits, as with -5
    // when min is 0.
    if (ok) error = "integer out of range";
    return false;
  }
  out = v;
  return true;
}

bool JsonToFloat(const nlohmann::json& j, float& out, std::string& error) {
  if (j.is_number()) {
    // Beyond the float range the value becomes an infinity (a plain cast would be undefined).
    const double d = j.get<double>();
    constexpr double kMax = std::numeric_limits<float>::max();
    out = d > kMax    ? std::numeric_limits<float>::infinity()
          : d < -kMax ? -std::numeric_limits<float>::infinity()
                      : static_cast<float>(d);
    return true;
  }
  if (j.is_string() && ParseFloat(j.get_ref<const std::string&>(), out)) return true;
  error = "expected a number, got " + JsonTypeName(j);
  return false;
}

bool JsonToBool(const nlohmann::json& j, bool& out, std::string& error) {
  if (j.is_boolean()) {
    out = j.get<bool>();
    return true;
  }
  // Any integer other than 0 counts as true. A number written with a fraction, such as 1.0, is a
  // float in JSON and is refused.
  if (j.is_number_integer()) {
    out = j.get<std::int64_t>() != 0;
    return true;
  }
  if (j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    // Only these spellings match; "TRUE" and "1" as strings are errors.
    if (s == "true" || s == "True") {
      out = true;
      return true;
    }
    if (s == "false" || s == "False") {
      out = false;
      return true;
    }
  }
  error = "expected a boolean, got " + JsonTypeName(j);
  return false;
}

bool JsonToText(const nlohmann::json& j, std::string& out, std::string& error) {
  if (j.is_string()) {
    // Copies the raw characters; dump() would add quotes and escapes.
    out = j.get_ref<const std::string&>();
    return true;
  }
  if (j.is_boolean()) {
    // Uses the lower-case spelling that JsonToBool accepts back.
    out = j.get<bool>() ? "true" : "false";
    return true;
  }
  if (j.is_number_float()) {
    out = j.dump();
    return true;
  }
  if (j.is_number()) {
    // Numbers take their JSON spelling, so an id sent as 12 becomes "12".
    out = j.dump();
    return true;
  }
  error = "expected a string, got " + JsonTypeName(j);
  return false;
}

}  // namespace Zekora::Serial::detail
