#pragma once
// Our own deterministic random source: the same seed gives the same numbers on every
// platform and standard library (std:: distributions differ between libraries, so none is
// used anywhere in the question generators).

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace norvane::questions {

// One step of splitmix64: advances `state` and returns the next output.
std::uint64_t splitmix64(std::uint64_t& state);

// Mixes two values into one well-spread seed (order matters).
std::uint64_t mix_seed(std::uint64_t a, std::uint64_t b);

// 64-bit FNV-1a of a text, for deriving seeds from names.
std::uint64_t hash_text(std::string_view text);

// xoshiro256** seeded through splitmix64.
class Rng {
 public:
  explicit Rng(std::uint64_t seed);
  // Starts from a raw xoshiro state (not all zero), e.g. to compare with published outputs.
  static Rng from_state(std::uint64_t s0, std::uint64_t s1, std::uint64_t s2, std::uint64_t s3);

  std::uint64_t next();
  // Uniform in [0, n); n must be above 0. Rejection sampling, so no modulo bias.
  std::uint64_t below(std::uint64_t n);
  // Uniform in [lo, hi], both included; lo <= hi.
  int range(int lo, int hi);
  // True with probability num / den.
  bool chance(int num, int den);
  // Uniform in [0, 1) with 53 random bits.
  double unit();

  template <class T>
  void shuffle(std::vector<T>& items) {
    for (std::size_t i = items.size(); i > 1; --i) {
      std::size_t j = static_cast<std::size_t>(below(i));
      std::swap(items[i - 1], items[j]);
    }
  }

  template <class T>
  const T& pick(const std::vector<T>& items) {
    return items[static_cast<std::size_t>(below(items.size()))];
  }

  // k distinct values of [0, n) in random order; k <= n.
  std::vector<int> sample(int n, int k);

 private:
  std::uint64_t s_[4];
};

}  // namespace norvane::questions
