// Judging a recorded play against what the server handed out. The time token
// carries no secret, so the values themselves are checked: a play can be no
// faster than the quickest possible answers, no slower than the time since
// its questions were served (plus its penalties and a slack), and no count can
// exceed the questions served.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/game/match_rules.hpp"

namespace norvane::server::game {

// What the server handed out: one fetch of a play's questions.
enum class PlayKind : int { Set = 0, Restart = 1, Practice = 2, Challenge = 3 };

// The quickest a person could answer one question of a mini-game, in seconds.
// Set well below the fastest human play: a tap game answered blind takes more.
double min_seconds_per_answer(std::string_view mini_game);

struct PlayLimits {
  double slack_seconds = 30;   // network, clock steps and the seconds the server counts in
  int wrong_per_question = 4;  // penalties allowed above the wall time, per question served
};

struct PlayToJudge {
  double value = 0;
  Scoring scoring = Scoring::Time;
  std::string mini_game;
  int questions = 0;          // served
  double wrong_delay = 0;     // penalty seconds per wrong answer
  double answering_time = 0;  // the count-down of a count play
  std::int64_t served_at = 0;
  std::int64_t now = 0;
};

enum class Implausible {
  not_served,          // no questions were handed out for this play, or their record came already
  zero_time,           // a time play recorded 0
  too_fast,            // below the quickest answers possible
  too_slow,            // longer than the wall time since serving, its penalties and the slack
  count_above_served,  // more right answers than questions served
  not_whole,           // a count with a fraction
};

std::optional<Implausible> judge_play(const PlayToJudge& play, const PlayLimits& limits = {});

// A short English reason for the log.
const char* reason_text(Implausible why);

}  // namespace norvane::server::game
