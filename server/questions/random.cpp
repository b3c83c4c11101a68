/*
 * Derives seeds and draws random numbers with fixed-width unsigned arithmetic, which wraps
 * identically everywhere. A seed is expanded into four state words, next() steps them, and below()
 * turns raw outputs into the bounded integers that range(), chance() and sample() use. An added or
 * dropped draw shifts everything later in that stream.
 */
#include "server/questions/random.h"

#include <numeric>

namespace norvane::questions {

std::uint64_t splitmix64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// Scrambling a before b is combined keeps (a, b) and (b, a) apart.
std::uint64_t mix_seed(std::uint64_t a, std::uint64_t b) {
  std::uint64_t state = a;
  std::uint64_t first = splitmix64(state);
  state = first ^ b;
  return splitmix64(state);
}

std::uint64_t hash_text(std::string_view text) {
  std::uint64_t h = 0xCBF29CE484222325ULL;
  for (unsigned char c : text) {
    h ^= c;
    h *= 0x100000001B3ULL;
  }
  return h;
}

namespace {
std::uint64_t rotl(std::uint64_t x, int k) {
  return (x << k) | (x >> (64 - k));
}
}  // namespace

Rng::Rng(std::uint64_t seed) {
  std::uint64_t state = seed;
  for (auto& word : s_) word = splitmix64(state);
}

Rng Rng::from_state(std::uint64_t s0, std::uint64_t s1, std::uint64_t s2, std::uint64_t s3) {
  Rng rng(0);
  rng.s_[0] = s0;
  rng.s_[1] = s1;
  rng.s_[2] = s2;
  rng.s_[3] = s3;
  return rng;
}

std::uint64_t Rng::next() {
  const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
  // Saved now because s_[1] changes below.
  const std::uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = rotl(s_[3], 45);
  return result;
}

// For n = 10 the threshold is 2^64 mod 10 = 6, so 0 to 5 are redrawn and a multiple of 10 values
// remains.
std::uint64_t Rng::below(std::uint64_t n) {
  // Values under `threshold` would make the low residues more likely; draw again.
  const std::uint64_t threshold = (0 - n) % n;
  for (;;) {
    const std::uint64_t r = next();
    if (r >= threshold) return r % n;
  }
}

int Rng::range(int lo, int hi) {
  // Widened first, since hi - lo can overflow an int.
  const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo) + 1;
  return static_cast<int>(lo + static_cast<std::int64_t>(below(span)));
}

bool Rng::chance(int num, int den) {
  return static_cast<int>(below(static_cast<std::uint64_t>(den))) < num;
}

double Rng::unit() {
  return static_cast<double>(next() >> 11) * 0x1.0p-53;
}

std::vector<int> Rng::sample(int n, int k) {
  std::vector<int> all(static_cast<std::size_t>(n));
  std::iota(all.begin(), all.end(), 0);
  // Partial Fisher-Yates: the first k slots end up a uniform random k-subset in random order.
  for (int i = 0; i < k; ++i) {
    // j starts at i, so settled slots stay put; k above n would reach below(0), a division by
    // zero.
    auto j = static_cast<std::size_t>(i + static_cast<int>(below(static_cast<std::uint64_t>(n - i))));
    std::swap(all[static_cast<std::size_t>(i)], all[j]);
  }
  all.resize(static_cast<std::size_t>(k));
  return all;
}

}  // namespace norvane::questions
