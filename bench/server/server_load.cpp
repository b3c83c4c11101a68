// Load figures of the game server on loopback: a token request against a bare
// cpp-httplib "hello" handler in the same run, guest creation, and the server's
// resident memory afterwards. Each server runs in its own process so the
// memory figure is the server's alone.
//
//   server_load [--seconds N] [--connections N] [--db postgresql://...] [--players N]
//
// --players N adds N players who all score above the measured one before the runs,
// so its ranks are counted over a full table (the worst case for a rank look-up);
// they all have score in the running league week too, so the weekly board page
// (`ranking_list?weekly`) shows the best, the measured player and those just above.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <spdlog/spdlog.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/LoadClient.h"
#include "server/app/server.hpp"
#include "server/game/calendar_rules.hpp"
#include "server/store/store.hpp"

namespace {

using bench_load::Conn;
using bench_load::Figures;
using Clock = std::chrono::steady_clock;

// Latencies of one or more runs, and the time they took.
struct Samples {
  std::vector<float> ms;
  double seconds = 0;
  long failures = 0;
};

// Every connection sends requests back to back until one shared deadline; only
// replies that arrive before it count, so a thread that starts late on a busy
// machine does not stretch the measured time.
void load(int port, const std::string& request, int connections, double seconds, Samples& out) {
  std::vector<std::unique_ptr<Conn>> conns;
  // Connections open one after another, each proven by one request that is not
  // counted: the listener's accept queue is short, and a burst of connects would
  // measure that instead of the server.
  for (int c = 0; c < connections; ++c) {
    conns.push_back(std::make_unique<Conn>(port));
    if (conns.back()->round_trip(request) != 200)
      throw std::runtime_error("a connection failed its first request");
  }
  std::vector<std::vector<float>> lat(static_cast<std::size_t>(connections));
  std::atomic<long> failures{0};
  std::atomic<bool> go{false};
  Clock::time_point deadline;
  std::vector<std::thread> threads;
  for (int c = 0; c < connections; ++c) {
    threads.emplace_back([&, c] {
      auto& conn = *conns[static_cast<std::size_t>(c)];
      auto& mine = lat[static_cast<std::size_t>(c)];
      mine.reserve(100000);
      while (!go) std::this_thread::yield();
      for (;;) {
        const auto t0 = Clock::now();
        if (t0 >= deadline) break;
        const int status = conn.round_trip(request);
        const auto t1 = Clock::now();
        if (t1 > deadline) break;
        if (status != 200) {
          ++failures;
          if (status == 0) break;
          continue;
        }
        mine.push_back(std::chrono::duration<float, std::milli>(t1 - t0).count());
      }
    });
  }
  deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  go = true;
  for (auto& t : threads) t.join();
  out.seconds += seconds;
  out.failures += failures;
  for (auto& v : lat) out.ms.insert(out.ms.end(), v.begin(), v.end());
}

Figures figures(Samples& s) {
  return bench_load::FiguresOf(s.ms, s.failures, s.seconds);
}

std::string get_request(const std::string& path, const std::string& token = "") {
  std::string r = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\n";
  if (!token.empty()) r += "Authorization: Token " + token + "\r\n";
  return r + "\r\n";
}

// Starts a server in a child process; gives its pid and writes its port to `port`.
template <class Serve>
pid_t spawn(Serve serve, int& port) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    serve(fds[1]);
    std::_Exit(0);
  }
  ::close(fds[1]);
  if (::read(fds[0], &port, sizeof port) != static_cast<ssize_t>(sizeof port))
    throw std::runtime_error("no port");
  ::close(fds[0]);
  return pid;
}

long resident_kib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

