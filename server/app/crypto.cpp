/*
 * Wraps libsodium and OpenSSL for password hashes, random tokens and codes, and secret comparison.
 * Functions that draw random bytes or handle passwords first go through the one-time libsodium
 * start-up, while digests and comparison do without it. Digests and tokens leave as lowercase hex.
 */
#include "server/app/crypto.hpp"

#include <openssl/sha.h>
#include <sodium.h>

#include <stdexcept>

namespace norvane::server {
namespace {

void ensure_sodium() {
  // The static initialiser runs once even when threads race; if it throws, the next call tries
  // again.
  static const bool ready = [] {
    if (sodium_init() < 0) throw std::runtime_error("libsodium failed to start");
    return true;
  }();
  (void)ready;
}

std::string hex(const unsigned char* p, std::size_t n) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out(n * 2, '0');
  for (std::size_t i = 0; i < n; ++i) {
    // High half first: byte 0xa7 becomes "a7".
    out[2 * i] = digits[p[i] >> 4];
    out[2 * i + 1] = digits[p[i] & 15];
  }
  return out;
}

}  // namespace

std::string hash_password(std::string_view password, HashStrength strength) {
  ensure_sodium();
  char out[crypto_pwhash_STRBYTES];
  const auto ops =
      strength == HashStrength::Interactive ? crypto_pwhash_OPSLIMIT_INTERACTIVE : crypto_pwhash_OPSLIMIT_MIN;
  const auto mem =
      strength == HashStrength::Interactive ? crypto_pwhash_MEMLIMIT_INTERACTIVE : crypto_pwhash_MEMLIMIT_MIN;
  if (crypto_pwhash_str_alg(out, password.data(), password.size(), ops, mem, crypto_pwhash_ALG_ARGON2ID13) !=
      0) {
    throw std::runtime_error("password hashing ran out of memory");
  }
  // The text carries its own salt and cost limits, so verify_password needs no strength and can
  // check hashes made with either one.
  return out;
}

bool verify_password(std::string_view password, const std::string& stored_hash) {
  ensure_sodium();
  if (stored_hash.empty()) return false;
  return crypto_pwhash_str_verify(stored_hash.c_str(), password.data(), password.size()) == 0;
}

std::string new_token() {
  ensure_sodium();
  unsigned char buf[32];
  randombytes_buf(buf, sizeof buf);
  return hex(buf, sizeof buf);
}

std::string sha256_hex(std::string_view text) {
  unsigned char md[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), md);
  return hex(md, sizeof md);
}

std::string random_digits(int n) {
  ensure_sodium();
  std::string out;
  for (int i = 0; i < n; ++i) out += static_cast<char>('0' + randombytes_uniform(10));
  return out;
}

std::string random_code(int n) {
  ensure_sodium();
  static constexpr char alphabet[] = "abcdefghjkmnpqrstuvwxyz23456789";
  std::string out;
  // sizeof counts the closing NUL, so the minus one leaves indexes 0 to 30 for the 31 characters.
  for (int i = 0; i < n; ++i) out += alphabet[randombytes_uniform(sizeof alphabet - 1)];
  return out;
}

bool equal_secret(std::string_view a, std::string_view b) {
  // sodium_memcmp reads the same number of bytes from both, so the lengths must match first.
  if (a.size() != b.size()) return false;
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace norvane::server
