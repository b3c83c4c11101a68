// Tables of the match side: matches and their sets, push messages, the weekly
// league, challenges, practice records and the store's once-only claims.
#include <string>

#include "server/store/migrations.hpp"

namespace norvane::server {
namespace {

// Registration happens while the program's statics are set up, as a side effect of initialising
// the bool. second_user stays NULL until a rival joins and is read as 0. timed_out_side is 0 for
// nobody, 1 for the first side and 2 for the second. UNIQUE (match_id, number) stops a set from
// being created twice and also serves reading a match's sets in order. The two indexes that begin
// with a user let a player's matches be found from either seat, and push_messages_user serves both
// reading after an id and trimming old messages.
const bool registered_matches = register_migration({100, "matches and sets", R"SQL(
CREATE TABLE matches (
  id $ID,
  first_user BIGINT NOT NULL,
  second_user BIGINT,
  is_friendly BIGINT NOT NULL DEFAULT 0,
  with_bot BIGINT NOT NULL DEFAULT 0,
  paid_kind TEXT NOT NULL DEFAULT '',
  paid_coins BIGINT NOT NULL DEFAULT 0,
  created_at BIGINT NOT NULL,
  turn_started_at BIGINT NOT NULL,
  bot_join_at BIGINT,
  bot_play_at BIGINT,
  finished BIGINT NOT NULL DEFAULT 0,
  finished_by_time BIGINT NOT NULL DEFAULT 0,
  timed_out_side BIGINT NOT NULL DEFAULT 0,
  finished_at BIGINT NOT NULL DEFAULT 0,
  first_points BIGINT NOT NULL DEFAULT 0,
  second_points BIGINT NOT NULL DEFAULT 0,
  first_rewards TEXT NOT NULL DEFAULT '',
  second_rewards TEXT NOT NULL DEFAULT '',
  first_delivered BIGINT NOT NULL DEFAULT 0,
  second_delivered BIGINT NOT NULL DEFAULT 0,
  first_coin_reward BIGINT NOT NULL DEFAULT 0,
  second_coin_reward BIGINT NOT NULL DEFAULT 0,
  first_double BIGINT NOT NULL DEFAULT 0,
  second_double BIGINT NOT NULL DEFAULT 0,
  version BIGINT NOT NULL DEFAULT 0
);
CREATE INDEX matches_waiting ON matches (finished, is_friendly, second_user, created_at);
CREATE INDEX matches_first ON matches (first_user, finished);
CREATE INDEX matches_second ON matches (second_user, finished);
CREATE INDEX matches_bot_join ON matches (bot_join_at);
CREATE INDEX matches_bot_play ON matches (bot_play_at);
CREATE INDEX matches_turn ON matches (finished, turn_started_at);
CREATE TABLE match_sets (
  id $ID,
  match_id BIGINT NOT NULL,
  number BIGINT NOT NULL,
  mini_game_id BIGINT NOT NULL DEFAULT 0,
  difficulty BIGINT NOT NULL DEFAULT 0,
  scoring BIGINT NOT NULL DEFAULT 0,
  seed BIGINT NOT NULL DEFAULT 0,
  offer TEXT NOT NULL DEFAULT '',
  offer_step BIGINT NOT NULL DEFAULT 0,
  first_value DOUBLE PRECISION NOT NULL DEFAULT 0,
  second_value DOUBLE PRECISION NOT NULL DEFAULT 0,
  first_done BIGINT NOT NULL DEFAULT 0,
  second_done BIGINT NOT NULL DEFAULT 0,
  first_retry BIGINT NOT NULL DEFAULT 0,
  second_retry BIGINT NOT NULL DEFAULT 0,
  first_see BIGINT NOT NULL DEFAULT 0,
  second_see BIGINT NOT NULL DEFAULT 0,
  first_reaction TEXT NOT NULL DEFAULT '',
  second_reaction TEXT NOT NULL DEFAULT '',
  UNIQUE (match_id, number)
);
CREATE TABLE bot_users (user_id BIGINT PRIMARY KEY);
CREATE TABLE push_messages (
  id $ID,
  user_id BIGINT NOT NULL,
  kind TEXT NOT NULL,
  game_id BIGINT NOT NULL DEFAULT 0,
  body TEXT NOT NULL DEFAULT '',
  created_at BIGINT NOT NULL
);
CREATE INDEX push_messages_user ON push_messages (user_id, id)
)SQL",
                                                    nullptr});

// The primary keys carry the once-only rules: one score per player and week, one row per settled
// week, one entry per player and challenge, and one prize per player and day, so a second plain
// insert fails even when two requests race. video_rewards keeps a single row per player with the
// last payment, not a history. challenges_start allows one challenge of a type at a given start.
// has_best tells a best of 0 from no result yet, which the number alone could not.
const bool registered_league = register_migration({101, "league, challenges and store claims", R"SQL(
CREATE TABLE league_scores (
  week_start BIGINT NOT NULL,
  user_id BIGINT NOT NULL,
  score DOUBLE PRECISION NOT NULL DEFAULT 0,
  reached_at BIGINT NOT NULL,
  PRIMARY KEY (week_start, user_id)
);
CREATE INDEX league_scores_rank ON league_scores (week_start, score);
CREATE TABLE league_weeks (
  week_start BIGINT PRIMARY KEY,
  settled_at BIGINT NOT NULL,
  winners TEXT NOT NULL DEFAULT '[]'
);
CREATE TABLE challenges (
  id $ID,
  game BIGINT NOT NULL,
  type BIGINT NOT NULL DEFAULT 1,
  name TEXT NOT NULL DEFAULT '',
  start_at BIGINT NOT NULL,
  end_at BIGINT NOT NULL,
  coin_required BIGINT NOT NULL DEFAULT 0,
  scoring BIGINT NOT NULL DEFAULT 0,
  rewards TEXT NOT NULL DEFAULT '[]',
  help TEXT NOT NULL DEFAULT '',
  score_text TEXT NOT NULL DEFAULT '',
  main_icon TEXT NOT NULL DEFAULT '',
  back_icon TEXT NOT NULL DEFAULT '',
  front_color TEXT NOT NULL DEFAULT 'FFFFFF',
  back_color1 TEXT NOT NULL DEFAULT '6A3FB5',
  back_color2 TEXT NOT NULL DEFAULT '3B1F7A',
  settled BIGINT NOT NULL DEFAULT 0
);
CREATE INDEX challenges_window ON challenges (end_at);
CREATE UNIQUE INDEX challenges_start ON challenges (start_at, type);
CREATE TABLE challenge_entries (
  challenge_id BIGINT NOT NULL,
  user_id BIGINT NOT NULL,
  tries BIGINT NOT NULL DEFAULT 0,
  open_tries BIGINT NOT NULL DEFAULT 0,
  best DOUBLE PRECISION NOT NULL DEFAULT 0,
  has_best BIGINT NOT NULL DEFAULT 0,
  reached_at BIGINT NOT NULL DEFAULT 0,
  PRIMARY KEY (challenge_id, user_id)
);
CREATE TABLE exercise_records (
  user_id BIGINT NOT NULL,
  mini_game_id BIGINT NOT NULL,
  best DOUBLE PRECISION NOT NULL,
  reached_at BIGINT NOT NULL,
  PRIMARY KEY (user_id, mini_game_id)
);
CREATE INDEX exercise_records_rank ON exercise_records (mini_game_id, best);
CREATE TABLE daily_prizes (
  user_id BIGINT NOT NULL,
  day BIGINT NOT NULL,
  PRIMARY KEY (user_id, day)
);
CREATE TABLE video_rewards (
  user_id BIGINT PRIMARY KEY,
  last_paid BIGINT NOT NULL
)
)SQL",
                                                   nullptr});

