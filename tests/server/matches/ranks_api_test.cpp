// Ranks answered from the players per score must equal a count of the players
// above, whatever order scores move in, folded or not, under parallel writers.
#include <random>
#include <thread>
#include <vector>

#include "match_driver.hpp"
#include "server/game/calendar_rules.hpp"
#include "server/game/ranks.hpp"

namespace norvane::test {
namespace {

// Every check sets the ranks of the HTTP reply against ranks counted afresh in SQL. The tests
// change scores, sometimes call fold(), and expect both pairs to agree whether or not the latest
// changes have been folded.
class Ranks : public BackendTest {
 protected:
  // The ranks a plain count gives.
  std::pair<std::int64_t, std::int64_t> counted(std::int64_t user) {
    // A rank is one plus the number of players with a strictly higher score, so equal scores share
    // a rank and leave a gap after it. Among scores 20, 10, 10 and 5 the ranks are 1, 2, 2 and 4.
    return srv->store().read([&](server::Tx& tx) {
      auto r = tx.one(
          "SELECT (SELECT COUNT(*) FROM users o WHERE o.score > u.score) + 1, (SELECT COUNT(*) FROM users o "
          "WHERE o.weekly_score > u.weekly_score) + 1 FROM users u WHERE u.id = ?",
          {user});
      return std::pair{r->i64(0), r->i64(1)};
    });
  }
  std::pair<std::int64_t, std::int64_t> served(const Player& p) {
    const auto r = srv->get("/user_management/get_user_rank/", p.token);
    EXPECT_EQ(r.status, 200) << r.raw;
    return {r.body.at("rank").get<std::int64_t>(), r.body.at("weekly_rank").get<std::int64_t>()};
  }
  void fold() {
    srv->store().write([](server::Tx& tx) { server::game::fold_score_moves(tx); });
  }
  // Writes the users table directly, without playing a match, so the served ranks have to follow
  // the row change itself.
  void set_scores(std::int64_t user, double score, double weekly) {
    srv->store().write([&](server::Tx& tx) {
      tx.exec("UPDATE users SET score = ?, weekly_score = ? WHERE id = ?", {score, weekly, user});
    });
  }
};
NORVANE_BOTH_BACKENDS(Ranks);

TEST_P(Ranks, RanksFromTheCountsEqualCountingThePlayersAbove) {
  std::vector<Player> players;
  for (int i = 0; i < 6; ++i) players.push_back(new_player(*srv));
  struct Step {
    int player;
    double score, weekly;
    bool fold_after;
  };
  // Up, down, ties, back to nothing; folded in between and not.
  const Step steps[] = {
      {0, 10, 10, false}, {1, 20, 4, false},  {2, 10, 4, true},  {3, 30, 0, false}, {0, 40, 14, false},
      {1, 0, 0, true},    {4, 10, 10, false}, {2, 0, 14, false}, {5, 40, 20, true}, {3, 5, 30, false},
  };
  // All players are compared after every step, not just the one that moved, because one change of
  // score can shift the rank of anybody it passes. In the third step player 2 joins player 0 at
  // 10, and the two must then share a score rank.
  for (const auto& s : steps) {
    set_scores(players[static_cast<std::size_t>(s.player)].id, s.score, s.weekly);
    if (s.fold_after) fold();
    for (const auto& p : players) EXPECT_EQ(served(p), counted(p.id)) << "player " << p.id;
  }
  // A player added and removed straight in the table moves the ranks as well.
  const auto extra = srv->store().write([&](server::Tx& tx) {
    // 99 is above every score and weekly score in the steps, so players[0] drops one place on both
    // lists until the row is deleted. The last step was not folded, so the insert and the delete
    // come on top of an unfolded change.
    return tx.insert_id(
        "INSERT INTO users (username, username_lower, isguest, invitation_code, score, weekly_score, "
        "created_at) "
        "VALUES ('extra', 'extra', 0, 'extra', 99, 99, 0) RETURNING id",
        {});
  });
  EXPECT_EQ(served(players[0]), counted(players[0].id));
  srv->store().write([&](server::Tx& tx) { tx.exec("DELETE FROM users WHERE id = ?", {extra}); });
  EXPECT_EQ(served(players[0]), counted(players[0].id));
  fold();
  EXPECT_EQ(served(players[0]), counted(players[0].id));
  // After the last fold no score may keep a row with a count of zero or less. The 99 that came and
  // went is one that could leave such a row behind.
  const auto leftover = srv->store().read(
      [](server::Tx& tx) { return tx.one("SELECT COUNT(*) FROM score_counts WHERE n <= 0")->i64(0); });
  EXPECT_EQ(leftover, 0);
}

TEST_P(Ranks, ParallelScoreChangesAndFoldsKeepTheCountsExact) {
  std::vector<Player> players;
  for (int i = 0; i < 8; ++i) players.push_back(new_player(*srv));
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      // Each thread has its own generator with a fixed seed, so its draws repeat from run to run
      // and only the interleaving differs.
      std::mt19937 rng(static_cast<unsigned>(t));
      for (int i = 0; i < 25; ++i) {
        const auto& p = players[rng() % players.size()];
        // Steps of 0, 10 or 20, halved for the weekly score, stay exact in a double and make ties
        // frequent. A step of 0 is an update that leaves the score as it was.
        const double delta = static_cast<double>(rng() % 3) * 10;
        srv->store().write([&](server::Tx& tx) {
          tx.exec("UPDATE users SET score = score + ?, weekly_score = weekly_score + ? WHERE id = ?",
                  {delta, delta / 2, p.id});
        });
        // Spreads the folds over the run: thread 0 folds at i = 0, 7, 14 and 21, thread 1 at 1, 8,
        // 15 and 22, while other threads may be writing.
        if (i % 7 == t % 7) fold();
      }
    });
  }
  for (auto& th : threads) th.join();
  for (const auto& p : players) EXPECT_EQ(served(p), counted(p.id)) << "player " << p.id;
  fold();
  for (const auto& p : players) EXPECT_EQ(served(p), counted(p.id)) << "player " << p.id;
}

