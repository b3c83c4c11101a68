/*
 * Changes coin balances and records each change in the ledger. move_coins does the work and
 * reports a shortfall in its result; pay_or_refuse builds on it and turns a shortfall into an
 * exception. Both run in the caller's transaction, so balance and ledger row are kept or dropped
 * together.
 */
#include "server/game/wallet.hpp"

#include <string>

#include "server/game/domain_error.hpp"

namespace norvane::server {

std::int64_t balance_of(Tx& tx, std::int64_t user_id) {
  auto row = tx.one("SELECT coin FROM users WHERE id = ?", {user_id});
  if (!row) throw StoreError("no user " + std::to_string(user_id));
  return row->i64(0);
}

WalletResult move_coins(Tx& tx, std::int64_t user_id, std::int64_t delta, std::string_view reason,
                        std::string_view ref, std::int64_t now) {
  if (delta == 0) return {true, balance_of(tx, user_id)};
  // One guarded statement: two requests spending at once can never both pass the check.
  auto row = tx.one("UPDATE users SET coin = coin + ? WHERE id = ? AND coin + ? >= 0 RETURNING coin",
                    {delta, user_id, delta});
  // With 30 coins and a delta of -50 no row matches, and the result is false with 30. An unknown
  // user matches none either, but then balance_of throws.
  if (!row) return {false, balance_of(tx, user_id)};
  const std::int64_t balance = row->i64(0);
  tx.exec("INSERT INTO ledger (user_id, delta, balance, reason, ref, at) VALUES (?, ?, ?, ?, ?, ?)",
          {user_id, delta, balance, std::string(reason), std::string(ref), now});
  return {true, balance};
}

std::int64_t pay_or_refuse(Tx& tx, std::int64_t user_id, std::int64_t price, std::string_view reason,
                           std::string_view ref, std::int64_t now) {
  // A negative price would turn into a credit once its sign is flipped.
  if (price < 0) throw std::invalid_argument("a price is never negative");
  auto r = move_coins(tx, user_id, -price, reason, ref, now);
  if (!r.ok) throw game::not_enough_coins(r.balance);
  return r.balance;
}

}  // namespace norvane::server
