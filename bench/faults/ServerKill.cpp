// The game server killed under load, and its database cut off under load.
//
//   faults_server_kill [--backend sqlite|postgres|both] [--kills N] [--connections N]
//                      [--outage SECONDS] [--throughput SECONDS] [--server PATH]
//
// 64 players on their own keep-alive connections play friendly matches in pairs, open
// matches that bots join, buy, claim the daily prize and video rewards and record practice
// results. Every reply with status 200 that moved coins is written down. The server is
// killed with SIGKILL at a random moment and started again, N times; after each restart the
// database is checked: integrity, every answered coin change present, each player's ledger
// adding up to the balance, no negative balance, no half-applied set, no reward paid twice,
// and the bots' timed work going on.
//
// With --outage S (PostgreSQL only) the database is stopped for S seconds under load instead:
// every request in that time must get an error reply in under 7 s, nothing half-applied, and
// the server must serve again within seconds once the database is back, without a restart.
//
// With --throughput S the same load runs S seconds against one server and then against two
// server processes on one PostgreSQL database, and the figures are printed side by side.
//
// FAULTS_DEBUG=1 in the environment prints the first 30 error replies.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ServerProcess.h"
#include "server/game/time_token.hpp"
#include "server/store/store.hpp"

namespace {

using nlohmann::json;
using Steady = std::chrono::steady_clock;
namespace srv = norvane::server;

constexpr int kReplyLimitSeconds = 7;  // the client gives up on a request after this

struct Options {
  std::string backend = "both";
  int kills = 20;
  int connections = 64;
  int outage = 0;
  int throughput = 0;  // seconds of load on one, then two servers
  std::string server;
};

// What one player's requests achieved, as their replies said.
struct Book {
  std::map<std::string, long> answered;          // coin changes answered 200, by ledger reason
  std::map<std::string, long> unsure;            // sent, no reply: may or may not have happened
  std::map<std::int64_t, double> practice_best;  // best practice time answered 200, by mini-game
  std::set<std::int64_t> finished_matches;       // the last set answered 200: the match is over
};

struct Player {
  std::string token;
  std::int64_t id = 0;
  std::unique_ptr<httplib::Client> http;
  Book book;
};

struct Reply {
  int status = 0;  // 0: no reply
  json body;
  double seconds = 0;
};

// Everything the run saw, for the report.
struct Tally {
  std::atomic<long> requests{0}, ok{0}, no_reply{0}, errors{0}, slow{0}, matches{0};
  std::mutex mu;
  std::vector<float> latency_ms;
  std::map<int, long> statuses;
  std::string sample_5xx;  // one error body the server sent, for the report
};

Reply Send(Player& p, const std::string& method, const std::string& target, const httplib::Params& form,
           Tally& tally) {
  httplib::Headers h{{"Authorization", "Token " + p.token}};
  const auto t0 = Steady::now();
  httplib::Result r = method == "GET"   ? p.http->Get(target, h)
                      : method == "PUT" ? p.http->Put(target, h, form)
                                        : p.http->Post(target, h, form);
  Reply out;
  out.seconds = std::chrono::duration<double>(Steady::now() - t0).count();
  ++tally.requests;
  if (out.seconds > kReplyLimitSeconds) ++tally.slow;
  if (!r) {
    ++tally.no_reply;
    return out;
  }
  out.status = r->status;
  out.body = json::parse(r->body, nullptr, false);
  {
    std::lock_guard lock(tally.mu);
    ++tally.statuses[out.status];
    if (out.status >= 500 && tally.sample_5xx.empty()) tally.sample_5xx = r->body;
  }
  if (out.status == 200) {
    ++tally.ok;
    std::lock_guard lock(tally.mu);
    tally.latency_ms.push_back(static_cast<float>(out.seconds * 1000));
  } else {
    ++tally.errors;
    static std::atomic<int> shown{0};
    if (std::getenv("FAULTS_DEBUG") && shown++ < 30)
      std::fprintf(stderr, "%s %s -> %d %s\n", method.c_str(), target.c_str(), out.status, r->body.c_str());
  }
  return out;
}

// A coin-moving request: books it by its ledger reason.
Reply Paid(Player& p, const std::string& reason, const std::string& method, const std::string& target,
           const httplib::Params& form, Tally& tally) {
  Reply r = Send(p, method, target, form, tally);
  if (r.status == 200) {
    ++p.book.answered[reason];
  } else if (r.status == 0 || r.status >= 500) {
    ++p.book.unsure[reason];
  }
  return r;
}

std::string Num(std::int64_t v) {
  return std::to_string(v);
}

// One friendly match between two players, advanced one turn per call.
struct Match {
  std::int64_t id = 0;
  Player* inviter = nullptr;
  Player* invited = nullptr;
  int step = 0;  // turns played, 0..8
  int misses = 0;
};

// Turn order of a match: first, second | second, first | first, second | second, first. The
// invited player is the first player.
Player& OnTurn(Player& inviter, Player& invited, int step) {
  static const bool invited_plays[8] = {true, false, false, true, true, false, false, true};
  return invited_plays[step] ? invited : inviter;
}

// Gives false when the turn could not be played (the match is then re-read next time).
bool PlayTurn(Player& p, Match& m, double value, Tally& tally) {
  const Reply g =
      Send(p, "GET", "/competition/game-handler/?action=get_game_details&game_id=" + Num(m.id), {}, tally);
  if (g.status != 200 || !g.body.is_object()) return false;
  if (g.body.value("is_finished", false)) {
    m.step = 8;
    return true;
  }
  const int current = g.body.value("current_set", 1);
  const auto& sets = g.body.at("sets");
  if (current < 1 || static_cast<std::size_t>(current) > sets.size()) return false;
  const auto& set = sets.at(static_cast<std::size_t>(current - 1));
  const auto set_id = set.at("id").get<std::int64_t>();
  httplib::Params start{{"game_id", Num(m.id)}};
  if (set.value("brain_type", 0) == 0) {
    const Reply c = Send(p, "GET", "/competition/choose/?game_id=" + Num(m.id), {}, tally);
    if (c.status != 200) return false;
    start.emplace("mini_game_id", Num(c.body.at("free_game").at(0).at("id").get<std::int64_t>()));
  }
  if (Send(p, "PUT", "/competition/start/", start, tally).status != 200) return false;
  if (Send(p, "GET", "/minigame/get_question/?question_mode=Competition&set_id=" + Num(set_id), {}, tally)
          .status != 200)
    return false;
  const auto token = srv::game::encode_time_token(srv::game::general_number_text(value), Num(set_id));
  const Reply t = Send(p, "GET",
                       "/competition/set-handler/?action=set_time&game_id=" + Num(m.id) + "&token=" + token +
                           "&set_id=" + Num(set_id) + "&special_questions=0&mover_item=0",
                       {}, tally);
  if (t.status != 200) return false;
  if (current == 4) {
    // The rewards are booked with the last value of the match.
    const Reply end =
        Send(p, "GET", "/competition/game-handler/?action=get_game_details&game_id=" + Num(m.id), {}, tally);
    if (end.status == 200 && end.body.value("is_finished", false)) {
      p.book.finished_matches.insert(m.id);
      m.step = 8;
      ++tally.matches;
      return true;
    }
  }
  ++m.step;
  return true;
}

// One worker drives two players, each on their own connection.
void Work(Player& a, Player& b, const std::vector<std::pair<std::int64_t, std::string>>& games, unsigned seed,
          const std::atomic<bool>& stop, Tally& tally) {
  std::mt19937 rng(seed);
  Match match;
  bool a_invites = true;
  while (!stop) {
    const int pick = std::uniform_int_distribution<int>(0, 99)(rng);
    Player& me = (rng() & 1) ? a : b;
    if (pick < 50) {
      if (match.id == 0 || match.step >= 8 || match.misses > 4) {
        Player& inviter = a_invites ? a : b;
        Player& invited = a_invites ? b : a;
        const Reply g =
            Paid(inviter, "start_game", "GET",
                 "/competition/game-handler/?action=start_game&rival_user_id=" + Num(invited.id), {}, tally);
        match = Match{};
        match.inviter = &inviter;
        match.invited = &invited;
        if (g.status == 200) match.id = g.body.value("game_id", std::int64_t{0});
        a_invites = !a_invites;
        continue;
      }
      const double value = 5.0 + std::uniform_int_distribution<int>(0, 120)(rng) / 10.0;
      if (PlayTurn(OnTurn(*match.inviter, *match.invited, match.step), match, value, tally)) {
        match.misses = 0;
      } else {
        // After a lost reply the turn may already have moved on: try the other player.
        ++match.misses;
        if (match.step < 8) ++match.step;
        if (match.misses % 2 == 0 && match.step > 0) match.step -= 2;
        match.step = std::clamp(match.step, 0, 7);
      }
    } else if (pick < 62) {
      Paid(me, "product", "GET", "/store/validate_purchase/?produce_id=1", {}, tally);
    } else if (pick < 68) {
      Paid(me, "daily_prize", "GET", "/store/check_daily_prize/", {}, tally);
    } else if (pick < 78) {
      Paid(me, "video_reward", "PUT", "/store/earn_coin_with_video/", {}, tally);
    } else if (pick < 95) {
      const auto& [game, name] = games[std::uniform_int_distribution<std::size_t>(0, games.size() - 1)(rng)];
      const double value = 3.0 + std::uniform_int_distribution<int>(0, 400)(rng) / 10.0;
      if (Send(me, "GET", "/minigame/get_question/?question_mode=Exercise&mini_game=" + name + "&count=5", {},
               tally)
              .status != 200)
        continue;
      const auto token = srv::game::encode_time_token(srv::game::general_number_text(value), Num(game));
      const Reply r = Send(me, "POST", "/minigame/add_exercise_record/",
                           {{"mini_game", Num(game)}, {"token", token}}, tally);
      if (r.status == 200) {
        auto [it, fresh] = me.book.practice_best.emplace(game, value);
        if (!fresh) it->second = std::min(it->second, value);
      }
    } else {
      // A match open to anyone: after a short wait a bot joins it and plays its turns.
      Send(me, "GET", "/competition/game-handler/?action=start_game", {}, tally);
    }
  }
}

struct Findings {
  std::vector<std::string> faults;
  long lost_answered = 0;      // answered coin changes missing from the ledger
  long ledger_mismatches = 0;  // players whose ledger does not add up to their balance
  long negative = 0;
  long half_sets = 0;
  long twice = 0;
  bool integrity = true;
  void Fault(const std::string& what) {
    if (faults.size() < 20) faults.push_back(what);
  }
};

// Reads the database directly (the server may be running: every read is one snapshot).
void Check(srv::Store& db, const std::vector<Player>& players, Findings& f) {
  db.transact(false, [&](srv::Tx& tx) {
    if (tx.dialect() == srv::Dialect::Sqlite) {
      const auto r = tx.query("PRAGMA integrity_check");
      if (r.empty() || r.front().text(0) != "ok") {
        f.integrity = false;
        f.Fault("integrity_check: " + (r.empty() ? std::string("no answer") : r.front().text(0)));
      }
    } else {
      // Every constraint in force and none left unchecked.
      const auto r = tx.one("SELECT count(*) FROM pg_constraint WHERE NOT convalidated");
      if (!r || r->i64(0) != 0) {
        f.integrity = false;
        f.Fault("constraints left unvalidated");
      }
    }
    for (const auto& p : players) {
      const auto u = tx.one("SELECT coin FROM users WHERE id = ?", {p.id});
      if (!u) {
        f.Fault("player " + Num(p.id) + " is gone");
        ++f.lost_answered;
        continue;
      }
      const std::int64_t coin = u->i64(0);
      if (coin < 0) ++f.negative;
      std::int64_t running = 0;
      bool chain = true;
      for (const auto& row :
           tx.query("SELECT delta, balance FROM ledger WHERE user_id = ? ORDER BY id", {p.id})) {
        running += row.i64(0);
        if (row.i64(1) != running || running < 0) chain = false;
      }
      if (!chain || running != coin) {
        ++f.ledger_mismatches;
        f.Fault("player " + Num(p.id) + ": ledger sums to " + Num(running) + ", balance " + Num(coin));
      }
      for (const auto& [reason, n] : p.book.answered) {
        const auto c = tx.one("SELECT count(*) FROM ledger WHERE user_id = ? AND reason = ?", {p.id, reason});
        const long have = c ? static_cast<long>(c->i64(0)) : 0;
        const auto unsure = p.book.unsure.count(reason) ? p.book.unsure.at(reason) : 0;
        if (have < n) {
          f.lost_answered += n - have;
          f.Fault("player " + Num(p.id) + ": " + Num(n) + " answered " + reason + ", ledger has " +
                  Num(have));
        } else if (reason != "start_game" && have > n + unsure) {
          // A friendly match started by the other player of the pair is booked on neither
          // side; every other change comes only from this player's requests.
          f.Fault("player " + Num(p.id) + ": ledger has " + Num(have) + " " + reason + ", at most " +
                  Num(n + unsure) + " sent");
          ++f.twice;
        }
      }
      for (const auto& [game, best] : p.book.practice_best) {
        const auto r =
            tx.one("SELECT best FROM exercise_records WHERE user_id = ? AND mini_game_id = ?", {p.id, game});
        if (!r || r->f64(0) > best + 1e-6) {
          ++f.lost_answered;
          f.Fault("player " + Num(p.id) + ": practice best of " + Num(game) + " lost");
        }
      }
      for (const auto game : p.book.finished_matches) {
        const auto m = tx.one("SELECT finished FROM matches WHERE id = ?", {game});
        if (!m || m->i64(0) != 1) {
          ++f.lost_answered;
          f.Fault("match " + Num(game) + " answered as over is not");
        }
      }
    }
    // Nothing paid twice.
    for (const auto& r :
         tx.query("SELECT user_id, ref, count(*) FROM ledger WHERE reason IN ('match_reward', "
                  "'daily_prize') GROUP BY user_id, reason, ref HAVING count(*) > 1")) {
      ++f.twice;
      f.Fault("paid twice: player " + r.text(0) + " ref " + r.text(1));
    }
    // A finished match has every set played by both, its points from them, and its coin
    // rewards booked; a set is played in order.
    for (const auto& r :
         tx.query("SELECT m.id, m.first_points, m.second_points, m.first_user, m.second_user, "
                  "m.first_coin_reward, "
                  "m.second_coin_reward, (SELECT count(*) FROM match_sets s WHERE s.match_id = m.id AND "
                  "s.first_done = 1 "
                  "AND s.second_done = 1) FROM matches m WHERE m.finished = 1 AND m.finished_by_time = 0")) {
      const auto points = r.i64(1) + r.i64(2);
      if (r.i64(7) != 4 || points < 4 || points > 8) {
        ++f.half_sets;
        f.Fault("match " + r.text(0) + " finished with " + r.text(7) + " sets and " + Num(points) +
                " points");
      }
      for (int side = 0; side < 2; ++side) {
        if (r.i64(5 + static_cast<std::size_t>(side)) <= 0 || r.is_null(3 + static_cast<std::size_t>(side)))
          continue;
        const auto c =
            tx.one("SELECT count(*) FROM ledger WHERE user_id = ? AND reason = 'match_reward' AND ref = ?",
                   {r.i64(3 + static_cast<std::size_t>(side)), r.text(0)});
        const bool bot =
            tx.one("SELECT 1 FROM bot_users WHERE user_id = ?", {r.i64(3 + static_cast<std::size_t>(side))})
                .has_value();
        if (!bot && (!c || c->i64(0) != 1)) {
          ++f.half_sets;
          f.Fault("match " + r.text(0) + ": reward of side " + Num(side) + " not booked once");
        }
      }
    }
    for (const auto& r :
         tx.query("SELECT s.match_id, s.number FROM match_sets s JOIN matches m ON m.id = s.match_id "
                  "WHERE (s.first_done = 1 OR s.second_done = 1) AND s.number > 1 AND EXISTS "
                  "(SELECT 1 FROM match_sets p WHERE p.match_id = s.match_id AND p.number = "
                  "s.number - 1 AND (p.first_done = 0 OR p.second_done = 0))")) {
      ++f.half_sets;
      f.Fault("match " + r.text(0) + ": set " + r.text(1) + " played before the one before it");
    }
  });
}

// Open matches older than the bots' wait that still have no rival: the timed work stalled.
long WaitingTooLong(srv::Store& db, std::int64_t older_than) {
  long n = 0;
  db.transact(false, [&](srv::Tx& tx) {
    const auto r = tx.one(
        "SELECT count(*) FROM matches WHERE finished = 0 AND is_friendly = 0 AND second_user IS NULL AND "
        "created_at < ?",
        {older_than});
    n = r ? static_cast<long>(r->i64(0)) : 0;
  });
  return n;
}

std::int64_t DbNow(srv::Store& db) {
  std::int64_t now = 0;
  db.transact(false, [&](srv::Tx& tx) {
    const auto r = tx.one("SELECT max(created_at) FROM matches");
    if (r && !r->is_null(0)) now = r->i64(0);
  });
  return now;
}

struct Run {
  std::string backend;
  std::string db_url;
  std::string data_dir;
  std::unique_ptr<faults::PgCluster> pg;
};

std::vector<std::string> ServerArgs(const Run& run, const std::string& config) {
  std::vector<std::string> args = {"--data-dir", run.data_dir, "--config", config,      "--log-level",
                                   "warn",       "--threads",  "160",      "--db-pool", "48"};
  if (!run.db_url.empty()) {
    args.push_back("--db");
    args.push_back(run.db_url);
  }
  return args;
}

void MakePlayers(int port, int n, std::vector<Player>& players) {
  players.resize(static_cast<std::size_t>(n));
  httplib::Client c("127.0.0.1", port);
  for (auto& p : players) {
    auto r = c.Get("/user_management/create_random_user/?start_coin=5000");
    if (!r || r->status != 200) throw std::runtime_error("cannot make a guest");
    const auto j = json::parse(r->body);
    p.token = j.at("auth_token").get<std::string>();
    p.id = j.at("id").get<std::int64_t>();
  }
}

// Player i goes to server i mod n, so the two of a pair sit on different servers.
void Connect(std::vector<Player>& players, const std::vector<int>& ports) {
  for (std::size_t i = 0; i < players.size(); ++i) {
    auto& p = players[i];
    p.http = std::make_unique<httplib::Client>("127.0.0.1", ports[i % ports.size()]);
    p.http->set_keep_alive(true);
    p.http->set_tcp_nodelay(true);
    p.http->set_connection_timeout(kReplyLimitSeconds, 0);
    p.http->set_read_timeout(kReplyLimitSeconds, 0);
    p.http->set_write_timeout(kReplyLimitSeconds, 0);
  }
}

void Connect(std::vector<Player>& players, int port) {
  Connect(players, std::vector<int>{port});
}

// Load from every worker until `stop`; gives the threads.
std::vector<std::thread> StartLoad(srv::Store& db, std::vector<Player>& players, std::atomic<bool>& stop,
                                   Tally& tally, unsigned seed) {
  static std::vector<std::pair<std::int64_t, std::string>> games;
  if (games.empty()) {
    // Practice on the first few mini-games everyone has unlocked.
    db.transact(false, [&](srv::Tx& tx) {
      for (const auto& r :
           tx.query("SELECT id, name FROM mini_games WHERE unlock_level <= 1 ORDER BY id LIMIT 4"))
        games.emplace_back(r.i64(0), r.text(1));
    });
    if (games.empty()) throw std::runtime_error("no mini-games to practise");
  }
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i + 1 < players.size(); i += 2)
    threads.emplace_back(
        [&, i] { Work(players[i], players[i + 1], games, seed + static_cast<unsigned>(i), stop, tally); });
  return threads;
}

