#include "client/core/serial/JsonStream.h"

#include <charconv>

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
      ok = v.u <= static_cast<std::uint64_t>(max);
      n = static_cast<std::int64_t>(v.u);
      break;
    case Value::Float:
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
      out = nlohmann::json(v.d).dump();
      return true;
    default:
      error = Expected("a string", v.kind);
      return false;
  }
}

}  // namespace Zekora::Serial::detail::stream

namespace Zekora::Serial::detail::stream {
namespace {

inline void SkipBlanks(const char*& p, const char* e) {
  while (p < e && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) ++p;
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ReadHex4(const char*& p, const char* e, unsigned& out) {
  if (e - p < 4) return false;
  out = 0;
  for (int k = 0; k < 4; ++k) {
    const int h = Hex(p[k]);
    if (h < 0) return false;
    out = out * 16 + static_cast<unsigned>(h);
  }
  p += 4;
  return true;
}

void AppendUtf8(std::string& s, unsigned cp) {
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Length of the well-formed UTF-8 sequence at p, or 0.
std::size_t Utf8Length(const unsigned char* p, const unsigned char* e) {
  const unsigned c = p[0];
  auto cont = [&](std::size_t i, unsigned lo = 0x80, unsigned hi = 0xBF) {
    return p + i < e && p[i] >= lo && p[i] <= hi;
  };
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  if (c == 0xE0) return cont(1, 0xA0) && cont(2) ? 3 : 0;
  if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return cont(1) && cont(2) ? 3 : 0;
  if (c == 0xED) return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;  // no surrogates
  if (c == 0xF0) return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
  if (c >= 0xF1 && c <= 0xF3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
  if (c == 0xF4) return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
  return 0;
}

// p is at the opening quote; on success p is after the closing one and s holds the text.
bool ReadString(const char*& p, const char* e, std::string& s) {
  ++p;
  s.clear();
  for (;;) {
    const char* run = p;
    while (p < e && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20) {
      if (static_cast<unsigned char>(*p) < 0x80) {
        ++p;
        continue;
      }
      const std::size_t n =
          Utf8Length(reinterpret_cast<const unsigned char*>(p), reinterpret_cast<const unsigned char*>(e));
      if (n == 0) return false;
      p += n;
    }
    s.append(run, static_cast<std::size_t>(p - run));
    if (p == e) return false;
    if (*p == '"') {
      ++p;
      return true;
    }
    if (*p != '\\') return false;  // a raw control character
    ++p;
    if (p == e) return false;
    switch (*p++) {
      case '"':
        s += '"';
        break;
      case '\\':
        s += '\\';
        break;
      case '/':
        s += '/';
        break;
      case 'b':
        s += '\b';
        break;
      case 'f':
        s += '\f';
        break;
      case 'n':
        s += '\n';
        break;
      case 'r':
        s += '\r';
        break;
      case 't':
        s += '\t';
        break;
      case 'u': {
        unsigned cp = 0;
        if (!ReadHex4(p, e, cp)) return false;
        if (cp >= 0xDC00 && cp <= 0xDFFF) return false;  // a lone second half
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          unsigned low = 0;
          if (e - p < 2 || p[0] != '\\' || p[1] != 'u') return false;
          p += 2;
          if (!ReadHex4(p, e, low) || low < 0xDC00 || low > 0xDFFF) return false;
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        AppendUtf8(s, cp);
        break;
      }
      default:
        return false;
    }
  }
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// A number by the JSON grammar; whole numbers that fit stay integers.
bool ReadNumber(const char*& p, const char* e, Value& v) {
  const char* start = p;
  if (p < e && *p == '-') ++p;
  if (p == e) return false;
  if (*p == '0') {
    ++p;
  } else if (*p >= '1' && *p <= '9') {
    while (p < e && IsDigit(*p)) ++p;
  } else {
    return false;
  }
  bool whole = true;
  if (p < e && *p == '.') {
    whole = false;
    ++p;
    if (p == e || !IsDigit(*p)) return false;
    while (p < e && IsDigit(*p)) ++p;
  }
  if (p < e && (*p == 'e' || *p == 'E')) {
    whole = false;
    ++p;
    if (p < e && (*p == '+' || *p == '-')) ++p;
    if (p == e || !IsDigit(*p)) return false;
    while (p < e && IsDigit(*p)) ++p;
  }
  if (whole) {
    if (*start == '-') {
      std::int64_t i = 0;
      if (std::from_chars(start, p, i).ec == std::errc()) {
        v.kind = Value::Int;
        v.i = i;
        return true;
      }
    } else {
      std::uint64_t u = 0;
      if (std::from_chars(start, p, u).ec == std::errc()) {
        v.kind = Value::UInt;
        v.u = u;
        return true;
      }
    }
  }
  double d = 0;
  const auto r = std::from_chars(start, p, d);
  if (r.ec == std::errc::result_out_of_range) {
    // Too small for a double reads as zero; too large is not a number JSON readers take.
    const char* m = start;
    while (m < p && *m != 'e' && *m != 'E') ++m;
    const bool tiny = m < p && m + 1 < p && m[1] == '-';
    if (!tiny) return false;
    d = *start == '-' ? -0.0 : 0.0;
  } else if (r.ec != std::errc()) {
    return false;
  }
  v.kind = Value::Float;
  v.d = d;
  return true;
}

bool Literal(const char*& p, const char* e, std::string_view word) {
  if (static_cast<std::size_t>(e - p) < word.size() || std::string_view(p, word.size()) != word) return false;
  p += word.size();
  return true;
}

}  // namespace

bool Walk(std::string_view text, Filler& filler, bool& malformed) {
  // Deeper nesting than any reply has is refused rather than followed.
  constexpr std::size_t kMaxDepth = 512;
  const char* p = text.data();
  const char* const e = p + text.size();
  std::vector<char> open;
  std::string s;
  malformed = false;
  auto bad = [&] {
    malformed = true;
    return false;
  };
  // After "{" or ",": a key, its colon.
  auto keyAndColon = [&](bool& ok) {
    SkipBlanks(p, e);
    if (p == e || *p != '"' || !ReadString(p, e, s)) return bad();
    if (!filler.key(s)) {
      ok = false;
      return false;
    }
    SkipBlanks(p, e);
    if (p == e || *p != ':') return bad();
    ++p;
    return true;
  };
  const auto npos = static_cast<std::size_t>(-1);
  for (;;) {
    // A value starts here.
    SkipBlanks(p, e);
    if (p == e) return bad();
    bool ok = true;
    Value v;
    switch (*p) {
      case '{':
        ++p;
        if (!filler.start_object(npos)) return false;
        SkipBlanks(p, e);
        if (p < e && *p == '}') {
          ++p;
          if (!filler.end_object()) return false;
          break;
        }
        if (open.size() >= kMaxDepth) return bad();
        open.push_back('{');
        if (!keyAndColon(ok)) return false;
        continue;
      case '[':
        ++p;
        if (!filler.start_array(npos)) return false;
        SkipBlanks(p, e);
        if (p < e && *p == ']') {
          ++p;
          if (!filler.end_array()) return false;
          break;
        }
        if (open.size() >= kMaxDepth) return bad();
        open.push_back('[');
        continue;
      case '"':
        if (!ReadString(p, e, s)) return bad();
        if (!filler.string(s)) return false;
        break;
      case 't':
        if (!Literal(p, e, "true")) return bad();
        if (!filler.boolean(true)) return false;
        break;
      case 'f':
        if (!Literal(p, e, "false")) return bad();
        if (!filler.boolean(false)) return false;
        break;
      case 'n':
        if (!Literal(p, e, "null")) return bad();
        if (!filler.null()) return false;
        break;
      default:
        if (!ReadNumber(p, e, v)) return bad();
        if (!(v.kind == Value::Int    ? filler.number_integer(v.i)
              : v.kind == Value::UInt ? filler.number_unsigned(v.u)
                                      : filler.number_float(v.d, s)))
          return false;
        break;
    }
    // A value ended: close what is closed, then on to the next item or member.
    for (;;) {
      SkipBlanks(p, e);
      if (open.empty()) return p == e ? true : bad();
      if (p == e) return bad();
      if (*p == ',') {
        ++p;
        if (open.back() == '{' && !keyAndColon(ok)) return false;
        break;
      }
      if (*p == (open.back() == '{' ? '}' : ']')) {
        ++p;
        const char kind = open.back();
        open.pop_back();
        if (!(kind == '{' ? filler.end_object() : filler.end_array())) return false;
        continue;
      }
      return bad();
    }
  }
}

}  // namespace Zekora::Serial::detail::stream
