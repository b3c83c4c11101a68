// Guest play, sign-up, log-in, the forgotten password and credential changes.
// Passwords are hashed and checked outside every transaction, on the bounded
// password pool; refusals are domain errors.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "server/app/app.hpp"
#include "server/game/domain_error.hpp"

namespace norvane::server::game {

struct Session {
  std::int64_t user = 0;
  std::string token;
};

// The most start coins a guest may ask for: the start coins the server hands the
// client (its A/B value), never above the rules' maximum.
std::int64_t start_coin_cap(const App& app);

// A new guest with the asked start coins (nullopt: the default), capped; at most
// `guests_per_address_per_hour` from one address.
Session create_guest_account(App& app, std::optional<std::int64_t> asked, const std::string& address);

// Signs in by user name, e-mail or mobile number, with the password or a
// temporary one. Failed tries are limited per identifier and per address.
Session log_in(App& app, const std::string& identifier, const std::string& password,
               const std::string& address, const std::string& pushe_id);

// A new registered player; gives its id.
std::int64_t sign_up(App& app, const std::string& username, const std::string& password,
                     const std::string& pushe_id);

// Sends a temporary password to the account's mobile number (or else its e-mail);
// gives the channel used, "sms" or "email". Limited like confirmation codes, per
// destination and per requesting address.
std::string send_temporary_password(App& app, const std::string& identifier, const std::string& address);

struct CredentialChange {
  std::optional<std::string> username;
  std::optional<std::string> password;
  std::optional<std::string> current_password;
};
// Changes the user name and/or the password of the player signed in with `session_token`.
void change_credentials(App& app, std::int64_t user, const std::string& session_token,
                        const CredentialChange& change);

}  // namespace norvane::server::game
