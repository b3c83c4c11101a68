// The avatar catalogue, buying an item and dressing the avatar.
#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "server/app/app.hpp"
#include "server/game/catalogue.hpp"
#include "server/game/domain_error.hpp"

namespace norvane::server::game {

struct AvatarItem {
  std::int64_t id = 0;
  std::int64_t price = 0;  // 0 for an item the player owns
  std::string price_type, part, image_path, colour;
};
// One list per part, in the order of avatar_parts.
std::vector<std::vector<AvatarItem>> avatar_catalogue(App& app, std::int64_t user);

// Buys an item (an owned one again takes nothing); gives the avatar as worn.
nlohmann::json buy_avatar_item(App& app, std::int64_t user, std::int64_t item);

struct PartChoice {
  std::optional<std::int64_t> item;   // nothing: the part is left off (glasses, moustache)
  std::optional<std::string> colour;  // six hex digits, a leading '#' allowed
};
// Dresses the avatar; gives it as worn.
nlohmann::json dress_avatar(App& app, std::int64_t user, std::array<PartChoice, avatar_parts.size()> chosen);

}  // namespace norvane::server::game