void print(const char* name, const Figures& f) {
  std::printf("%-34s %9.0f req/s   p50 %6.2f ms   p99 %6.2f ms   (%ld requests, %ld failed)\n", name, f.rps,
              f.p50_ms, f.p99_ms, f.requests, f.failures);
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 5;
  int connections = 64;
  std::string db;
  long players = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--seconds") seconds = std::atof(argv[i + 1]);
    if (flag == "--connections") connections = std::atoi(argv[i + 1]);
    if (flag == "--db") db = argv[i + 1];
    if (flag == "--players") players = std::atol(argv[i + 1]);
  }
  const int threads = connections + 16;

  int hello_port = 0;
  const pid_t hello = spawn(
      [&](int out) {
        httplib::Server s;
        // The same listener settings as the game server's.
        s.set_tcp_nodelay(true);
        s.set_keep_alive_max_count(100000);
        s.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
        s.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
          res.set_content("hello", "text/plain");
        });
        int p = s.bind_to_any_port("127.0.0.1");
        if (::write(out, &p, sizeof p) != static_cast<ssize_t>(sizeof p)) return;
        s.listen_after_bind();
      },
      hello_port);

  const auto data = std::filesystem::temp_directory_path() / ("norvane-bench-" + std::to_string(::getpid()));
  int game_port = 0;
  const pid_t game = spawn(
      [&](int out) {
        norvane::server::ServerOptions opts;
        opts.host = "127.0.0.1";
        opts.port = 0;
        opts.data_dir = data.string();
        opts.db = db;
        opts.threads = threads;
        opts.db_pool = threads;
        // Every guest of the run comes from one address: the per-address limit would refuse
        // all but the first few and the figure would measure the refusals.
        opts.rules.guests_per_address_per_hour = 0;
        spdlog::set_level(spdlog::level::warn);
        norvane::server::GameServer gs(opts);
        int p = gs.start();
        if (::write(out, &p, sizeof p) != static_cast<ssize_t>(sizeof p)) return;
        for (;;) ::pause();
      },
      game_port);

  int code = 0;
  try {
    httplib::Client c("127.0.0.1", game_port);
    auto guest = c.Get("/user_management/create_random_user/?start_coin=100");
    if (!guest || guest->status != 200) throw std::runtime_error("cannot create the benchmark's player");
    const auto token = nlohmann::json::parse(guest->body).at("auth_token").get<std::string>();

    if (players > 0) {
      // Written straight into the server's database: one transaction, scores all above
      // the measured player's (who has none).
      auto store = norvane::server::open_store(db, data.string(), 1);
      const auto week = norvane::server::game::week_of(std::time(nullptr)).start;
      for (long from = 0; from < players; from += 100000) {
        store->write([&](norvane::server::Tx& tx) {
          for (long i = from; i < std::min(players, from + 100000); ++i) {
            const std::string name = "bench_" + std::to_string(i);
            const double weekly = 1.0 + static_cast<double>(i % 101);
            const auto id = tx.insert_id(
                "INSERT INTO users (username, username_lower, isguest, invitation_code, score, weekly_score, "
                "created_at) VALUES (?, ?, 0, ?, ?, ?, 0) RETURNING id",
                {name, name, name, 1.0 + static_cast<double>(i % 997), weekly});
            tx.exec("INSERT INTO league_scores (week_start, user_id, score, reached_at) VALUES (?, ?, ?, ?)",
                    {week, id, weekly, week + i % 5000});
          }
        });
      }
    }
    std::printf(
        "%d keep-alive connections on loopback, %.0f s per run, store: %s, players in the table: %ld\n",
        connections, seconds, db.empty() ? "SQLite (WAL)" : "PostgreSQL", players + 1);
    // A short warm-up of both, then the measured runs. The two servers take turns
    // in short slices, so a change in the machine's load touches both alike.
    Samples warm;
    load(hello_port, get_request("/hello"), connections, 0.5, warm);
    load(game_port, get_request("/user_management/get_user_rank/", token), connections, 0.5, warm);
    constexpr int slices = 8;
    load(game_port, get_request("/user_management/ranking_list/?weekly", token), connections, 0.5, warm);
    Samples hello_s, rank_s, guest_s, board_s;
    for (int i = 0; i < slices; ++i) {
      load(hello_port, get_request("/hello"), connections, seconds / slices, hello_s);
      load(game_port, get_request("/user_management/get_user_rank/", token), connections, seconds / slices,
           rank_s);
      load(game_port, get_request("/user_management/ranking_list/?weekly", token), connections,
           seconds / slices, board_s);
    }
    load(game_port, get_request("/user_management/create_random_user/?start_coin=100"), connections, seconds,
         guest_s);
    const auto bare = figures(hello_s);
    const auto rank = figures(rank_s);
    const auto guests = figures(guest_s);
    const auto board = figures(board_s);
    print("bare cpp-httplib hello", bare);
    print("get_user_rank with token", rank);
    print("weekly board page", board);
    print("create_random_user (guest)", guests);
    std::printf("get_user_rank / hello: %.1f %%\n", 100.0 * rank.rps / bare.rps);
    std::printf("weekly board page / hello: %.1f %%\n", 100.0 * board.rps / bare.rps);
    std::printf("server resident memory after the runs: %.1f MiB\n",
                static_cast<double>(resident_kib(game)) / 1024.0);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "benchmark failed: %s\n", e.what());
    code = 1;
  }
  ::kill(hello, SIGKILL);
  ::kill(game, SIGKILL);
  ::waitpid(hello, nullptr, 0);
  ::waitpid(game, nullptr, 0);
  std::error_code ec;
  std::filesystem::remove_all(data, ec);
  return code;
}
