// A scripted player for the match endpoints: plays its turns the way the
// client does (choose, start, questions, set time under the time token).
#pragma once

#include <optional>
#include <string>

#include "server_fixture.hpp"

namespace norvane::test {

struct Player {
  std::string token;
  std::int64_t id = 0;
};

Player new_player(TestServer& srv, int coins = 1000);

// The match as this player sees it.
json game_of(TestServer& srv, const Player& p, std::int64_t game);
// The two lists of the games list.
json games_of(TestServer& srv, const Player& p);
bool my_turn(const json& game, const Player& p);
// The set being played (from current_set).
json current_set(const json& game);

// The time token of a value for an id text, as the client builds it.
std::string token_for(double value, const std::string& id_text);

struct TurnResult {
  int status = 0;  // of the set-time request
  json reply;      // SetTimeModel or IQModel
  json questions;  // the questions the player got
  std::int64_t set_id = 0;
  std::string mini_game;
};

// Plays the player's turn of the current set with the value given; the
// starter of a set takes the first free mini-game unless one is named.
// extra_query is added to the set-time request ("&help_freeze_time=True").
TurnResult play_turn(TestServer& srv, const Player& p, std::int64_t game, double value,
                     std::optional<std::int64_t> mini_game = std::nullopt,
                     const std::string& extra_query = "");

// Fetches the questions of a set the player is on turn for, as a play does
// before it is recorded; returns the reply's status.
int fetch_set_questions(TestServer& srv, const Player& p, std::int64_t set_id);

// The name of a catalogue mini-game by its two type numbers.
std::string mini_game_name(int brain_type, int mini_game_type);

}  // namespace norvane::test
