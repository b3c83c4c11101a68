// Two servers on one PostgreSQL database share the background work: each
// bot join, bot turn and time-out is applied by exactly one of them.
#include <thread>

#include "match_driver.hpp"

namespace norvane::test {
namespace {

TEST(TwoServers, ShareTheBackgroundWorkWithoutDoingAnyTwice) {
  TestServer one("postgres", R"({"matches": {"bot_wait_seconds": 30, "bot_delay_seconds": 5}})");
  one.start();
  // The second server: same database and clock, its own listener.
  server::ServerOptions opts;
  opts.host = "127.0.0.1";
  opts.port = 0;
  TempDir dir;
  opts.data_dir = dir.path();
  opts.db = one.db();
  opts.threads = 16;
  opts.db_pool = 8;
  opts.matches = json{{"bot_wait_seconds", 30}, {"bot_delay_seconds", 5}};
  auto clock = std::shared_ptr<server::ManualClock>(&one.clock(), [](server::ManualClock*) {});
  server::GameServer two(opts, nullptr, clock);
  const int port_two = two.start();

  // Six matches of one player wait for a rival (a player's own are never paired
  // with each other); half of them with set 1 played.
  const auto p = new_player(one);
  std::vector<std::int64_t> games;
  for (int i = 0; i < 6; ++i) {
    auto a = one.get("/competition/game-handler/?action=start_game", p.token);
    ASSERT_EQ(a.status, 200) << a.raw;
    games.push_back(a.body.at("game_id").get<std::int64_t>());
    if (i % 2 == 0) {
      ASSERT_EQ(play_turn(one, p, games.back(), 9.0).status, 200);
    }
  }

  // Both servers poll at once after each step of the clock.
  auto poll_both = [&] {
    std::vector<std::thread> threads;
    for (int s = 0; s < 2; ++s) {
      for (int k = 0; k < 4; ++k) {
        threads.emplace_back([&, s] {
          httplib::Client c("127.0.0.1", s == 0 ? one.port() : port_two);
          c.Get("/api/push/poll/?since=0", httplib::Headers{{"Authorization", "Token " + p.token}});
        });
      }
    }
    for (auto& t : threads) t.join();
  };
  for (int step = 0; step < 4; ++step) {
    one.clock().advance(step == 0 ? 31 : 6);
    poll_both();
  }
  one.clock().advance(86401);  // every human turn runs out
  poll_both();

  one.store().read([&](server::Tx& tx) {
    for (std::size_t i = 0; i < games.size(); ++i) {
      const auto id = games[i];
      // One bot joined each match, once.
      EXPECT_EQ(
          tx.one("SELECT COUNT(*) FROM push_messages WHERE game_id = ? AND kind = 'rival'", {id})->i64(0), 1);
      auto m = tx.one("SELECT with_bot, finished, finished_by_time FROM matches WHERE id = ?", {id});
      EXPECT_EQ(m->i64(0), 1);
      EXPECT_EQ(m->i64(1), 1);
      EXPECT_EQ(m->i64(2), 1);
      // The bot played its turns once: set 1 second (when set 1 was played), then set 2 first.
      const auto bot_sets =
          tx.one("SELECT COUNT(*) FROM match_sets WHERE match_id = ? AND second_done = 1", {id})->i64(0);
      EXPECT_EQ(bot_sets, i % 2 == 0 ? 2 : 0) << "match " << i;
      EXPECT_EQ(
          tx.one("SELECT COUNT(*) FROM push_messages WHERE game_id = ? AND kind = 'finished'", {id})->i64(0),
          1);
      EXPECT_LE(tx.one("SELECT COUNT(*) FROM ledger WHERE reason = 'match_reward' AND ref = ?",
                       {std::to_string(id)})
                    ->i64(0),
                1);
    }
  });
  two.stop();
}

}  // namespace
}  // namespace norvane::test
