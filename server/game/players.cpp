/*
 * Loads players and the mini-game catalogue from the store, and changes coins, experience and
 * score. Every function that touches the store works inside the caller's transaction, so one
 * request can combine several of these steps. Coins move through move_coins and experience through
 * add_xp, while the score is updated here directly. The catalogue is loaded once into a vector,
 * which the lookup and unlock functions then take as an argument.
 */
#include "server/game/players.hpp"

#include <algorithm>

#include "server/game/accounts.hpp"
#include "server/game/domain_error.hpp"
#include "server/game/wallet.hpp"

namespace norvane::server::game {

using nlohmann::json;

std::optional<Player> load_player(Tx& tx, const App& app, std::int64_t id) {
  (void)app;
  auto r =
      tx.one(std::string("SELECT id, username, color, coin, xp, level, score, unlimited_until, acc_until, "
                         "acc_amount, ") +
                 avatar_columns + " FROM users WHERE id = ?",
             {id});
  if (!r) return std::nullopt;
  Player p;
  p.id = r->i64(0);
  p.username = r->text(1);
  p.color = r->text(2);
  p.coin = r->i64(3);
  p.xp = r->i64(4);
  p.level = r->i32(5);
  p.score = r->f64(6);
  p.unlimited_until = r->i64(7);
  p.acc_until = r->i64(8);
  p.acc_amount = r->f64(9);
  // The fixed columns fill indexes 0 to 9, so the avatar columns start at 10; a column added to
  // the select before them must move this offset.
  p.avatar = avatar_json(*r, 10);
  return p;
}

std::int64_t coin_balance(Tx& tx, std::int64_t id) {
  return balance_of(tx, id);
}

std::vector<MiniGame> load_mini_games(Tx& tx) {
  std::vector<MiniGame> out;
  for (const auto& r :
       tx.query("SELECT id, name, brain_type, mini_game_type, question_number, persian_name, persian_title, "
                "wrong_delay, color1, color2, unlock_level, answering_time, difficulty_level FROM mini_games "
                "ORDER BY id")) {
    MiniGame g;
    g.id = r.i64(0);
    g.name = r.text(1);
    g.brain_type = r.i32(2);
    g.mini_game_type = r.i32(3);
    g.question_number = r.i32(4);
    g.wrong_delay = r.f64(7);
    g.unlock_level = r.i32(10);
    g.answering_time = r.f64(11);
    // The player's own part holds neutral values here; mini_game_json later overwrites
    // is_unlocked.
    g.model = json{{"id", g.id},
                   {"name", g.name},
                   {"brain_type", g.brain_type},
                   {"mini_game_type", g.mini_game_type},
                   {"question_number", g.question_number},
                   {"persian_name", r.text(5)},
                   {"persian_title", r.text(6)},
                   {"wrong_delay", g.wrong_delay},
                   {"color1", r.text(8)},
                   {"color2", r.text(9)},
                   {"unlock_level", g.unlock_level},
                   {"is_unlocked", false},
                   {"trying_number", 0},
                   {"difficulty_level", r.text(12)},
                   {"average_time", 0.0},
                   {"answering_time", g.answering_time}};
    out.push_back(std::move(g));
  }
  return out;
}

// The pointer leads into the caller's vector, so it holds only while that vector lives unchanged;
// nullptr means no such id.
const MiniGame* find_mini_game(const std::vector<MiniGame>& all, std::int64_t id) {
  for (const auto& g : all)
    if (g.id == id) return &g;
  return nullptr;
}

const MiniGame* find_mini_game(const std::vector<MiniGame>& all, std::string_view name) {
  for (const auto& g : all)
    if (g.name == name) return &g;
  return nullptr;
}

// Either way of unlocking is enough: at level 3, a game with unlock_level 3 is in, and one with
// unlock_level 7 only through a user_mini_games row. The result keeps the catalogue's order.
std::vector<std::int64_t> unlocked_mini_games(Tx& tx, const std::vector<MiniGame>& all, const Player& p) {
  std::vector<std::int64_t> extra;
  for (const auto& r :
       tx.query("SELECT mini_game_id FROM user_mini_games WHERE user_id = ? AND unlocked = 1", {p.id}))
    extra.push_back(r.i64(0));
  std::vector<std::int64_t> out;
  for (const auto& g : all) {
    if (g.unlock_level <= p.level || std::find(extra.begin(), extra.end(), g.id) != extra.end())
      out.push_back(g.id);
  }
  return out;
}

json mini_game_json(const MiniGame& g, bool unlocked) {
  // A copy, so one player's unlock state never leaks into the shared catalogue entry.
  json m = g.model;
  m["is_unlocked"] = unlocked;
  return m;
}

std::int64_t pay(Tx& tx, const App& app, std::int64_t user, std::int64_t amount, const std::string& reason,
                 const std::string& ref) {
  // Zero or less moves nothing, so a negative price cannot credit the player.
  if (amount <= 0) return balance_of(tx, user);
  const auto paid = move_coins(tx, user, -amount, reason, ref, app.now());
  if (!paid.ok) throw not_enough_coins(paid.balance);
  return paid.balance;
}

std::int64_t earn(Tx& tx, const App& app, std::int64_t user, std::int64_t amount, const std::string& reason,
                  const std::string& ref) {
  // Zero or less moves nothing, so a negative reward cannot take coins.
  if (amount <= 0) return balance_of(tx, user);
  return move_coins(tx, user, amount, reason, ref, app.now()).balance;
}

std::int64_t add_progress(Tx& tx, const App& app, std::int64_t user, std::int64_t xp, double score) {
  const auto gained = xp > 0 ? add_xp(tx, user, xp, app.now()) : 0;
  // Unlike experience, the score may also go down: a negative value is applied.
  if (score != 0) tx.exec("UPDATE users SET score = score + ? WHERE id = ?", {score, user});
  return gained;
}

std::int64_t pick_bot(Tx& tx, const App& app, std::uint64_t seed) {
  auto bots = tx.query("SELECT user_id FROM bot_users ORDER BY user_id");
  // The fixed order makes a seed repeatable while the bot list stays the same: with 5 bots, seed
  // 12 gives index 2.
  if (!bots.empty()) return bots[seed % bots.size()].i64(0);
  (void)app;
  throw StoreError("no bot accounts");
}

}  // namespace norvane::server::game
