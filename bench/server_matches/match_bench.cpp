// Pairs of scripted players play complete four-set matches against the server
// over HTTP on loopback, each player on its own keep-alive connection, the way
// the client plays them: details, choose, start, questions, set time. Prints
// matches per second and the latency of the set-time request, for SQLite and
// for a throw-away PostgreSQL cluster.
//
//   server_matches_bench [--seconds N] [--pairs N] [--backend sqlite|postgres|both]
//                        [--players N] [--finished-matches M] [--runs R]
//
// --players and --finished-matches fill the store first (players with scores,
// finished four-set matches between them), so the runs play on grown tables;
// --runs plays that many runs on the one filled store and prints their median.
// On PostgreSQL the write transactions per match are counted from the
// transaction ids the run used (background work included).
#include <httplib.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "server/app/server.hpp"
#include "server/game/time_token.hpp"
#include "server_fixture.hpp"

namespace {

using nlohmann::json;
using Steady = std::chrono::steady_clock;

struct Player {
  std::unique_ptr<httplib::Client> http;
  httplib::Headers auth;
  std::int64_t id = 0;
};

json must(const httplib::Result& r, const char* what) {
  if (!r || r->status != 200) {
    throw std::runtime_error(std::string(what) + ": " +
                             (r ? std::to_string(r->status) + " " + r->body : "no answer"));
  }
  return json::parse(r->body);
}

Player sign_up(int port) {
  Player p;
  p.http = std::make_unique<httplib::Client>("127.0.0.1", port);
  p.http->set_keep_alive(true);
  p.http->set_tcp_nodelay(true);
  auto u = must(p.http->Get("/user_management/create_random_user/?start_coin=1000"), "guest");
  p.auth = {{"Authorization", "Token " + u.at("auth_token").get<std::string>()}};
  p.id = u.at("id").get<std::int64_t>();
  return p;
}

struct Stats {
  std::mutex mu;
  std::vector<float> set_time_ms;
  std::vector<float> games_ms;
  long matches = 0;
};

// One turn as the client plays it; gives the set-time latency in milliseconds.
float play_turn(Player& p, std::int64_t game, double value) {
  const auto g =
      must(p.http->Get("/competition/game-handler/?action=get_game_details&game_id=" + std::to_string(game),
                       p.auth),
           "details");
  const auto& set = g.at("sets").at(static_cast<std::size_t>(g.at("current_set").get<int>() - 1));
  const auto set_id = set.at("id").get<std::int64_t>();
  httplib::Params start{{"game_id", std::to_string(game)}};
  if (set.at("brain_type").get<int>() == 0) {
    auto choose = must(p.http->Get("/competition/choose/?game_id=" + std::to_string(game), p.auth), "choose");
    start.emplace("mini_game_id", std::to_string(choose.at("free_game").at(0).at("id").get<std::int64_t>()));
  }
  must(p.http->Put("/competition/start/", p.auth, start), "start");
  // The questions are only fetched: a player's device reads them, the script does not.
  auto q = p.http->Get("/minigame/get_question/?question_mode=Competition&set_id=" + std::to_string(set_id),
                       p.auth);
  if (!q || q->status != 200 || q->body.size() < 2 || q->body.front() != '[')
    throw std::runtime_error("questions");
  const auto token = norvane::server::game::encode_time_token(
      norvane::server::game::general_number_text(value), std::to_string(set_id));
  const auto t0 = Steady::now();
  must(p.http->Get("/competition/set-handler/?action=set_time&game_id=" + std::to_string(game) + "&token=" +
                       token + "&set_id=" + std::to_string(set_id) + "&special_questions=0&mover_item=0",
                   p.auth),
       "set time");
  return std::chrono::duration<float, std::milli>(Steady::now() - t0).count();
}

// A friendly match: the invited player plays first, then turns alternate as the
// sets' starters give them, eight turns in all.
void play_match(Player& inviter, Player& invited, Stats& stats, unsigned seed) {
  auto g = must(inviter.http->Get("/competition/game-handler/?action=start_game&rival_user_id=" +
                                      std::to_string(invited.id),
                                  inviter.auth),
                "start game");
  const auto game = g.at("game_id").get<std::int64_t>();
  // Turn order of a match: first, second | second, first | first, second | second, first.
  Player* order[8] = {&invited, &inviter, &inviter, &invited, &invited, &inviter, &inviter, &invited};
  float lat[8];
  for (int i = 0; i < 8; ++i)
    lat[i] = play_turn(*order[i], game, 5.0 + static_cast<double>((seed + i * 7) % 13));
  // Both look at the end once (the rewards come with it).
  auto end = must(
      inviter.http->Get("/competition/game-handler/?action=get_game_details&game_id=" + std::to_string(game),
                        inviter.auth),
      "end");
  if (!end.at("is_finished").get<bool>()) throw std::runtime_error("the match did not end");
  must(invited.http->Get("/competition/game-handler/?action=get_game_details&game_id=" + std::to_string(game),
                         invited.auth),
       "end");
  // The games list, as the client shows it after a match.
  const auto t0 = Steady::now();
  must(invited.http->Get("/competition/game-handler/?action=get_user_games&method=2", invited.auth), "games");
  const float games_ms = std::chrono::duration<float, std::milli>(Steady::now() - t0).count();
  std::lock_guard lock(stats.mu);
  stats.set_time_ms.insert(stats.set_time_ms.end(), lat, lat + 8);
  stats.games_ms.push_back(games_ms);
  ++stats.matches;
}

// Players with scores and finished matches between them, written straight
// into the store in batches.
void fill(norvane::server::Store& store, long players, long matches) {
  using norvane::server::Params;
  using norvane::server::Tx;
  const auto now = static_cast<std::int64_t>(std::time(nullptr));
  std::int64_t first_id = 0;
  constexpr long batch = 200;
  for (long from = 0; from < players; from += 20000) {
    store.write([&](Tx& tx) {
      for (long i = from; i < std::min(players, from + 20000); i += batch) {
        std::string sql =
            "INSERT INTO users (username, username_lower, isguest, invitation_code, score, weekly_score, "
            "wins, "
            "losses, created_at) VALUES ";
        Params ps;
        for (long k = i; k < std::min({players, from + 20000, i + batch}); ++k) {
          const std::string name = "fill_" + std::to_string(k);
          sql += k == i ? "(?, ?, 0, ?, ?, ?, 0, 0, 0)" : ", (?, ?, 0, ?, ?, ?, 0, 0, 0)";
          ps.insert(ps.end(),
                    {name, name, name, static_cast<double>(k % 500) * 10, static_cast<double>(k % 50) * 10});
        }
        tx.exec(sql, ps);
      }
      if (first_id == 0) first_id = tx.one("SELECT MIN(id) FROM users WHERE username LIKE 'fill_%'")->i64(0);
    });
  }
  for (long from = 0; from < matches; from += 20000) {
    store.write([&](Tx& tx) {
      std::int64_t next = tx.one("SELECT COALESCE(MAX(id), 0) + 1 FROM matches")->i64(0);
      for (long i = from; i < std::min(matches, from + 20000); i += batch) {
        std::string msql =
            "INSERT INTO matches (id, first_user, second_user, created_at, turn_started_at, finished, "
            "finished_at, first_points, second_points, first_rewards, second_rewards, first_delivered, "
            "second_delivered) VALUES ";
        std::string ssql =
            "INSERT INTO match_sets (match_id, number, mini_game_id, difficulty, seed, first_value, "
            "second_value, first_done, second_done) VALUES ";
        Params mp, sp;
        for (long k = i; k < std::min({matches, from + 20000, i + batch}); ++k, ++next) {
          const std::int64_t a = first_id + (k * 7919) % players, b = first_id + (k * 104729 + 1) % players;
          const std::int64_t at = now - 86400 * 30 + k % (86400 * 29);
          msql += k == i ? "(?, ?, ?, ?, ?, 1, ?, 3, 1, '', '', 1, 1)"
                         : ", (?, ?, ?, ?, ?, 1, ?, 3, 1, '', '', 1, 1)";
          mp.insert(mp.end(), {next, a, b == a ? a + 1 : b, at, at, at + 600});
          for (int n = 1; n <= 4; ++n) {
            ssql += (k == i && n == 1) ? "(?, ?, ?, ?, ?, ?, ?, 1, 1)" : ", (?, ?, ?, ?, ?, ?, ?, 1, 1)";
            sp.insert(sp.end(), {next, std::int64_t{n}, std::int64_t{1 + (k + n) % 16}, std::int64_t{n / 2},
                                 std::int64_t{k * 4 + n}, 8.0 + static_cast<double>((k + n) % 9),
                                 9.0 + static_cast<double>((k * n) % 7)});
          }
        }
        tx.exec(msql, mp);
        tx.exec(ssql, sp);
      }
    });
  }
  if (store.dialect() == norvane::server::Dialect::Postgres) {
    // Keep the id sequences past the rows written with explicit ids.
    store.write([](Tx& tx) { tx.query("SELECT setval('matches_id_seq', (SELECT MAX(id) FROM matches))"); });
    store.write([](Tx& tx) { tx.exec("ANALYZE"); });
  }
}

std::int64_t transaction_id(norvane::server::Store& store) {
  return store.write([](norvane::server::Tx& tx) { return tx.one("SELECT txid_current()")->i64(0); });
}

struct RunFigures {
  double matches_per_s = 0, set_p50 = 0, set_p99 = 0, games_p99 = 0, writes_per_match = 0;
  long matches = 0, failures = 0;
};

RunFigures run_once(norvane::server::GameServer& server, int port, const std::string& backend, int pairs,
                    double seconds);

void run(const std::string& backend, int pairs, double seconds, long fill_players, long fill_matches,
         int runs) {
  norvane::test::TempDir dir;
  norvane::server::ServerOptions opts;
  opts.host = "127.0.0.1";
  opts.port = 0;
  opts.data_dir = dir.path();
  opts.db = backend == "postgres" ? norvane::test::PgCluster::get().new_database() : "";
  opts.threads = 2 * pairs + 16;  // one per keep-alive connection
  opts.db_pool = std::max(8, 2 * pairs);
  // Friendly matches for free, so a pair can play as long as the run lasts.
  opts.economy.apply(json{{"cost_friendly_game", 0}});
  norvane::server::GameServer server(opts);
  const int port = server.start();
  if (fill_players > 0 || fill_matches > 0) {
    const auto t = Steady::now();
    fill(server.app().store, std::max(fill_players, 2L), fill_matches);
    std::printf("%-8s filled %ld players and %ld finished matches in %.0f s\n", backend.c_str(), fill_players,
                fill_matches, std::chrono::duration<double>(Steady::now() - t).count());
  }
  std::vector<RunFigures> all;
  for (int r = 0; r < runs; ++r) all.push_back(run_once(server, port, backend, pairs, seconds));
  server.stop();
  if (runs > 1) {
    auto median = [&](auto field) {
      std::vector<double> v;
      for (const auto& f : all) v.push_back(f.*field);
      std::sort(v.begin(), v.end());
      return v[v.size() / 2];
    };
    std::printf("%-8s median of %d runs: %.1f matches/s, set-time p99 %.2f ms, get_user_games p99 %.2f ms",
                backend.c_str(), runs, median(&RunFigures::matches_per_s), median(&RunFigures::set_p99),
                median(&RunFigures::games_p99));
    if (backend == "postgres")
      std::printf(", %.1f write transactions per match", median(&RunFigures::writes_per_match));
    std::printf("\n");
  }
}

RunFigures run_once(norvane::server::GameServer& server, int port, const std::string& backend, int pairs,
                    double seconds) {
  std::vector<std::pair<Player, Player>> players;
  for (int i = 0; i < pairs; ++i) players.emplace_back(sign_up(port), sign_up(port));

  Stats stats;
  std::atomic<long> failures{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < pairs; ++i) {
    threads.emplace_back([&, i] {
      auto& [a, b] = players[static_cast<std::size_t>(i)];
      while (!go) std::this_thread::yield();
      const auto start = Steady::now();
      unsigned seed = static_cast<unsigned>(i);
      while (std::chrono::duration<double>(Steady::now() - start).count() < seconds) {
        try {
          // The two take turns inviting, so each plays first and second.
          if (seed % 2 == 0)
            play_match(a, b, stats, seed);
          else
            play_match(b, a, stats, seed);
        } catch (const std::exception& e) {
          if (failures++ < 3) std::fprintf(stderr, "failure: %s\n", e.what());
        }
        ++seed;
      }
    });
  }
  const bool pg = backend == "postgres";
  const auto xid0 = pg ? transaction_id(server.app().store) : 0;
  const auto t0 = Steady::now();
  go = true;
  for (auto& t : threads) t.join();
  const double elapsed = std::chrono::duration<double>(Steady::now() - t0).count();
  // The one transaction id the count itself takes is left out.
  const auto writes = pg ? transaction_id(server.app().store) - xid0 - 1 : 0;

  auto at = [](std::vector<float>& v, double q) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0
                     : static_cast<double>(v[std::min(v.size() - 1, static_cast<std::size_t>(q * v.size()))]);
  };
  RunFigures f;
  f.matches = stats.matches;
  f.failures = failures.load();
  f.matches_per_s = static_cast<double>(stats.matches) / elapsed;
  f.set_p50 = at(stats.set_time_ms, 0.5);
  f.set_p99 = at(stats.set_time_ms, 0.99);
  f.games_p99 = at(stats.games_ms, 0.99);
  f.writes_per_match =
      stats.matches > 0 ? static_cast<double>(writes) / static_cast<double>(stats.matches) : 0;
  std::printf(
      "%-8s %3d pairs  %7.1f matches/s  set-time p50 %6.2f ms  p99 %6.2f ms  get_user_games p99 %6.2f ms  "
      "(%ld "
      "matches, %ld failed, %.1f s)",
      backend.c_str(), pairs, f.matches_per_s, f.set_p50, f.set_p99, f.games_p99, f.matches, f.failures,
      elapsed);
  if (pg) std::printf("  %.1f write transactions per match", f.writes_per_match);
  std::printf("\n");
  std::fflush(stdout);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 5;
  int pairs = 16;
  std::string backend = "both";
  long fill_players = 0, fill_matches = 0;
  int runs = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--seconds") seconds = std::atof(argv[i + 1]);
    if (flag == "--pairs") pairs = std::atoi(argv[i + 1]);
    if (flag == "--backend") backend = argv[i + 1];
    if (flag == "--players") fill_players = std::atol(argv[i + 1]);
    if (flag == "--finished-matches") fill_matches = std::atol(argv[i + 1]);
    if (flag == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
  }
  spdlog::set_level(spdlog::level::warn);
  if (backend == "both" || backend == "sqlite")
    run("sqlite", pairs, seconds, fill_players, fill_matches, runs);
  if (backend == "both" || backend == "postgres")
    run("postgres", pairs, seconds, fill_players, fill_matches, runs);
  return 0;
}
