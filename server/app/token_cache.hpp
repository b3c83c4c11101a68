// Remembers for a short while which player a token belongs to, so a busy
// player's requests do not each look the token up in the database. Entries
// live at most `ttl`; revoking a player's tokens on this server drops them at
// once, and other servers on the same database see a revocation within `ttl`.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace norvane::server {

class TokenCache {
 public:
  using Lookup = std::function<std::optional<std::int64_t>(std::string_view token)>;
  TokenCache(Lookup lookup, std::chrono::milliseconds ttl) : lookup_(std::move(lookup)), ttl_(ttl) {}

  std::optional<std::int64_t> user_of(std::string_view token) {
    const auto now = std::chrono::steady_clock::now();
    auto& shard = shard_of(token);
    {
      std::lock_guard lock(shard.mu);
      auto it = shard.items.find(std::string(token));
      if (it != shard.items.end() && it->second.until > now) return it->second.user;
    }
    auto user = lookup_(token);
    if (!user) return std::nullopt;  // unknown tokens are not kept: nothing to fill the cache with
    std::lock_guard lock(shard.mu);
    if (shard.items.size() > max_per_shard) shard.items.clear();
    shard.items[std::string(token)] = Entry{*user, now + ttl_};
    return user;
  }

  void forget_user(std::int64_t user) {
    for (auto& shard : shards_) {
      std::lock_guard lock(shard.mu);
      for (auto it = shard.items.begin(); it != shard.items.end();) {
        it = it->second.user == user ? shard.items.erase(it) : std::next(it);
      }
    }
  }

 private:
  struct Entry {
    std::int64_t user;
    std::chrono::steady_clock::time_point until;
  };
  struct Shard {
    std::mutex mu;
    std::unordered_map<std::string, Entry> items;
  };
  static constexpr std::size_t max_per_shard = 4096;

  Shard& shard_of(std::string_view token) {
    return shards_[std::hash<std::string_view>{}(token) % shards_.size()];
  }

  Lookup lookup_;
  std::chrono::milliseconds ttl_;
  std::array<Shard, 16> shards_;
};

}  // namespace norvane::server