TEST_P(Ranks, TheWeeklyBoardRanksTiesByWhoReachedTheScoreFirst) {
  std::vector<Player> players;
  for (int i = 0; i < 5; ++i) players.push_back(new_player(*srv));
  // The rows must carry the start of the week the server's clock is in, or the weekly board would
  // not pick them up.
  const auto week = server::game::week_of(srv->clock().now()).start;
  // score, reached after the week's start
  const std::pair<double, std::int64_t> rows[] = {{30, 50}, {30, 10}, {20, 5}, {30, 10}, {10, 1}};
  srv->store().write([&](server::Tx& tx) {
    for (std::size_t i = 0; i < players.size(); ++i)
      tx.exec("INSERT INTO league_scores (week_start, user_id, score, reached_at) VALUES (?, ?, ?, ?)",
              {week, players[i].id, rows[i].first, week + rows[i].second});
  });
  // 30 reached at 10 (the two of them by id), 30 at 50, 20, 10.
  const std::int64_t expected[] = {3, 1, 4, 2, 5};
  // The board is read first without a fold and then after one, and the ranks must be the same both
  // times. Unlike the user ranks above, tied players here get ranks of their own.
  for (bool folded : {false, true}) {
    if (folded) fold();
    const auto board = srv->get("/user_management/ranking_list/?weekly", players[0].token);
    ASSERT_EQ(board.status, 200) << board.raw;
    const auto& best = board.body.at("best");
    ASSERT_EQ(best.size(), players.size());
    for (const auto& row : best) {
      for (std::size_t i = 0; i < players.size(); ++i)
        if (row.at("id") == players[i].id) {
          EXPECT_EQ(row.at("rank"), expected[i]) << i << " folded " << folded;
        }
    }
  }
}

}  // namespace
}  // namespace norvane::test
