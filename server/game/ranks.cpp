#include "server/game/ranks.hpp"

#include "server/store/migrations.hpp"

namespace norvane::server::game {

namespace {

// Ranks without counting players: how many players stand at each score of
// each board. A score change appends a move (+1 at the new score, -1 at the
// old) from a trigger, inside the transaction that changes the score, so
// writers never wait on each other for a shared count row; the background
// work folds the moves into the counts, and a rank sums both above a score.
// Score 0 is left out: nobody with a score stands below it.
constexpr const char* kTables = R"SQL(
CREATE TABLE score_counts (
  board BIGINT NOT NULL,
  score DOUBLE PRECISION NOT NULL,
  n BIGINT NOT NULL,
  PRIMARY KEY (board, score)
);
CREATE TABLE score_moves (
  id $ID,
  board BIGINT NOT NULL,
  score DOUBLE PRECISION NOT NULL,
  delta BIGINT NOT NULL
);
CREATE INDEX score_moves_board ON score_moves (board, score);
CREATE VIEW score_ranks AS SELECT board, score, n FROM score_counts UNION ALL SELECT board, score, delta AS n
  FROM score_moves
)SQL";

// The moves of one column of users: its board, the column.
void sqlite_user_triggers(Tx& tx, int board, const char* column) {
  const std::string b = std::to_string(board), c = column;
  tx.exec("CREATE TRIGGER users_" + c +
          "_in AFTER INSERT ON users BEGIN INSERT INTO score_moves (board, score, " + "delta) SELECT " + b +
          ", NEW." + c + ", 1 WHERE NEW." + c + " <> 0; END");
  tx.exec("CREATE TRIGGER users_" + c + "_out AFTER DELETE ON users BEGIN INSERT INTO score_moves (board, " +
          "score, delta) SELECT " + b + ", OLD." + c + ", -1 WHERE OLD." + c + " <> 0; END");
  tx.exec("CREATE TRIGGER users_" + c + "_move AFTER UPDATE OF " + c + " ON users WHEN OLD." + c +
          " <> NEW." + c + " BEGIN INSERT INTO score_moves (board, score, delta) SELECT " + b + ", OLD." + c +
          ", -1 WHERE OLD." + c + " <> 0; INSERT INTO score_moves (board, score, delta) SELECT " + b +
          ", NEW." + c + ", 1 WHERE NEW." + c + " <> 0; END");
}

void add_triggers(Tx& tx) {
  if (tx.dialect() == Dialect::Sqlite) {
    sqlite_user_triggers(tx, 0, "score");
    sqlite_user_triggers(tx, 1, "weekly_score");
  } else {
    // One function for users and, on the match side, the league's week scores.
    tx.exec(R"SQL(
CREATE FUNCTION norvane_score_moves() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF TG_TABLE_NAME = 'users' THEN
    IF TG_OP <> 'INSERT' THEN
      IF OLD.score <> 0 AND (TG_OP = 'DELETE' OR OLD.score <> NEW.score) THEN
        INSERT INTO score_moves (board, score, delta) VALUES (0, OLD.score, -1);
      END IF;
      IF OLD.weekly_score <> 0 AND (TG_OP = 'DELETE' OR OLD.weekly_score <> NEW.weekly_score) THEN
        INSERT INTO score_moves (board, score, delta) VALUES (1, OLD.weekly_score, -1);
      END IF;
    END IF;
    IF TG_OP <> 'DELETE' THEN
      IF NEW.score <> 0 AND (TG_OP = 'INSERT' OR OLD.score <> NEW.score) THEN
        INSERT INTO score_moves (board, score, delta) VALUES (0, NEW.score, 1);
      END IF;
      IF NEW.weekly_score <> 0 AND (TG_OP = 'INSERT' OR OLD.weekly_score <> NEW.weekly_score) THEN
        INSERT INTO score_moves (board, score, delta) VALUES (1, NEW.weekly_score, 1);
      END IF;
    END IF;
  ELSE
    IF TG_OP <> 'INSERT' AND OLD.score <> 0 AND (TG_OP = 'DELETE' OR OLD.score <> NEW.score) THEN
      INSERT INTO score_moves (board, score, delta) VALUES (OLD.week_start, OLD.score, -1);
    END IF;
    IF TG_OP <> 'DELETE' AND NEW.score <> 0 AND (TG_OP = 'INSERT' OR OLD.score <> NEW.score) THEN
      INSERT INTO score_moves (board, score, delta) VALUES (NEW.week_start, NEW.score, 1);
    END IF;
  END IF;
  RETURN NULL;
END $$)SQL");
    tx.exec(
        "CREATE TRIGGER users_score_moves AFTER INSERT OR DELETE OR UPDATE OF score, weekly_score ON users "
        "FOR "
        "EACH ROW EXECUTE FUNCTION norvane_score_moves()");
  }
  // The players there are already.
  tx.exec(
      "INSERT INTO score_counts (board, score, n) SELECT 0, score, COUNT(*) FROM users WHERE score <> 0 "
      "GROUP BY "
      "score");
  tx.exec(
      "INSERT INTO score_counts (board, score, n) SELECT 1, weekly_score, COUNT(*) FROM users WHERE "
      "weekly_score <> 0 GROUP BY weekly_score");
}

[[maybe_unused]] const bool registered =
    register_migration({90, "players per score", kTables, &add_triggers});

}  // namespace

std::int64_t players_above(Tx& tx, std::int64_t board, double score) {
  auto r =
      tx.one("SELECT COALESCE(SUM(n), 0) FROM score_ranks WHERE board = ? AND score > ?", {board, score});
  return r ? r->i64(0) : 0;
}

void fold_score_moves(Tx& tx) {
  if (tx.dialect() == Dialect::Postgres) {
    if (!tx.one("SELECT CASE WHEN pg_try_advisory_xact_lock(7700422) THEN 1 ELSE 0 END")->i64(0)) return;
    // One statement: a move committed meanwhile is either folded or left, never lost.
    tx.exec(
        "WITH moved AS (DELETE FROM score_moves RETURNING board, score, delta) INSERT INTO score_counts "
        "(board, "
        "score, n) SELECT board, score, SUM(delta) FROM moved GROUP BY board, score ORDER BY board, score ON "
        "CONFLICT (board, score) DO UPDATE SET n = score_counts.n + excluded.n");
  } else {
    // The write transaction holds the whole database: nothing moves in between.
    auto top = tx.one("SELECT MAX(id) FROM score_moves");
    if (!top || !top->opt_i64(0)) return;
    const auto last = *top->opt_i64(0);
    tx.exec(
        "INSERT INTO score_counts (board, score, n) SELECT board, score, SUM(delta) FROM score_moves WHERE "
        "id <= "
        "? GROUP BY board, score ORDER BY board, score ON CONFLICT (board, score) DO UPDATE SET n = "
        "score_counts.n + excluded.n",
        {last});
    tx.exec("DELETE FROM score_moves WHERE id <= ?", {last});
  }
  tx.exec("DELETE FROM score_counts WHERE n = 0");
}

}  // namespace norvane::server::game
