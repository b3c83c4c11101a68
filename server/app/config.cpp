/*
 * Builds the server's settings in layers: built-in defaults, then command-line flags, then the
 * optional JSON file that a flag names. The economy defaults also act as the schema, since an
 * override must match a key already there and its JSON type. File loading changes the options in
 * place and reports trouble by throwing; the command-line parser turns that into a message and an
 * exit code and discards the half-filled options. The flags and the file sections set different
 * fields, so neither overrides the other.
 */
#include "server/app/config.hpp"

#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>
#include <stdexcept>

namespace norvane::server {

using nlohmann::json;

namespace {

// medal stays null and unlocked_games an empty array rather than being left out, so both default
// prizes have the same six keys.
json reward(int coin, int xp, double score, const std::string& sundry) {
  return json{{"coin", coin},     {"xp", xp},         {"score", score},
              {"sundry", sundry}, {"medal", nullptr}, {"unlocked_games", json::array()}};
}

// Every price, prize, time and count of the economy is zero or more: a negative
// price would pay the buyer, a negative prize take coins away. Gives where a
// negative number sits, or nullopt.
std::optional<std::string> negative_part(const json& v) {
  if (v.is_number()) {
    // An empty string means the number itself is negative; it differs from nullopt, and each
    // enclosing level puts its key in front. For prize_of_inviter set to [{"coin": -5}], the
    // object level gives " (coin)" and the array level " (0) (coin)".
    if (v.get<double>() < 0) return std::string();
    return std::nullopt;
  }
  if (v.is_array() || v.is_object()) {
    // items() also walks arrays, with the index as the key, so one loop serves both; the first
    // negative found ends the search.
    for (const auto& [k, item] : v.items()) {
      if (auto inner = negative_part(item)) return " (" + k + ")" + *inner;
    }
    return std::nullopt;
  }
  if (v.is_string()) {
    // Reward texts like "coin:50,xp:10".
    const auto text = v.get<std::string>();
    // Checks the character after each colon, so "coin:50,xp:-10" passes at the first colon and is
    // caught at the second.
    for (std::size_t i = text.find(':'); i != std::string::npos; i = text.find(':', i + 1)) {
      if (i + 1 < text.size() && text[i + 1] == '-') return " (" + text + ")";
    }
  }
  return std::nullopt;
}

}  // namespace

// These entries fix which keys exist and which JSON type each holds: apply refuses anything else,
// and the getters throw on a missing key. A new economy value has to be added here before a config
// file can set it.
Economy::Economy() {
  values_ = json{
      {"cost_unlimited_game", 300},
      {"cost_unlimited_time", 24},
      {"cost_extra_game", 50},
      {"cost_friendly_game", 20},
      {"prize_email", 100},
      {"prize_mobile", 150},
      {"cost_info_rival", 20},
      {"cost_rival_time", 30},
      {"rival_time_level", 3},
      {"cost_try_again", 40},
      {"cost_lock_own", 200},
      {"prize_daily", "coin:50,xp:10"},
      {"change_offer_game", 30},
      {"max_alive_time", 86400},
      {"max_active_games", 5},
      {"cost_of_changing_mini_game_suggestion", json::array({10, 20, 40})},
      {"banner_img", ""},
      {"banner_link", ""},
      {"coin_earning_with_video_time", 4},
      {"coin_earning_with_video_amount", 30},
      {"cost_help_freeze_time", 20},
      {"cost_help_decrease_wrong_time", 20},
      {"help_freeze_time_second", 5.0},
      {"help_help_decrease_wrong_time_ratio", 0.5},
      {"num_of_free_try_locked_games", 3},
      {"cost_of_try_locked_games", 25},
      {"prize_of_inviter", json::array({reward(200, 50, 0, "")})},
      {"prize_of_invited", reward(100, 20, 0, "")},
      {"max_free_try_challenge", 1},
  };
}

void Economy::apply(const json& overrides) {
  if (!overrides.is_object()) throw std::invalid_argument("economy must be a JSON object");
  // Entries are checked and written one at a time, so a throw leaves earlier ones already changed.
  // load_config_file lets the exception through, and parse_command_line then drops the whole
  // options object.
  for (const auto& [key, value] : overrides.items()) {
    auto it = values_.find(key);
    if (it == values_.end()) throw std::invalid_argument("unknown economy value: " + key);
    // The JSON library gives whole and fractional numbers different types, so numbers are compared
    // as one group: 5 may replace the default 5.0. Anything else needs the exact type, so a string
    // cannot replace an array.
    const bool same = (it->is_number() && value.is_number()) || it->type() == value.type();
    if (!same) throw std::invalid_argument("economy value " + key + " has the wrong type");
    if (auto bad = negative_part(value))
      throw std::invalid_argument("economy value " + key + " is negative" + *bad);
    *it = value;
  }
}

// A fractional value is cut towards zero here, so 0.5 reads as 0; number() keeps the fraction. An
// unknown key or a text value throws.
int Economy::integer(const std::string& key) const {
  return values_.at(key).get<int>();
}
double Economy::number(const std::string& key) const {
  return values_.at(key).get<double>();
}
std::string Economy::text(const std::string& key) const {
  return values_.at(key).get<std::string>();
}

std::string ServerOptions::base_url() const {
  if (!public_url.empty()) {
    // Trailing slashes go, so a path that starts with a slash can be appended without doubling it.
    std::string u = public_url;
    while (!u.empty() && u.back() == '/') u.pop_back();
    return u;
  }
  // port has to be the real one by now: GameServer::bind writes the bound port back when 0 was
  // asked for and no public_url is set.
  return std::string(tls_cert.empty() ? "http" : "https") + "://127.0.0.1:" + std::to_string(port);
}

json default_remote_config() {
  return json{{"start_coin", "1000"},  {"games_order", "no_order"}, {"game_tutoril", "with_text"},
              {"freeze_time", "a"},    {"product_item", "a"},       {"bot_method", "new"},
              {"tutorial_typ", "new"}, {"age_classify", "false"},   {"scoring_type", "0"}};
}

void load_config_file(ServerOptions& opts, const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read config file " + path);
  json j;
  try {
    j = json::parse(in);
  } catch (const json::exception& e) {
    throw std::runtime_error("config file " + path + " is not valid JSON: " + e.what());
  }
  if (!j.is_object()) throw std::runtime_error("config file " + path + " must hold a JSON object");
  for (const auto& [key, value] : j.items()) {
    if (key == "economy") {
      opts.economy.apply(value);
    } else if (key == "remote_config") {
      if (!value.is_object()) throw std::runtime_error("remote_config must be an object");
      // A number 500 is stored as "500" and true as "true". Names absent from the defaults are
      // added, not refused.
      for (const auto& [k, v] : value.items()) {
        // The client reads every A/B value as text.
        opts.remote_config[k] = v.is_string() ? v.get<std::string>() : v.dump();
      }
    } else if (key == "rules") {
      auto& r = opts.rules;
      // Maps each rule name to the int it sets. A new field in Rules needs a row here too,
      // otherwise the file's entry for it is refused as unknown.
      const std::pair<const char*, int*> fields[] = {
          {"default_start_coin", &r.default_start_coin},
          {"max_start_coin", &r.max_start_coin},
          {"search_min_chars", &r.search_min_chars},
          {"search_max_results", &r.search_max_results},
          {"login_fail_limit_identifier", &r.login_fail_limit_identifier},
          {"login_fail_limit_address", &r.login_fail_limit_address},
          {"login_fail_window_seconds", &r.login_fail_window_seconds},
          {"code_ttl_seconds", &r.code_ttl_seconds},
          {"code_max_attempts", &r.code_max_attempts},
          {"code_resend_seconds", &r.code_resend_seconds},
          {"guests_per_address_per_hour", &r.guests_per_address_per_hour},
          {"codes_per_destination_per_hour", &r.codes_per_destination_per_hour},
          {"codes_per_address_per_hour", &r.codes_per_address_per_hour},
          {"inviter_prizes_per_day", &r.inviter_prizes_per_day},
      };
      for (const auto& [k, v] : value.items()) {
        bool known = false;
        for (const auto& [name, field] : fields) {
          if (k == name) {
            // A value written as 10.0 is refused, since the parser stores it as a floating-point
            // number.
            if (!v.is_number_integer()) throw std::runtime_error("rule " + k + " must be an integer");
            *field = v.get<int>();
            // Zero is accepted for every rule. The field already holds the negative value at this
            // point, so the options must not be used after the throw.
            if (*field < 0) throw std::runtime_error("rule " + k + " must not be negative");
            known = true;
          }
        }
        if (!known) throw std::runtime_error("unknown rule: " + k);
      }
    } else if (key == "matches") {
      if (!value.is_object()) throw std::runtime_error("matches must be an object");
      // Replaces the whole object rather than merging into it, and the contents are not examined
      // here.
      opts.matches = value;
    } else if (key == "password_hash") {
      // Only the test suite asks for fast hashing; it is never the default.
      if (value == "fast") {
        opts.hash_strength = HashStrength::Fast;
      } else if (value == "interactive") {
        opts.hash_strength = HashStrength::Interactive;
      } else {
        // A value that is not a string equals neither word and ends here as well.
        throw std::runtime_error("password_hash must be \"interactive\" or \"fast\"");
      }
    } else {
      throw std::runtime_error("unknown config section: " + key);
    }
  }
}

std::optional<ServerOptions> parse_command_line(int argc, char** argv, int& exit_code) {
  ServerOptions opts;
  opts.remote_config = default_remote_config();
  CLI::App app{"norvane-server: the Norvane game server"};
  // capture_default_str copies the field's present value into the help text, so opts must hold its
  // defaults before this.
  app.add_option("--host", opts.host, "address to listen on")->capture_default_str();
  app.add_option("--port", opts.port, "port to listen on (0 picks a free one)")->capture_default_str();
  app.add_option("--data-dir", opts.data_dir, "folder for the SQLite database and the code outbox")
      ->capture_default_str();
  app.add_option(
      "--db", opts.db,
      "database: postgresql://user@host:port/name, or sqlite:<file>; default SQLite in the data dir");
  app.add_option("--tls-cert", opts.tls_cert, "PEM certificate; with --tls-key serves HTTPS");
  app.add_option("--tls-key", opts.tls_key, "PEM private key");
  app.add_option("--public-url", opts.public_url,
                 "base address of picture links, e.g. https://norvane.example");
  app.add_option("--config", opts.config_file, "JSON file with economy, remote_config and rules sections");
  app.add_option("--log-level", opts.log_level, "trace, debug, info, warn, error or off")
      ->check(CLI::IsMember({"trace", "debug", "info", "warn", "error", "critical", "off"}))
      ->capture_default_str();
  app.add_option("--media-dir", opts.media_dir, "folder served under /media/")->capture_default_str();
  app.add_option("--threads", opts.threads, "request threads (at least the number of keep-alive connections)")
      ->capture_default_str();
  app.add_option("--db-pool", opts.db_pool, "database connections")->capture_default_str();
  app.add_option("--password-workers", opts.password_workers,
                 "password hashes computed at once (each takes 64 MiB); 0 picks the cores, at most 8")
      ->capture_default_str();
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // exit prints the help or the error and returns the code: 0 for --help, non-zero for a bad
    // flag.
    exit_code = app.exit(e);
    return std::nullopt;
  }
  // True when exactly one of the two is given; both empty means HTTP, both set means HTTPS.
  if (opts.tls_cert.empty() != opts.tls_key.empty()) {
    std::cerr << "--tls-cert and --tls-key go together\n";
    exit_code = 2;
    return std::nullopt;
  }
  if (!opts.config_file.empty()) {
    try {
      load_config_file(opts, opts.config_file);
    } catch (const std::exception& e) {
      std::cerr << e.what() << "\n";
      exit_code = 2;
      return std::nullopt;
    }
  }
  exit_code = 0;
  return opts;
}

}  // namespace norvane::server