void Print(const Findings& f) {
  for (const auto& s : f.faults) std::printf("  fault: %s\n", s.c_str());
}

bool KillRun(Run& run, const Options& o, const std::string& config, std::mt19937& rng) {
  faults::ServerProcess server(o.server, ServerArgs(run, config));
  const std::string log = run.data_dir + "/server.log";
  if (!server.Start(log)) {
    std::printf("%s: the server did not start\n", run.backend.c_str());
    return false;
  }
  std::vector<Player> players;
  MakePlayers(server.port(), o.connections, players);
  auto db = srv::open_store(run.db_url, run.data_dir, 2);

  Tally tally;
  Findings f;
  long stalled = 0;
  const auto t0 = Steady::now();
  for (int k = 0; k < o.kills; ++k) {
    Connect(players, server.port());
    std::atomic<bool> stop{false};
    auto threads = StartLoad(*db, players, stop, tally, rng());
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::uniform_int_distribution<int>(300, 2500)(rng)));
    server.Kill();
    stop = true;
    for (auto& t : threads) t.join();
    if (!server.Start(log)) {
      f.Fault("kill " + Num(k) + ": the server did not start again");
      break;
    }
    Check(*db, players, f);
  }
  // The bots' timed work goes on after the last restart: open matches get their bot.
  const std::int64_t cutoff = DbNow(*db) - 2;
  for (int i = 0; i < 100 && (stalled = WaitingTooLong(*db, cutoff)) > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  Check(*db, players, f);
  const double elapsed = std::chrono::duration<double>(Steady::now() - t0).count();
  server.Kill();
  std::printf(
      "%s: %d kills, %ld requests (%ld answered 200, %ld without reply), %ld matches played to the end, %.0f "
      "s\n"
      "  lost answered changes %ld, ledger mismatches %ld, negative balances %ld, half-applied sets %ld, "
      "applied twice %ld, integrity %s, open matches still without a bot %ld\n",
      run.backend.c_str(), o.kills, tally.requests.load(), tally.ok.load(), tally.no_reply.load(),
      tally.matches.load(), elapsed, f.lost_answered, f.ledger_mismatches, f.negative, f.half_sets, f.twice,
      f.integrity ? "ok" : "FAILED", stalled);
  Print(f);
  return f.faults.empty() && stalled == 0 && tally.matches > 0;
}

