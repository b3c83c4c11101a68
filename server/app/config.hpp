// Server settings: command-line flags, an optional JSON config file, and the
// game economy handed to the client as `config` in the initial data.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "server/app/crypto.hpp"

namespace norvane::server {

// The economy values, keyed by their wire names (cost_extra_game, prize_mobile, ...).
class Economy {
 public:
  Economy();  // sensible defaults for every value
  // Overrides values from a JSON object; unknown keys, wrong types and negative
  // prices, prizes or times are refused.
  void apply(const nlohmann::json& overrides);
  const nlohmann::json& values() const { return values_; }
  int integer(const std::string& key) const;
  double number(const std::string& key) const;
  std::string text(const std::string& key) const;

 private:
  nlohmann::json values_;
};

// Rules of ours that the client never sees.
struct Rules {
  int default_start_coin = 1000;  // a guest whose query carries no start_coin
  int max_start_coin = 5000;      // a guest never starts with more than this
  int search_min_chars = 3;
  int search_max_results = 20;
  int login_fail_limit_identifier = 5;  // failed log-ins per identifier per window
  int login_fail_limit_address = 20;    // failed log-ins per address per window
  int login_fail_window_seconds = 900;
  int code_ttl_seconds = 600;
  int code_max_attempts = 5;
  int code_resend_seconds = 120;
  int codes_per_destination_per_hour = 5;  // verification codes one number or address is sent in an hour
  int codes_per_address_per_hour = 20;     // verification codes one requesting address asks for in an hour
  int guests_per_address_per_hour = 20;    // guest accounts one address may create in an hour; 0: no limit
  int inviter_prizes_per_day = 10;         // prizes one inviter earns in 24 hours; further invitations pay
                                           // only the invited player
};

// The A/B values the client reads, with the defaults the client itself uses.
nlohmann::json default_remote_config();

struct ServerOptions {
  std::string host = "0.0.0.0";
  int port = 8000;
  std::string data_dir = "data";
  std::string db;  // empty: SQLite file in data_dir
  std::string tls_cert;
  std::string tls_key;
  std::string public_url;  // empty: http(s)://127.0.0.1:<port>
  std::string config_file;
  std::string log_level = "info";
  std::string media_dir = NORVANE_SERVER_MEDIA_DIR;
  int threads = 128;  // one per open keep-alive connection, so keep it above the expected count
  int db_pool = 64;   // at least the request threads that touch the database at once
  std::size_t max_body_bytes = 64 * 1024;
  std::size_t max_field_bytes = 4 * 1024;
  HashStrength hash_strength = HashStrength::Interactive;
  int password_workers = 0;  // password hashes computed at once; 0: the cores, at most 8

  Economy economy;
  Rules rules;
  nlohmann::json remote_config = default_remote_config();  // A/B values served by /api/remote_config/
  nlohmann::json matches = nlohmann::json::object();  // the match side's own settings (pairing, bots, league)

  std::string base_url() const;
};

// Reads the config file into opts (economy, remote_config, rules). Throws on a bad file.
void load_config_file(ServerOptions& opts, const std::string& path);

// Parses the command line. Gives nullopt when the process should exit (help shown,
// or a bad flag, in which case exit_code is non-zero).
std::optional<ServerOptions> parse_command_line(int argc, char** argv, int& exit_code);

}  // namespace norvane::server