// When the server handed out each play's questions and how many: a record is
// judged against the newest serving of its play and spends it. Refused
// records are kept with their reason. A challenge plays its own number of
// questions at its own difficulty (0 questions: the mini-game's own number).
const bool registered_servings = register_migration({102, "served questions and refused records", R"SQL(
CREATE TABLE servings (
  id $ID,
  user_id BIGINT NOT NULL,
  kind BIGINT NOT NULL,
  ref BIGINT NOT NULL,
  mini_game_id BIGINT NOT NULL,
  questions BIGINT NOT NULL,
  served_at BIGINT NOT NULL
);
CREATE INDEX servings_play ON servings (user_id, kind, ref, id);
CREATE INDEX servings_age ON servings (served_at);
CREATE TABLE refused_records (
  id $ID,
  user_id BIGINT NOT NULL,
  kind BIGINT NOT NULL,
  ref BIGINT NOT NULL,
  value DOUBLE PRECISION NOT NULL,
  reason TEXT NOT NULL,
  at BIGINT NOT NULL
);
CREATE INDEX refused_records_user ON refused_records (user_id, at);
ALTER TABLE challenges ADD COLUMN questions BIGINT NOT NULL DEFAULT 0;
ALTER TABLE challenges ADD COLUMN difficulty BIGINT NOT NULL DEFAULT 1
)SQL",
                                                     nullptr});

