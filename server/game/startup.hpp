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
// What the client running `current` should know: the newest release, mandatory when
// any release after `current` is, with the changes of every release after it. A
// client already on the newest release (or a newer build) is answered with its own
// version number, so it offers no update. Without a readable `current`, the newest
// release as it stands. not_found when no release is recorded.
AppVersion version_for(App& app, const std::optional<std::string>& current);

// Compares version texts of dot-separated numbers ("0.10.2" > "0.9"); nullopt when
// either is not of that form.
std::optional<int> compare_versions(const std::string& a, const std::string& b);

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
