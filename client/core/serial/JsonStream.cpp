/*
 * Turns one scalar of a JSON reply into a boolean, integer, float or text, accepting the near
 * matches each target allows. The Scalar template in JsonStream.h picks the converter for a
 * member's type, and Filler runs it as parser events arrive. On a mismatch a converter returns
 * false with a message and leaves the output as it was; Filler::Fail then puts the member's path
 * in front.
 */
#include "client/core/serial/JsonStream.h"

#include <cmath>
#include <limits>

namespace Zekora::Serial::detail::stream {

const char* KindName(Value::Kind kind) {
  switch (kind) {
    case Value::Null:
      return "null";
    case Value::Bool:
      return "a boolean";
    case Value::Int:
    case Value::UInt:
    case Value::Float:
      return "a number";
    case Value::Text:
      return "a string";
    case Value::Object:
      return "an object";
    case Value::Array:
      return "an array";
  }
  return "an unexpected value";
}

std::string Expected(const char* what, Value::Kind got) {
  return std::string("expected ") + what + ", got " + KindName(got);
}

bool ToBool(const Value& v, bool& out, std::string& error) {
  switch (v.kind) {
    case Value::Bool:
      out = v.b;
      return true;
    case Value::Int:
      out = v.i != 0;
      return true;
    case Value::UInt:
      out = v.u != 0;
      return true;
    case Value::Text:
      // Texts are compared exactly, without trimming: "1" is refused although the number 1 is
      // taken.
      if (*v.text == "true" || *v.text == "True") {
        out = true;
        return true;
      }
      if (*v.text == "false" || *v.text == "False") {
        out = false;
        return true;
      }
      break;
    default:
      break;
  }
  error = Expected("a boolean", v.kind);
  return false;
}

bool ToInt(const Value& v, std::int64_t min, std::int64_t max, std::int64_t& out, std::string& error) {
  bool ok = false;
  std::int64_t n = 0;
  switch (v.kind) {
    case Value::Int:
      n = v.i;
      ok = true;
      break;
    case Value::UInt:
      // Compared as unsigned before the cast: 18446744073709551615 would turn into -1 and could
      // pass the range test below. This needs a max that is not negative.
      ok = v.u <= static_cast<std::uint64_t>(max);
      n = static_cast<std::int64_t>(v.u);
      break;
    case Value::Float:
      // A whole value such as 1e3 is taken as 1000, while 1.5 is refused. The range test comes
      // before the cast because casting a double outside the integer's range is undefined.
      ok = std::isfinite(v.d) && v.d == std::trunc(v.d) && v.d >= static_cast<double>(min) &&
           v.d <= static_cast<double>(max);
      if (ok) n = static_cast<std::int64_t>(v.d);
      break;
    case Value::Text:
      ok = ParseInt(*v.text, n);
      break;
    default:
      break;
  }
  if (!ok || n < min || n > max) {
    error = ok ? std::string("integer out of range") : Expected("an integer", v.kind);
    return false;
  }
  out = n;
  return true;
}

bool ToFloat(const Value& v, float& out, std::string& error) {
  double d = 0;
  switch (v.kind) {
    case Value::Int:
      d = static_cast<double>(v.i);
      break;
    case Value::UInt:
      d = static_cast<double>(v.u);
      break;
    case Value::Float:
      d = v.d;
      break;
    case Value::Text:
      if (ParseFloat(*v.text, out)) return true;
      [[fallthrough]];
    default:
      error = Expected("a number", v.kind);
      return false;
  }
  // Beyond the float range the value becomes an infinity (a plain cast would be undefined).
  constexpr double kMax = std::numeric_limits<float>::max();
  out = d > kMax    ? std::numeric_limits<float>::infinity()
        : d < -kMax ? -std::numeric_limits<float>::infinity()
                    : static_cast<float>(d);
  return true;
}

bool ToText(const Value& v, std::string& out, std::string& error) {
  switch (v.kind) {
    case Value::Text:
      // Takes over the parser's own string instead of copying it, so v.text must not be read for
      // its contents afterwards.
      out = std::move(*v.text);
      return true;
    case Value::Bool:
      out = v.b ? "true" : "false";
      return true;
    case Value::Int:
      out = std::to_string(v.i);
      return true;
    case Value::UInt:
      out = std::to_string(v.u);
      return true;
    case Value::Float:
      // dump() gives short digits that read back to the same double: 0.1 becomes "0.1", where
      // std::to_string would give "0.100000".
      out = nlohmann::json(v.d).dump();
      return true;
    default:
      error = Expected("a string", v.kind);
      return false;
  }
}

}  // namespace Zekora::Serial::detail::stream
