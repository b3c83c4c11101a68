// Everything a request handler can reach: settings, the database, the clock,
// the code sender, and hooks one area offers another.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "server/app/clock.hpp"
#include "server/app/config.hpp"
#include "server/app/password_pool.hpp"
#include "server/app/sender.hpp"
#include "server/store/store.hpp"

namespace norvane::server {

class Router;

struct Hooks {
  // The challenge running now as the player's ChallengeModel JSON, or null.
  // Set by the challenge area; the initial data carries what it gives.
  std::function<nlohmann::json(Tx&, std::int64_t user_id)> current_challenge;
  // Call after a transaction that ended a player's sessions has committed.
  std::function<void(std::int64_t user_id)> tokens_revoked;
  // Work that comes due with time (bots, time-outs, ends of weeks); the
  // running server calls it about once a second from a thread of its own.
  std::function<void()> every_second;
};

struct App {
  ServerOptions opts;
  Store& store;
  const Clock& clock;
  CodeSender& sender;
  Hooks hooks;
  // Hashes and checks passwords on a bounded number of threads; outside transactions only.
  std::shared_ptr<PasswordPool> passwords;

  std::int64_t now() const { return clock.now(); }
  // An absolute address for a path under /media/ ("avatar/brain_1.svg").
  std::string media_url(const std::string& path) const { return opts.base_url() + "/media/" + path; }
};

// An area of the server (accounts, avatars, matches, ...) adds its routes and hooks here.
using AreaSetup = void (*)(Router&, App&);

// Call from a static initialiser in the area's own file:
//   static const bool registered = register_area("avatars", &setup_avatar_routes);
bool register_area(const char* name, AreaSetup setup);
void setup_areas(Router& router, App& app);

}  // namespace norvane::server
