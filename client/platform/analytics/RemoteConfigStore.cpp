/*
 * Layers received text values over a fixed built-in list and tells subscribers when the received
 * set changes. A server reply enters through ApplyJson, which checks and flattens it, then passes
 * to Apply, which swaps the table and runs the listeners. Nothing here locks, so reads and updates
 * belong on one thread.
 */
#include "client/platform/analytics/RemoteConfigStore.h"

#include <nlohmann/json.hpp>

namespace Zekora::Platform {

const std::vector<std::pair<std::string, std::string>>& RemoteConfigStore::Defaults() {
  static const std::vector<std::pair<std::string, std::string>> defaults = {
      {"start_coin", "1000"},  {"games_order", "no_order"}, {"game_tutoril", "with_text"},
      {"freeze_time", "a"},    {"product_item", "a"},       {"bot_method", "new"},
      {"tutorial_typ", "new"}, {"age_classify", "false"},   {"scoring_type", "0"},
  };
  return defaults;
}

// A received value wins even when it is empty text, so an empty result does not prove that the key
// is unknown.
std::string RemoteConfigStore::Get(const std::string& key) const {
  if (auto it = values_.find(key); it != values_.end()) return it->second;
  for (const auto& [name, value] : Defaults()) {
    if (name == key) return value;
  }
  return {};
}

// Skips the built-in list: before any reply, Get("start_coin") gives "1000" but Get("start_coin",
// "5") gives "5".
std::string RemoteConfigStore::Get(const std::string& key, const std::string& defaultValue) const {
  auto it = values_.find(key);
  return it != values_.end() ? it->second : defaultValue;
}

void RemoteConfigStore::Apply(std::map<std::string, std::string> values) {
  // A full swap, not a merge: a key absent from the new set falls back to its default. Both fields
  // change before the listeners run, so these read the new state.
  values_ = std::move(values);
  ready_ = true;
  // A listener may add or remove listeners; notify the ones present now.
  auto current = listeners_;
  for (auto& [id, listener] : current) {
    if (listener) listener();
  }
}

bool RemoteConfigStore::ApplyJson(std::string_view body, std::string& error) {
  // With exceptions turned off, bad input yields a discarded value, tested next.
  nlohmann::json doc = nlohmann::json::parse(body, nullptr, false);
  if (doc.is_discarded()) {
    error = "remote config is not JSON";
    return false;
  }
  if (!doc.is_object()) {
    error = "remote config is not a JSON object";
    return false;
  }
  std::map<std::string, std::string> values;
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    const auto& v = it.value();
    if (v.is_string()) {
      values[it.key()] = v.get<std::string>();
    } else if (v.is_number() || v.is_boolean()) {
      // The number 1000 becomes "1000" and true becomes "true".
      values[it.key()] = v.dump();
    }
    // null, objects and lists carry no A/B value: the key keeps its default.
  }
  Apply(std::move(values));
  return true;
}

RemoteConfigStore::ListenerId RemoteConfigStore::AddListener(Listener listener) {
  ListenerId id = nextListener_++;
  listeners_.emplace_back(id, std::move(listener));
  return id;
}

void RemoteConfigStore::RemoveListener(ListenerId id) {
  std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

}  // namespace Zekora::Platform
