// Matches and their sets: creation and pairing, choosing and starting sets,
// questions, recording values under the time token, helps, reactions, the end
// of a match with its rewards, bots, time-outs and push messages.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "server/app/app.hpp"
#include "server/game/match_settings.hpp"
#include "server/game/play_checks.hpp"
#include "server/game/players.hpp"

namespace norvane::server::game {

class League;

// What became of a recorded set value.
struct SetTimeResult {
  std::optional<Implausible> refused;  // set: nothing was recorded, for this reason
  bool can_try_again = false;
};

class Matches {
 public:
  Matches(App& app, const MatchSettings& settings, League& league);

  nlohmann::json user_games(std::int64_t user);
  nlohmann::json game_details(std::int64_t user, std::int64_t game);
  nlohmann::json start_game(std::int64_t user, bool extra, bool extra_with_video,
                            std::optional<std::int64_t> rival);
  nlohmann::json cancel_friendly(std::int64_t user, std::int64_t game);

  nlohmann::json choose(std::int64_t user, std::int64_t game);
  nlohmann::json choose_multistage(std::int64_t user, std::int64_t game);
  nlohmann::json change_suggestions(std::int64_t user, std::int64_t game, const std::string& method);
  nlohmann::json start_set(std::int64_t user, std::int64_t game, std::optional<std::int64_t> mini_game,
                           bool multistage);

  // Questions of a first play of a match set.
  nlohmann::json set_questions(std::int64_t user, std::int64_t set_id, const std::string& mini_game);
  // Questions of a restart bought with a try-again.
  nlohmann::json retry_questions(std::int64_t user, const std::string& mini_game);
  // Questions of a practice play: fresh ones every time.
  nlohmann::json practice_questions(std::int64_t user, const std::string& mini_game, int count,
                                    int difficulty);

  SetTimeResult set_time(std::int64_t user, std::int64_t game, std::int64_t set_id, const std::string& token,
                         bool help_freeze, bool help_wrong);
  nlohmann::json try_again(std::int64_t user, std::int64_t set_id);
  nlohmann::json reaction(std::int64_t user, std::int64_t set_id, const std::string& emoji);
  nlohmann::json see_rival_time(std::int64_t user, std::int64_t game);
  nlohmann::json double_coin(std::int64_t user, std::int64_t game);

  nlohmann::json push_poll(std::int64_t user, std::int64_t since);

  // One pass of the background work: bots join and play, turns time out,
  // unanswered invitations lapse. Safe to run on several servers at once.
  void background();

  // Creates the bot accounts that are still missing.
  void ensure_bots();

 private:
  std::shared_ptr<const std::vector<MiniGame>> catalogue(Tx& tx);

  App& app_;
  const MatchSettings& s_;
  League& league_;
  std::mutex catalogue_mu_;
  std::shared_ptr<const std::vector<MiniGame>> catalogue_;
};

// Seeds of a set's questions are drawn once and kept with the set, so both
// players get the same questions.
std::uint64_t fresh_seed();

}  // namespace norvane::server::game
