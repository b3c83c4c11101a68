// Pairs of scripted players play complete four-set matches against the server
// over HTTP on loopback, each player on its own keep-alive connection, the way
// the client plays them: details, choose, start, questions, set time. Prints
// matches per second and the latency of the set-time request, for SQLite and
// for a throw-away PostgreSQL cluster.
//
//   server_matches_bench [--seconds N] [--pairs N] [--backend sqlite|postgres|both]
#include <httplib.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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
  std::lock_guard lock(stats.mu);
  stats.set_time_ms.insert(stats.set_time_ms.end(), lat, lat + 8);
  ++stats.matches;
}

void run(const std::string& backend, int pairs, double seconds) {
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
  const auto t0 = Steady::now();
  go = true;
  for (auto& t : threads) t.join();
  const double elapsed = std::chrono::duration<double>(Steady::now() - t0).count();
  server.stop();

  auto& v = stats.set_time_ms;
  std::sort(v.begin(), v.end());
  const auto at = [&](double q) {
    return v.empty() ? 0.0 : v[std::min(v.size() - 1, static_cast<std::size_t>(q * v.size()))];
  };
  std::printf(
      "%-8s %3d pairs  %7.1f matches/s  set-time p50 %6.2f ms  p99 %6.2f ms  (%ld matches, %ld failed, %.1f "
      "s)\n",
      backend.c_str(), pairs, static_cast<double>(stats.matches) / elapsed, at(0.5), at(0.99), stats.matches,
      failures.load(), elapsed);
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 5;
  int pairs = 16;
  std::string backend = "both";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--seconds") seconds = std::atof(argv[i + 1]);
    if (flag == "--pairs") pairs = std::atoi(argv[i + 1]);
    if (flag == "--backend") backend = argv[i + 1];
  }
  spdlog::set_level(spdlog::level::warn);
  if (backend == "both" || backend == "sqlite") run("sqlite", pairs, seconds);
  if (backend == "both" || backend == "postgres") run("postgres", pairs, seconds);
  return 0;
}
