/*
 * Builds the match settings from a JSON object of overrides, starting from the defaults in
 * MatchSettings. match_settings_from hands its keys to small typed readers, which leave the
 * default alone when a key is missing and throw std::invalid_argument when the type is wrong.
 * Limits on single values are checked after the merge, so they judge the settings as they will be
 * used. A key that nothing here asks for is ignored without an error.
 */
#include "server/game/match_settings.hpp"

#include <stdexcept>

namespace norvane::server::game {

using nlohmann::json;

namespace {

void read_int(const json& o, const char* key, int& out) {
  // This test must come first: operator[] on a const json may not be given an absent key. A key
  // that is present but null counts as present, so it fails the type check below.
  if (!o.contains(key)) return;
  // The check goes by how the number is stored: 30 passes, 30.0 is refused. read_number takes
  // both.
  if (!o[key].is_number_integer())
    throw std::invalid_argument(std::string("matches.") + key + " must be a whole number");
  out = o[key].get<int>();
}

void read_number(const json& o, const char* key, double& out) {
  if (!o.contains(key)) return;
  if (!o[key].is_number()) throw std::invalid_argument(std::string("matches.") + key + " must be a number");
  out = o[key].get<double>();
}

void read_bool(const json& o, const char* key, bool& out) {
  if (!o.contains(key)) return;
  if (!o[key].is_boolean())
    throw std::invalid_argument(std::string("matches.") + key + " must be true or false");
  out = o[key].get<bool>();
}

Reward reward_from(const json& j, const std::string& where) {
  if (!j.is_object()) throw std::invalid_argument(where + " must be an object");
  // An override replaces the whole reward and is not merged with the default: {"coin": 5} gives
  // coin 5, xp 0 and score 0.
  Reward r;
  r.coin = j.value("coin", 0);
  r.xp = j.value("xp", 0);
  r.score = j.value("score", 0.0);
  return r;
}

void read_prizes(const json& o, const char* key, std::vector<Prize>& out) {
  if (!o.contains(key)) return;
  if (!o[key].is_array()) throw std::invalid_argument(std::string("matches.") + key + " must be a list");
  // The default prizes go as soon as the key holds a list, so an empty list means no prizes at
  // all.
  out.clear();
  for (const auto& p : o[key]) {
    if (!p.is_object()) throw std::invalid_argument(std::string("matches.") + key + " holds a non-object");
    out.push_back(
        Prize{p.value("coin", 0), p.value("xp", 0), p.value("score", 0.0), p.value("sundry", std::string())});
  }
}

}  // namespace

MatchSettings match_settings_from(const json& overrides) {
  MatchSettings s;
  if (overrides.is_null()) return s;
  if (!overrides.is_object()) throw std::invalid_argument("matches must be an object");
  try {
    read_int(overrides, "bot_wait_seconds", s.bot_wait_seconds);
    read_int(overrides, "bot_delay_seconds", s.bot_delay_seconds);
    read_int(overrides, "history_count", s.history_count);
    read_int(overrides, "offered_free", s.offered_free);
    read_int(overrides, "suggestions", s.suggestions);
    read_int(overrides, "bot_accounts", s.bot_accounts);
    read_number(overrides, "max_time_value", s.max_time_value);
    read_number(overrides, "max_count_value", s.max_count_value);
    read_int(overrides, "max_practice_questions", s.max_practice_questions);
    read_number(overrides, "play_slack_seconds", s.play_slack_seconds);
    read_int(overrides, "max_invitations_received", s.max_invitations_received);
    read_int(overrides, "max_invitations_sent", s.max_invitations_sent);
    read_int(overrides, "league_best", s.league_best);
    read_int(overrides, "league_around", s.league_around);
    read_int(overrides, "history_weeks", s.history_weeks);
    read_prizes(overrides, "league_prizes", s.league_prizes);
    read_bool(overrides, "auto_challenges", s.auto_challenges);
    read_int(overrides, "challenge_fee", s.challenge_fee);
    read_int(overrides, "challenge_best", s.challenge_best);
    read_prizes(overrides, "challenge_prizes", s.challenge_prizes);
    if (overrides.contains("difficulty_by_set")) {
      const auto& d = overrides["difficulty_by_set"];
      // The list has to cover every set of the match; a shorter one is not filled up from the
      // defaults.
      if (!d.is_array() || d.size() != kSetsPerMatch)
        throw std::invalid_argument("matches.difficulty_by_set needs four levels");
      for (std::size_t i = 0; i < d.size(); ++i) {
        if (!d[i].is_number_integer() || d[i].get<int>() < 0 || d[i].get<int>() > 2)
          throw std::invalid_argument("matches.difficulty_by_set holds a level outside 0..2");
        s.difficulty_by_set[i] = d[i].get<int>();
      }
    }
    if (overrides.contains("rewards")) {
      const auto& r = overrides["rewards"];
      if (r.contains("win")) s.rewards.win = reward_from(r["win"], "matches.rewards.win");
      if (r.contains("draw")) s.rewards.draw = reward_from(r["draw"], "matches.rewards.draw");
      if (r.contains("lose")) s.rewards.lose = reward_from(r["lose"], "matches.rewards.lose");
      if (r.contains("lose_by_time"))
        s.rewards.lose_by_time = reward_from(r["lose_by_time"], "matches.rewards.lose_by_time");
    }
  } catch (const json::exception& e) {
    // Wrong types inside a reward or prize surface as the json library's own exceptions. Turning
    // them into invalid_argument leaves callers one type to catch; the readers' own errors pass
    // this handler untouched.
    throw std::invalid_argument(std::string("matches: ") + e.what());
  }
  if (s.play_slack_seconds < 0)
    throw std::invalid_argument("matches: play_slack_seconds must not be negative");
  if (s.max_invitations_received < 0 || s.max_invitations_sent < 0)
    throw std::invalid_argument("matches: invitation caps must not be negative");
  // Zero is fine for the waits, but not for the two offer sizes: start_set takes the first offered
  // mini-game when the client names none.
  if (s.bot_wait_seconds < 0 || s.bot_delay_seconds < 0 || s.offered_free < 1 || s.suggestions < 1)
    throw std::invalid_argument(
        "matches: waits must not be negative and at least one mini-game must be offered");
  return s;
}

}  // namespace norvane::server::game
