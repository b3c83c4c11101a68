// Start-up data: the newest version, the initial data, the client's own flags
// and the analytics counters.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "server/app/app.hpp"
#include "server/game/domain_error.hpp"

namespace norvane::server::game {

struct AppVersion {
  std::int64_t id = 0;
  std::string number, description, link;
  bool mandatory = false;
};
// The newest released version; not_found when none is recorded.
AppVersion latest_version(App& app);

struct InitialData {
  nlohmann::json mini_games, economy, user_profile, info, products, challenge, event_rewards;
  std::vector<std::string> rules;
};
// Everything the home screen needs. Event results not yet shown are delivered
// (and their prizes booked) here, once.
InitialData initial_data(App& app, std::int64_t user, const std::optional<std::string>& pushe_id,
                         const std::optional<std::string>& device_id);

// Sets one of the client's own flags from "true" or "false" (any case).
void set_client_flag(App& app, std::int64_t user, const std::string& key, const std::string& value);

// Adds a reported value to the player's total for the key.
void add_analytics(App& app, std::int64_t user, const std::string& key, const std::string& value);

}  // namespace norvane::server::game
