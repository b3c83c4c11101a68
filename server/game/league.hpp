// The weekly league: score gathered per league week, the weekly and all-time
// boards, the rollover at the end of a week that ranks the players, books
// their prizes as event rewards (handed over once in the next initial data)
// and keeps the winners for the history page.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <vector>

#include "server/app/app.hpp"
#include "server/game/match_settings.hpp"

namespace norvane::server::game {

class League {
 public:
  League(App& app, const MatchSettings& settings) : app_(app), s_(settings) {}

  // Adds to the player's score of the running week (and to the weekly column
  // the player records read). Bots never gather league score.
  void add_score(Tx& tx, std::int64_t user, double score);

  // RankingModel: the best players, the players around the requester, the
  // end of the week and the prize table.
  nlohmann::json ranking(std::int64_t user, bool weekly);
  // EventHistoryModel list: the winners of the last settled weeks, newest first.
  nlohmann::json history();

  // Settles every ended week not settled yet. Of several servers, only the one
  // whose claim row lands settles a week. Gives the number of weeks settled.
  int rollover();
  // The same inside the caller's transaction (the initial data settles before it hands out event rewards).
  int rollover(Tx& tx);

 private:
  // The rows of a board every player sees alike, for one clock second.
  struct SharedRows {
    std::int64_t second = 0, week = 0, moved = 0;
    nlohmann::json best, bottom;
    std::vector<std::int64_t> bottom_ids;
  };
  App& app_;
  const MatchSettings& s_;
  std::mutex cache_mu_;
  std::array<std::shared_ptr<const SharedRows>, 2> cache_;  // all-time, weekly
};

}  // namespace norvane::server::game
