// What a match operation hands back: the match, set or offer as one player
// sees it, ready for the api layer to put on the wire.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "server/game/match_rows.hpp"
#include "server/game/players.hpp"

namespace norvane::server::game {

using Catalogue = std::shared_ptr<const std::vector<MiniGame>>;

// One seat of a match; empty while no rival joined.
struct Seat {
  bool present = false;
  std::string username;
  nlohmann::json avatar;  // AvatarModel
  std::string color;
};

// A set as the viewer sees it: a rival's value stays hidden (-1) until the
// viewer has played the set, paid to see it, or the match ended.
struct SetView {
  std::int64_t game_id = 0;
  SetRow set;
  double shown[2] = {0, 0};
  int viewer = 0;
  std::int64_t coin = 0;  // the viewer's balance
  Catalogue games;
};

struct MatchView {
  MatchRow match;
  int viewer = 0;
  Seat seats[2];
  std::int64_t coin = 0;
  std::string rewards;  // the viewer's rewards text, handed over with this look only
  bool turn_second = false;
  std::string remind;
  Points points;
  int current_set = 1;
  std::vector<SetView> sets;
};

struct GameLists {
  std::vector<MatchView> running, finished;
};

// The free-or-paid choice of a set's mini-game.
struct ChoiceOffer {
  std::vector<MiniGame> free, paid;
};

// The step-wise suggestion of a set's mini-game.
struct Suggestions {
  std::vector<MiniGame> games;
  int step = 0;
  bool can_change = false;
  std::int64_t coin = 0;
};

struct Reactions {
  std::string first, second;
};

}  // namespace norvane::server::game
