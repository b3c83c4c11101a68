// The only way coins move: inside the caller's transaction, with a ledger row
// for every change, and never below zero.
#pragma once

#include <cstdint>
#include <string_view>

#include "server/store/store.hpp"

namespace norvane::server {

struct WalletResult {
  bool ok = false;           // false: a debit found too few coins and nothing changed
  std::int64_t balance = 0;  // the balance after the move (or the unchanged one)
};

// Adds delta (negative to take) to the player's coins and writes a ledger row
// with the reason ("avatar_item", "level_up", ...) and a reference (e.g. an item id).
WalletResult move_coins(Tx& tx, std::int64_t user_id, std::int64_t delta, std::string_view reason,
                        std::string_view ref, std::int64_t now);

// Takes price coins or throws game::not_enough_coins with the balance; throwing
// rolls the whole transaction back, so nothing the request did is kept.
std::int64_t pay_or_refuse(Tx& tx, std::int64_t user_id, std::int64_t price, std::string_view reason,
                           std::string_view ref, std::int64_t now);

std::int64_t balance_of(Tx& tx, std::int64_t user_id);

}  // namespace norvane::server
