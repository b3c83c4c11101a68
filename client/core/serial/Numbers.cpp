#include "client/core/serial/Numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace Zekora::Serial {

std::string_view TrimBlanks(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

void AppendInt(std::string& out, std::int64_t value) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, r.ptr);
}

void AppendFloat(std::string& out, float value) {
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-INF" : "INF";
    return;
  }
  if (value == 0.0f) {
    out += std::signbit(value) ? "-0" : "0";
    return;
  }
  // Shortest digits first, laid out afterwards the way the store has always written them.
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
  const bool negative = sci.front() == '-';
  if (negative) sci.remove_prefix(1);
  const std::size_t epos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, epos))
    if (c != '.') digits += c;
  int exponent = std::atoi(std::string(sci.substr(epos + 1)).c_str());
  if (negative) out += '-';
  // Plain digits while the point stays within max(9, digits) places of the first digit and no
  // more than three zeros follow the point; scientific otherwise (1E+09, 1E-05).
  const int scale = exponent + 1;
  const int widest = std::max(9, static_cast<int>(digits.size()));
  if (scale > widest || scale < -3) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += 'E';
    out += exponent < 0 ? '-' : '+';
    const int e = exponent < 0 ? -exponent : exponent;
    if (e < 10) out += '0';
    AppendInt(out, e);
    return;
  }
  if (exponent < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
    return;
  }
  const auto intDigits = static_cast<std::size_t>(exponent) + 1;
  if (digits.size() <= intDigits) {
    out += digits;
    out.append(intDigits - digits.size(), '0');
  } else {
    out.append(digits, 0, intDigits);
    out += '.';
    out.append(digits, intDigits);
  }
}

std::string FormatFloat(float value) {
  std::string s;
  AppendFloat(s, value);
  return s;
}

namespace {

// Whether a decimal text without sign ("123.4E-5") stands for a value of 1 or more, judged by
// where its first non-zero digit sits; for numbers too large or too small to be held at all.
bool AtLeastOne(std::string_view s) {
  const std::size_t e = s.find_first_of("eE");
  const std::string_view mantissa = s.substr(0, e);
  long long exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view ex = s.substr(e + 1);
    const bool negative = !ex.empty() && ex.front() == '-';
    if (!ex.empty() && (ex.front() == '-' || ex.front() == '+')) ex.remove_prefix(1);
    auto r = std::from_chars(ex.data(), ex.data() + ex.size(), exponent);
    if (r.ec == std::errc::result_out_of_range) return !negative;
    if (exponent > 1'000'000'000'000LL) return !negative;  // far beyond any digit count
    if (negative) exponent = -exponent;
  }
  const std::size_t point = mantissa.find('.');
  const long long intDigits =
      static_cast<long long>(point == std::string_view::npos ? mantissa.size() : point);
  long long position = 0;  // index of the digit among all digits of the mantissa
  for (char c : mantissa) {
    if (c == '.') continue;
    if (c != '0') return intDigits - position - 1 + exponent >= 0;
    ++position;
  }
  return false;
}

}  // namespace

bool ParseInt(std::string_view text, std::int64_t& out) {
  std::string_view s = TrimBlanks(text);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  std::int64_t v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
  out = v;
  return true;
}

bool ParseFloat(std::string_view text, float& out) {
  std::string_view s = TrimBlanks(text);
  if (s == "INF" || s == "Infinity") {
    out = std::numeric_limits<float>::infinity();
    return true;
  }
  if (s == "-INF" || s == "-Infinity") {
    out = -std::numeric_limits<float>::infinity();
    return true;
  }
  if (s == "NaN") {
    out = std::numeric_limits<float>::quiet_NaN();
    return true;
  }
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  float v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (r.ptr != s.data() + s.size()) return false;
  if (r.ec == std::errc::result_out_of_range) {
    // A well-formed number beyond the float range: too large becomes an infinity, too small
    // a zero, each with its sign, instead of making the whole text unreadable.
    const bool negative = s.front() == '-';
    const float huge = std::numeric_limits<float>::infinity();
    out = AtLeastOne(negative ? s.substr(1) : s) ? (negative ? -huge : huge) : (negative ? -0.0f : 0.0f);
    return true;
  }
  if (r.ec != std::errc()) return false;
  out = v;
  return true;
}

bool ParseBool(std::string_view text, bool& out) {
  const std::string_view s = TrimBlanks(text);
  if (s == "true" || s == "1") {
    out = true;
    return true;
  }
  if (s == "false" || s == "0") {
    out = false;
    return true;
  }
  return false;
}

}  // namespace Zekora::Serial