// A league week's scores are counted as a board of its own, under the week's
// start (see the players-per-score counts of the accounts side).
void add_league_rank_triggers(Tx& tx) {
  // Both branches need score_moves to exist already, and the PostgreSQL one also needs the
  // function it names. SQLite has no stored functions and takes one event per trigger, so it gets
  // three triggers with their SQL written out.
  if (tx.dialect() == Dialect::Sqlite) {
    // A score of 0 leaves no move, so players without points are not counted on the board.
    tx.exec(
        "CREATE TRIGGER league_score_in AFTER INSERT ON league_scores BEGIN INSERT INTO score_moves (board, "
        "score, delta) SELECT NEW.week_start, NEW.score, 1 WHERE NEW.score <> 0; END");
    // Takes back what the insert added, with the same exception for 0, or counts would drift below
    // the real number of players.
    tx.exec(
        "CREATE TRIGGER league_score_out AFTER DELETE ON league_scores BEGIN INSERT INTO score_moves (board, "
        "score, delta) SELECT OLD.week_start, OLD.score, -1 WHERE OLD.score <> 0; END");
    // A change from 10 to 14 writes -1 at 10 and +1 at 14, while 0 to 5 writes only the +1. An
    // update that sets the same score again writes nothing. The trigger listens to `score` alone,
    // so a row is expected to stay in its week.
    tx.exec(
        "CREATE TRIGGER league_score_move AFTER UPDATE OF score ON league_scores WHEN OLD.score <> NEW.score "
        "BEGIN INSERT INTO score_moves (board, score, delta) SELECT OLD.week_start, OLD.score, -1 WHERE "
        "OLD.score <> 0; INSERT INTO score_moves (board, score, delta) SELECT NEW.week_start, NEW.score, 1 "
        "WHERE NEW.score <> 0; END");
  } else {
    // One row trigger covers all three events here.
    tx.exec(
        "CREATE TRIGGER league_score_moves AFTER INSERT OR DELETE OR UPDATE OF score ON league_scores FOR "
        "EACH "
        "ROW EXECUTE FUNCTION norvane_score_moves()");
  }
  // Rows from before the triggers never fired one, so they are counted here once: three players at
  // 10 in a week become one row with n = 3. Leaving out 0 matches the triggers; otherwise a
  // player's first points would leave a stale count at 0.
  tx.exec(
      "INSERT INTO score_counts (board, score, n) SELECT week_start, score, COUNT(*) FROM league_scores "
      "WHERE "
      "score <> 0 GROUP BY week_start, score");
}

// The index lists a week's scores from the highest down, equal scores by the earlier reached_at
// and then by user_id, so standings in that order need no sort. The triggers come from a function
// because their SQL depends on the dialect, which one fixed text cannot express.
const bool registered_league_ranks = register_migration(
    {103, "players per league score",
     "CREATE INDEX league_scores_order ON league_scores (week_start, score DESC, reached_at, user_id)",
     &add_league_rank_triggers});

// A player's latest finished matches, newest first, without sorting them all.
const bool registered_history = register_migration(
    {104, "finished matches by time",
     "CREATE INDEX matches_first_done ON matches (first_user, finished, finished_at, id); CREATE INDEX "
     "matches_second_done ON matches (second_user, finished, finished_at, id)",
     nullptr});

}  // namespace
}  // namespace norvane::server
