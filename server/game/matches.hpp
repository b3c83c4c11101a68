// Matches and their sets: creation and pairing, choosing and starting sets,
// questions, recording values under the time token, helps, reactions, the end
// of a match with its rewards, bots, time-outs and push messages. What the
// requests give back is the match as the player sees it (match_view.hpp).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "server/app/app.hpp"
#include "server/game/match_push.hpp"
#include "server/game/match_settings.hpp"
#include "server/game/match_view.hpp"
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

  GameLists user_games(std::int64_t user);
  MatchView game_details(std::int64_t user, std::int64_t game);
  MatchView start_game(std::int64_t user, bool extra, bool extra_with_video,
                       std::optional<std::int64_t> rival);
  GameLists cancel_friendly(std::int64_t user, std::int64_t game);

  ChoiceOffer choose(std::int64_t user, std::int64_t game);
  Suggestions choose_multistage(std::int64_t user, std::int64_t game);
  Suggestions change_suggestions(std::int64_t user, std::int64_t game, const std::string& method);
  // Opens the player's play of the current set (the starter fixes its mini-game).
  SetView start_set(std::int64_t user, std::int64_t game, std::optional<std::int64_t> mini_game,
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
  // Gives the balance after paying.
  std::int64_t try_again(std::int64_t user, std::int64_t set_id);
  Reactions reaction(std::int64_t user, std::int64_t set_id, const std::string& emoji);
  MatchView see_rival_time(std::int64_t user, std::int64_t game);
  // Gives the coins paid once more.
  std::int64_t double_coin(std::int64_t user, std::int64_t game);

  std::vector<PushMessage> push_poll(std::int64_t user, std::int64_t since);

  // One pass of the background work: bots join and play, turns time out,
  // unanswered invitations lapse. Safe to run on several servers at once.
  void background();

  // Creates the bot accounts that are still missing.
  void ensure_bots();

 private:
  Catalogue catalogue(Tx& tx);

  App& app_;
  const MatchSettings& s_;
  League& league_;
  std::mutex catalogue_mu_;
  Catalogue catalogue_;
};

std::uint64_t fresh_seed();

}  // namespace norvane::server::game