bool OutageRun(Run& run, const Options& o, const std::string& config) {
  faults::ServerProcess server(o.server, ServerArgs(run, config));
  const std::string log = run.data_dir + "/server.log";
  if (!server.Start(log)) return false;
  std::vector<Player> players;
  MakePlayers(server.port(), o.connections, players);
  Connect(players, server.port());
  auto db = srv::open_store(run.db_url, run.data_dir, 2);

  Tally before, during, after;
  std::atomic<bool> stop{false};
  auto threads = StartLoad(*db, players, stop, before, 7);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  stop = true;
  for (auto& t : threads) t.join();

  // The database goes away under load.
  stop = false;
  threads = StartLoad(*db, players, stop, during, 11);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  run.pg->Stop();
  std::this_thread::sleep_for(std::chrono::seconds(o.outage));
  stop = true;
  for (auto& t : threads) t.join();
  run.pg->Start();

  // Back: how long until the same server answers a database request again.
  const auto back = Steady::now();
  double recovered = -1;
  httplib::Client c("127.0.0.1", server.port());
  c.set_read_timeout(kReplyLimitSeconds, 0);
  for (int i = 0; i < 300; ++i) {
    auto r = c.Get("/user_management/get_user_rank/", {{"Authorization", "Token " + players[0].token}});
    if (r && r->status == 200) {
      recovered = std::chrono::duration<double>(Steady::now() - back).count();
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  Connect(players, server.port());
  stop = false;
  threads = StartLoad(*db, players, stop, after, 13);
  std::this_thread::sleep_for(std::chrono::seconds(3));
  stop = true;
  for (auto& t : threads) t.join();
  Findings f;
  // The checker's own connections were cut with the rest.
  db = srv::open_store(run.db_url, run.data_dir, 2);
  Check(*db, players, f);
  server.Kill();

  const bool clear = during.slow == 0;
  std::printf(
      "postgres outage of %d s: before %ld requests (%ld ok); during %ld requests, %ld ok, %ld error "
      "replies, %ld "
      "without reply, %ld slower than %d s; serving again %.2f s after the database returned; after %ld "
      "requests "
      "(%ld ok, %ld failed)\n"
      "  lost answered changes %ld, ledger mismatches %ld, half-applied sets %ld, applied twice %ld\n",
      o.outage, before.requests.load(), before.ok.load(), during.requests.load(), during.ok.load(),
      during.errors.load(), during.no_reply.load(), during.slow.load(), kReplyLimitSeconds, recovered,
      after.requests.load(), after.ok.load(), after.errors.load() + after.no_reply.load(), f.lost_answered,
      f.ledger_mismatches, f.half_sets, f.twice);
  std::printf("  replies during the outage:");
  for (const auto& [status, n] : during.statuses) std::printf(" %d x%ld", status, n);
  std::printf("\n  a 5xx body: %s\n", during.sample_5xx.c_str());
  // Every error reply is the game's own error record with a description the client can show.
  const json sample = json::parse(during.sample_5xx, nullptr, false);
  const bool described = during.sample_5xx.empty() || (sample.is_object() && sample.contains("description") &&
                                                       sample["description"].is_string() &&
                                                       !sample["description"].get<std::string>().empty());
  if (!described) f.Fault("an error reply during the outage is not an error record with a description");
  Print(f);
  // After the outage the server must serve again: server faults and missing replies count, the
  // game's own refusals (a daily prize taken already, too few coins) do not.
  long after_failed = after.no_reply.load();
  for (const auto& [status, n] : after.statuses)
    if (status >= 500) after_failed += n;
  return f.faults.empty() && clear && recovered >= 0 && after.ok > 0 && after_failed * 20 < after.requests;
}

// One and then two server processes on one PostgreSQL database under the same load.
bool ThroughputRun(Run& run, const Options& o, const std::string& config) {
  bool ok = true;
  for (int n = 1; n <= 2; ++n) {
    run.db_url = run.pg->NewDatabase("norvane_servers_" + Num(n));
    std::vector<std::unique_ptr<faults::ServerProcess>> servers;
    std::vector<int> ports;
    for (int i = 0; i < n; ++i) {
      servers.push_back(std::make_unique<faults::ServerProcess>(o.server, ServerArgs(run, config)));
      if (!servers.back()->Start(run.data_dir + "/server" + Num(i) + ".log")) return false;
      ports.push_back(servers.back()->port());
    }
    std::vector<Player> players;
    MakePlayers(ports[0], o.connections, players);
    Connect(players, ports);
    auto db = srv::open_store(run.db_url, run.data_dir, 2);
    Tally tally;
    std::atomic<bool> stop{false};
    const auto t0 = Steady::now();
    auto threads = StartLoad(*db, players, stop, tally, 17);
    std::this_thread::sleep_for(std::chrono::seconds(o.throughput));
    stop = true;
    for (auto& t : threads) t.join();
    const double elapsed = std::chrono::duration<double>(Steady::now() - t0).count();
    Findings f;
    Check(*db, players, f);
    auto& v = tally.latency_ms;
    std::sort(v.begin(), v.end());
    const double p50 = v.empty() ? 0 : v[v.size() / 2];
    const double p99 = v.empty() ? 0 : v[std::min(v.size() - 1, v.size() * 99 / 100)];
    std::printf(
        "%d server%s on one PostgreSQL, %d connections, %.1f s: %.0f requests/s answered 200, p50 %.2f ms, "
        "p99 %.2f ms, %.1f matches/s; %ld other answers, %ld without reply; ledger mismatches %ld, applied "
        "twice %ld\n",
        n, n == 1 ? "" : "s", o.connections, elapsed, static_cast<double>(tally.ok) / elapsed, p50, p99,
        static_cast<double>(tally.matches) / elapsed, tally.errors.load(), tally.no_reply.load(),
        f.ledger_mismatches, f.twice);
    // The errors are the game's own answers: a daily prize already taken, too few coins (202).
    std::printf("  replies by status:");
    for (const auto& [status, count] : tally.statuses) std::printf(" %d x%ld", status, count);
    std::printf("\n");
    Print(f);
    ok = ok && f.faults.empty() && tally.matches > 0;
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
#ifdef NORVANE_SERVER_BINARY
  o.server = NORVANE_SERVER_BINARY;
#endif
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--backend") o.backend = argv[i + 1];
    if (flag == "--kills") o.kills = std::atoi(argv[i + 1]);
    if (flag == "--connections") o.connections = std::max(2, std::atoi(argv[i + 1]) / 2 * 2);
    if (flag == "--outage") o.outage = std::atoi(argv[i + 1]);
    if (flag == "--throughput") o.throughput = std::atoi(argv[i + 1]);
    if (flag == "--server") o.server = argv[i + 1];
  }
  if (o.server.empty()) {
    std::fprintf(stderr, "faults_server_kill: give --server PATH of norvane-server\n");
    return 2;
  }
  std::mt19937 rng(static_cast<unsigned>(Steady::now().time_since_epoch().count()));
  bool ok = true;
  for (const std::string backend : {"sqlite", "postgres"}) {
    if (o.backend != "both" && o.backend != backend) continue;
    if ((o.outage > 0 || o.throughput > 0) && backend != "postgres") continue;
    faults::TempFolder folder;
    Run run;
    run.backend = backend;
    run.data_dir = folder.path() + "/data";
    std::filesystem::create_directories(run.data_dir);
    if (backend == "postgres") {
      // The cluster's owner must reach its folder, so it takes the top one.
      run.pg = std::make_unique<faults::PgCluster>(folder.path());
      run.db_url = run.pg->NewDatabase("norvane_faults");
    }
    // Quick bots and unlimited video rewards keep timed work and coin changes coming.
    const std::string config = folder.path() + "/config.json";
    {
      std::FILE* c = std::fopen(config.c_str(), "w");
      const json cfg = {{"password_hash", "fast"},
                        {"economy", {{"max_active_games", 100000}, {"coin_earning_with_video_time", 0}}},
                        {"matches", {{"bot_wait_seconds", 1}, {"bot_delay_seconds", 1}}},
                        // Every player of the load comes from one address.
                        {"rules", {{"guests_per_address_per_hour", 0}}}};
      std::fputs(cfg.dump().c_str(), c);
      std::fclose(c);
    }
    if (o.throughput > 0) {
      ok = ThroughputRun(run, o, config) && ok;
    } else if (o.outage > 0) {
      ok = OutageRun(run, o, config) && ok;
    } else {
      ok = KillRun(run, o, config, rng) && ok;
    }
  }
  std::printf("%s\n", ok ? "PASS" : "FAIL");
  return ok ? 0 : 1;
}
