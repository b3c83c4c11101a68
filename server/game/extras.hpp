// What a player does outside matches: practice records, the coin store, the
// daily prize, the video reward and the weekly challenge.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "server/app/app.hpp"
#include "server/game/match_settings.hpp"

namespace norvane::server::game {

// A record on a board: the value and its place (place 0: none of one's own yet).
struct Record {
  double time = 0;
  std::int64_t place = 0;
};

class Extras {
 public:
  Extras(App& app, const MatchSettings& settings) : app_(app), s_(settings) {}

  // Keeps the player's best practice value of a mini-game (the smaller time, or
  // the larger count when plays are scored by count) and gives the best records
  // followed by the player's own with its place.
  std::vector<Record> practice_record(std::int64_t user, std::int64_t mini_game, const std::string& token);

  // Buys a coin-priced product: coins and an experience accelerator.
  nlohmann::json buy_product(std::int64_t user, std::int64_t product);
  // Both give the prize paid as a reward text ("coin:30").
  std::string video_reward(std::int64_t user);
  std::string daily_prize(std::int64_t user);

  // The running challenge as this player sees it, or null when none runs.
  nlohmann::json challenge_json(Tx& tx, std::int64_t user);
  nlohmann::json challenge_info(std::int64_t user);
  // Questions of a challenge play: the free tries first, then each for the fee;
  // the challenge's own number of questions at its own difficulty.
  nlohmann::json challenge_questions(std::int64_t user, const std::string& mini_game);
  // The player's best with its place.
  Record challenge_record(std::int64_t user, std::int64_t challenge, const std::string& token);

  // Opens this week's challenge when none runs and settles the ended ones.
  void challenges_background();
  // The same inside the caller's transaction.
  void challenges_background(Tx& tx);

 private:
  bool count_scoring() const;
  nlohmann::json challenge_card(Tx& tx, std::int64_t challenge, std::int64_t user);
  App& app_;
  const MatchSettings& s_;
};

}  // namespace norvane::server::game
