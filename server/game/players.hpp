// What the match side reads and changes of a player: name, avatar, coins,
// experience, score and unlocked mini-games; and the mini-game catalogue.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "server/app/app.hpp"
#include "server/store/store.hpp"

namespace norvane::server::game {

struct Player {
  std::int64_t id = 0;
  std::string username;
  std::string color = "EDC000";
  std::int64_t coin = 0;
  std::int64_t xp = 0;
  int level = 1;
  double score = 0;
  std::int64_t unlimited_until = 0;
  std::int64_t acc_until = 0;
  double acc_amount = 1;
  nlohmann::json avatar = nlohmann::json::object();  // AvatarModel
};

std::optional<Player> load_player(Tx& tx, const App& app, std::int64_t id);
std::int64_t coin_balance(Tx& tx, std::int64_t id);

struct MiniGame {
  std::int64_t id = 0;
  std::string name;
  int brain_type = 0;
  int mini_game_type = 0;
  int question_number = 10;
  double wrong_delay = 1;
  double answering_time = 0;
  int unlock_level = 1;
  nlohmann::json model;  // MiniGameTypeModel without the player's part
};

// The catalogue, ordered by id; read once per request that needs it.
std::vector<MiniGame> load_mini_games(Tx& tx);
const MiniGame* find_mini_game(const std::vector<MiniGame>& all, std::int64_t id);
const MiniGame* find_mini_game(const std::vector<MiniGame>& all, std::string_view name);

// Ids of the mini-games the player may play: reached their level or unlocked otherwise.
std::vector<std::int64_t> unlocked_mini_games(Tx& tx, const std::vector<MiniGame>& all, const Player& p);

// The MiniGameTypeModel of one mini-game as this player sees it.
nlohmann::json mini_game_json(const MiniGame& g, bool unlocked);

// Coins move only through the wallet. `pay` raises the not-enough-coins refusal with the
// balance when it is short; both give the new balance.
std::int64_t pay(Tx& tx, const App& app, std::int64_t user, std::int64_t amount, const std::string& reason,
                 const std::string& ref = "");
std::int64_t earn(Tx& tx, const App& app, std::int64_t user, std::int64_t amount, const std::string& reason,
                  const std::string& ref = "");

// Experience (multiplied while an accelerator runs) and score; gives the experience gained.
std::int64_t add_progress(Tx& tx, const App& app, std::int64_t user, std::int64_t xp, double score);

// Bots are ordinary accounts marked in bot_users; they never rank.
std::int64_t pick_bot(Tx& tx, const App& app, std::uint64_t seed);

}  // namespace norvane::server::game
