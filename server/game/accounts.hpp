// Players: creation, tokens, credentials, experience and levels, and the
// player records the client reads (UserModel, InfoModel, MiniGameTypeModel).
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "server/app/app.hpp"
#include "server/store/store.hpp"

namespace norvane::server {

// Experience needed to go from `level` to the next one.
std::int64_t next_xp_for(std::int64_t level);

// Tokens: handed out once, kept only as SHA-256 hashes.
std::string issue_token(Tx& tx, std::int64_t user_id, std::int64_t now);
std::optional<std::int64_t> user_of_token(Store& store, std::string_view token);
// Ends every session of the player except the one named (its raw token; empty: all).
void revoke_tokens(Tx& tx, std::int64_t user_id, std::string_view keep_token);

// A new guest with start coins booked through the wallet; gives its id.
std::int64_t create_guest(Tx& tx, const App& app, std::int64_t start_coin);
// A new registered player with an already hashed password; throws UniqueViolation when the name is taken.
std::int64_t create_player(Tx& tx, const App& app, const std::string& username,
                           const std::string& password_hash);

// Checks of names and passwords shared by sign-up and profile changes; give a Persian refusal or nullopt.
std::optional<std::string> username_problem(std::string_view name);
std::optional<std::string> password_problem(std::string_view password);
// The text with Persian and Arabic-Indic digits written as ASCII digits.
std::string ascii_digits(std::string_view text);
// Persian digits read as ASCII; "09121234567" from any of "09121234567", "+989121234567", "9121234567";
// nullopt when not a mobile number.
std::optional<std::string> normal_mobile(std::string_view text);
bool valid_email(std::string_view text);

// Finds a player by user name, e-mail or mobile number.
std::optional<std::int64_t> find_by_identifier(Tx& tx, std::string_view identifier);
std::optional<std::int64_t> find_by_username(Tx& tx, std::string_view username);

// Adds experience (multiplied while a booster runs); levels are settled by settle_levels.
std::int64_t add_xp(Tx& tx, std::int64_t user_id, std::int64_t amount, std::int64_t now);

struct LevelUp {
  bool reached = false;
  std::int64_t level = 1;
  std::int64_t xp = 0;
  std::int64_t next_xp = 0;
  std::int64_t coin = 0;  // credited already
  std::vector<std::int64_t> unlocked_games;
};
// Turns gathered experience into levels, credits their coins, lists the mini-games they unlock.
LevelUp settle_levels(Tx& tx, std::int64_t user_id, std::int64_t now);

// Which fields a UserModel shows: the player's own record, or what anyone may see.
enum class View { Own, Public };
nlohmann::json user_json(Tx& tx, const App& app, std::int64_t user_id, View view);
nlohmann::json avatar_json(const Row& row, std::size_t first_col);  // ten avatar columns from first_col
// SELECT list matching avatar_json's column order.
inline constexpr const char* avatar_columns =
    "avatar_brain, avatar_brain_color, avatar_eye, avatar_eye_color, avatar_glass, avatar_glass_color, "
    "avatar_mustache, avatar_mustache_color, avatar_mouth, avatar_mouth_color";
nlohmann::json reward_json(std::int64_t coin, std::int64_t xp, double score, const std::string& sundry,
                           const nlohmann::json& medal = nullptr,
                           const std::vector<std::int64_t>& unlocked = {});

// Flags of InfoModel the client may set itself (tutorial steps, rated, ...).
bool client_flag(std::string_view key);
void set_flag(Tx& tx, std::int64_t user_id, std::string_view key, bool value);
bool get_flag(Tx& tx, std::int64_t user_id, std::string_view key);
// Sets the flag; true only for the one request that turned it on (a prize paid once).
bool claim_flag(Tx& tx, std::int64_t user_id, std::string_view key);
nlohmann::json info_json(Tx& tx, std::int64_t user_id, std::int64_t now);
// True while today's daily prize is not taken: the daily prize is booked in the
// ledger with the reason "daily_prize".
bool daily_prize_due(Tx& tx, std::int64_t user_id, std::int64_t now);

// The catalogue with this player's data (unlocks, tries, average time).
nlohmann::json mini_games_json(Tx& tx, std::int64_t user_id);

}  // namespace norvane::server
