// The player's profile: profile codes, personal pages, the player search, the
// inviter code, the unlimited period and level-ups.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "server/app/app.hpp"
#include "server/game/accounts.hpp"
#include "server/game/domain_error.hpp"

namespace norvane::server::game {

// Profile codes are indices of the client's drop-downs.
inline constexpr std::int64_t max_profile_code = 100;

struct ProfileCodes {
  std::optional<std::int64_t> age_range, gender, education, province;
  std::optional<std::string> insta_id;
};
// Stores the codes given; the others stay as they are.
void set_profile_codes(App& app, std::int64_t user, const ProfileCodes& codes);

struct Medal {
  std::int64_t game = 0, total = 0;
  std::string url, extra;
};
struct PersonalPage {
  nlohmann::json profile;     // own or public record
  nlohmann::json mini_games;  // the catalogue with the player's averages
  std::int64_t wins = 0, losses = 0, draws = 0;
  std::int64_t coin = 0;  // the balance, on the player's own page only
  std::vector<Medal> medals;
};
// Another player's page shows public fields only.
PersonalPage personal_page(App& app, std::int64_t viewer, std::int64_t target);

// Registered players whose name holds the text, the exact name first, as public records.
// Refuses a text shorter than the search minimum; a text that cannot be a name finds nobody.
std::vector<nlohmann::json> search_players(App& app, std::string text);

struct InviterResult {
  nlohmann::json inviter;  // the inviter's public record
  std::int64_t coin = 0, xp = 0;
  double score = 0;
  std::string sundry;
};
// Enters an inviter's code, once per player.
InviterResult set_inviter(App& app, std::int64_t user, std::string code);

// Buys a period of unlimited matches; a running one is extended.
void buy_unlimited(App& app, std::int64_t user);

// Turns gathered experience into levels.
LevelUp add_level(App& app, std::int64_t user);

}  // namespace norvane::server::game
