// The rules of a match inside one transaction: creating sets, offering and
// fixing mini-games, recording values, turn changes, the end with its
// rewards, bots playing, and how a match looks to one of its players.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "server/app/app.hpp"
#include "server/game/match_rows.hpp"
#include "server/game/match_settings.hpp"
#include "server/game/match_view.hpp"

namespace norvane::server::game {

class League;

// Seeds of a set's questions are drawn once and kept with the set, so both
// players get the same questions.
std::uint64_t fresh_seed();

struct MatchOps {
  Tx& tx;
  App& app;
  const MatchSettings& s;
  League& league;
  Catalogue catalogue;
  // Off in a read-only look: a reply that would hand over rewards marks
  // `needs_write` instead, and the caller runs it again as a write.
  bool may_deliver = true;
  bool needs_write = false;
  std::unordered_map<std::int64_t, std::optional<Player>> players{};  // read once per operation

  const std::vector<MiniGame>& games() const { return *catalogue; }

  std::int64_t now() const { return app.now(); }
  std::int64_t turn_seconds() const { return app.opts.economy.integer("max_alive_time"); }

  void create_sets(std::int64_t match_id);

  // Saves what a play changed in a set.
  void save_set(const SetRow& st);

  // The scoring of a set follows the server's A/B value: a count of right answers
  // when it says so, else the time.
  Scoring scoring_for(const MiniGame& g) const;

  void fix_mini_game(SetRow& st, std::int64_t mini_game_id);

  // The offered mini-games of a starter's set, drawn once and kept.
  // Drawn from the set's seed, so a look gives the same offer as the start
  // that follows it; kept with the set once it starts or changes.
  std::vector<std::int64_t> offer_of(SetRow& st, const Player& starter, bool keep = true);

  SetView set_view(const MatchRow& m, const SetRow& st, int viewer, std::int64_t viewer_coin);

  // The match as one player sees it. The first look that shows a finished
  // match to a player also hands over that player's rewards, once.
  MatchView view_of(MatchRow& m, std::int64_t viewer_id);

  // The running matches and the latest finished ones of a player.
  GameLists lists(std::int64_t user);

  // A player's record, read once per operation.
  const std::optional<Player>& player(std::int64_t id);

  // Turn changes move the turn clock; a bot on turn plays after its delay.
  void after_turn_change(MatchRow& m, std::optional<Side> before);
  // Opens the play of the player now on turn when they play a set its starter chose.
  void open_second_play(const MatchRow& m);

  void finish(MatchRow& m, std::optional<Side> timed_out);

  // Records a value; completes the set and the match when it was the last one.
  void record(MatchRow& m, SetRow& st, int side, double value);

  // A bot takes every turn that is its own: it chooses the starter's mini-game
  // and records a value drawn for that mini-game and difficulty.
  void bot_plays(MatchRow& m);

  // What people recorded lately on this mini-game and difficulty, when enough did.
  // Only the last few thousand sets are looked at, so a rarely played
  // mini-game never makes a bot read the whole table.
  std::optional<double> human_median(const SetRow& st);

  bool unlimited(std::int64_t user);

  // Running matches towards the limit; invitations the player has not
  // answered yet are not theirs until they play set 1.
  std::int64_t running_count(std::int64_t user);

  // Friendly invitations not answered yet, received (the player is first) or sent.
  std::int64_t open_invitations(std::int64_t user, bool received);

  void delete_match(const MatchRow& m);
};

}  // namespace norvane::server::game
