// What the rules refuse, in the rules' own words: a kind and the Persian text the player
// reads. The api layer maps each kind to a reply; nothing here knows HTTP.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace norvane::server::game {

enum class ErrorKind {
  invalid,           // the request names something impossible or malformed
  unauthorized,      // no valid session
  forbidden,         // a session that may not do this
  not_found,         // the thing asked for does not exist (for this player)
  conflict,          // the thing exists already or is in another state
  not_acceptable,    // refused by a rule of the game (limits, locked content)
  payment,           // the action needs something the player has not bought
  not_enough_coins,  // a paid action the balance does not cover; `coin` holds the balance
  too_many,          // a rate limit was reached
  unavailable,       // the store or another needed service is down
};

struct DomainError : std::runtime_error {
  DomainError(ErrorKind kind, std::string description, std::optional<std::int64_t> coin = std::nullopt,
              std::string word = "error")
      : std::runtime_error(description),
        kind(kind),
        description(std::move(description)),
        coin(coin),
        word(std::move(word)) {}
  ErrorKind kind;
  std::string description;
  std::optional<std::int64_t> coin;
  std::string word;  // the short status word the client shows in logs
};

inline constexpr const char* not_enough_coin_text = "سکه کافی نداری.";

// A paid action that found too few coins: nothing bought, the balance reported.
inline DomainError not_enough_coins(std::int64_t balance) {
  return DomainError(ErrorKind::not_enough_coins, not_enough_coin_text, balance, "not_enough_coin");
}

}  // namespace norvane::server::game
