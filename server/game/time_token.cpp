/*
 * Builds and checks the text tokens that carry a play value bound to an id. encode_time_token
 * joins two fixed-length digests and the value in hexadecimal; verify_time_token takes them apart
 * by position, decodes the value and computes both digests again. The two must agree on layout and
 * digit case, so a change to one needs the same change in the other.
 */
#include "server/game/time_token.hpp"

#include <openssl/sha.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace norvane::server::game {

std::string sha256_hex(std::string_view text) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * SHA256_DIGEST_LENGTH);
  for (unsigned char b : digest) {
    // High half of the byte first, in lower case. verify_time_token compares digests as text, so
    // upper-case digits here would break every match.
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
  return out;
}

std::string general_number_text(double value) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.7G", value);
  std::string s = buf;
  // %G keeps an exponent form like "1.234568E+07"; the client writes "E+07" the same way.
  const auto e = s.find('E');
  std::string mantissa = s.substr(0, e);
  const std::string exponent = e == std::string::npos ? "" : s.substr(e);
  // Only a mantissa with a decimal point may lose zeros: 100 stays "100" and is not cut to "1".
  // The exponent is split off first so that its own zeros, as in "E+10", are never touched.
  if (mantissa.find('.') != std::string::npos) {
    while (!mantissa.empty() && mantissa.back() == '0') mantissa.pop_back();
    if (!mantissa.empty() && mantissa.back() == '.') mantissa.pop_back();
  }
  return mantissa + exponent;
}

std::string encode_time_token(std::string_view value_text, std::string_view id_text) {
  std::string token = sha256_hex(value_text) + sha256_hex(id_text);
  char buf[8];
  for (unsigned char c : value_text) {
    // "12.5" gives "31322e35", so its token is 64 + 64 + 8 = 136 characters long. There is no zero
    // padding, so the value text must hold characters from 0x10 up to give two digits each.
    std::snprintf(buf, sizeof buf, "%x", c);
    token += buf;
  }
  return token;
}

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A plain non-negative decimal, optionally with an exponent ("12.5", "3", "1.2E+07").
bool is_value_text(std::string_view v) {
  if (v.empty() || v.size() > 20) return false;
  std::size_t i = 0;
  std::size_t digits = 0;
  while (i < v.size() && v[i] >= '0' && v[i] <= '9') ++i, ++digits;
  if (i < v.size() && v[i] == '.') {
    ++i;
    std::size_t frac = 0;
    while (i < v.size() && v[i] >= '0' && v[i] <= '9') ++i, ++frac;
    if (frac == 0) return false;
    digits += frac;
  }
  if (digits == 0) return false;
  if (i < v.size() && (v[i] == 'E' || v[i] == 'e')) {
    ++i;
    if (i < v.size() && (v[i] == '+' || v[i] == '-')) ++i;
    std::size_t exp = 0;
    while (i < v.size() && v[i] >= '0' && v[i] <= '9') ++i, ++exp;
    if (exp == 0) return false;
  }
  return i == v.size();
}

}  // namespace

std::optional<double> verify_time_token(std::string_view token, std::string_view id_text) {
  constexpr std::size_t kDigest = 64;
  // The tail must hold something and at most 40 hex digits, which is the 20 characters
  // is_value_text allows.
  if (token.size() <= 2 * kDigest || token.size() > 2 * kDigest + 40) return std::nullopt;
  const auto tail = token.substr(2 * kDigest);
  // Every character of a value text is printable ASCII: two hex digits each.
  if (tail.size() % 2 != 0) return std::nullopt;
  std::string value;
  for (std::size_t i = 0; i < tail.size(); i += 2) {
    const int hi = hex_digit(tail[i]);
    const int lo = hex_digit(tail[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    value.push_back(static_cast<char>(hi * 16 + lo));
  }
  // Checked before strtod, which would also take signs, leading spaces, "inf" and hexadecimal
  // numbers.
  if (!is_value_text(value)) return std::nullopt;
  if (token.substr(0, kDigest) != sha256_hex(value)) return std::nullopt;
  if (token.substr(kDigest, kDigest) != sha256_hex(id_text)) return std::nullopt;
  const double v = std::strtod(value.c_str(), nullptr);
  // A well-formed text can still overflow: "1E+999" becomes infinity and is refused here.
  if (!std::isfinite(v) || v < 0) return std::nullopt;
  return v;
}

}  // namespace norvane::server::game
