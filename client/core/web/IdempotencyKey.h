#pragma once
// The key a request carries in its "Idempotency-Key" header: 128 random bits as
// 32 hex digits, made once per request and sent again unchanged on its resend, so
// the server applies a request whose reply was lost only once.

#include <cstdint>
#include <random>
#include <string>

namespace Zekora::Web {

inline std::string NewIdempotencyKey() {
  static constexpr char digits[] = "0123456789abcdef";
  std::random_device random;
  std::string key;
  key.reserve(32);
  for (int word = 0; word < 4; ++word) {
    std::uint32_t bits = random();
    for (int i = 0; i < 8; ++i, bits >>= 4) key += digits[bits & 0xF];
  }
  return key;
}

}  // namespace Zekora::Web
