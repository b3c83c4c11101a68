// Account figures of the game server on loopback, with the real password hashing:
// guest creation alone, log-ins alone, and both at once (half the connections
// each), plus the server's peak resident memory. The server runs in a child
// process so the memory figure is its own.
//
//   server_accounts_bench [--seconds N] [--connections N] [--db postgresql://...]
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
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/LoadClient.h"
#include "server/app/server.hpp"

namespace {

using bench_load::Conn;
using bench_load::Figures;
using Clock = std::chrono::steady_clock;

// Each connection sends its own request back to back until one shared deadline; the
// connections are grouped, and each group's replies are counted apart.
std::vector<Figures> load(int port, const std::vector<std::string>& requests, const std::vector<int>& group,
                          int groups, double seconds) {
  // Each request string gets its own connection and thread; `group` needs an entry for each of
  // them.
  const auto n = requests.size();
  std::vector<std::unique_ptr<Conn>> conns;
  for (std::size_t c = 0; c < n; ++c) conns.push_back(std::make_unique<Conn>(port));
  std::vector<std::vector<float>> lat(n);
  // Each thread writes only its own slot here and in `lat`, so neither needs a lock; both are read
  // after the joins.
  std::vector<long> failed(n, 0);
  std::atomic<bool> go{false};
  Clock::time_point deadline;
  std::vector<std::thread> threads;
  for (std::size_t c = 0; c < n; ++c) {
    threads.emplace_back([&, c] {
      while (!go) std::this_thread::yield();
      for (;;) {
        const auto t0 = Clock::now();
        if (t0 >= deadline) break;
        const int status = conns[c]->round_trip(requests[c]);
        const auto t1 = Clock::now();
        // A reply that lands after the deadline is dropped whole, neither a latency nor a failure,
        // so the counts fit the nominal `seconds` even when the joins take longer.
        if (t1 > deadline) break;
        if (status != 200) {
          ++failed[c];
          // Status 0 ends this connection's part after one counted failure; after other failures
          // the next request follows at once.
          if (status == 0) break;
          continue;
        }
        lat[c].push_back(std::chrono::duration<float, std::milli>(t1 - t0).count());
      }
    });
  }
  // The deadline is a plain variable, so it must be set before `go`, whose atomic store makes it
  // visible to the spinning threads.
  deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  go = true;
  for (auto& t : threads) t.join();
  std::vector<Figures> out;
  for (int g = 0; g < groups; ++g) {
    std::vector<float> ms;
    long failures = 0;
    for (std::size_t c = 0; c < n; ++c) {
      if (group[c] != g) continue;
      ms.insert(ms.end(), lat[c].begin(), lat[c].end());
      failures += failed[c];
    }
    out.push_back(bench_load::FiguresOf(ms, failures, seconds));
  }
  return out;
}

std::string guest_request() {
  return "GET /user_management/create_random_user/?start_coin=100 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
         "Connection: keep-alive\r\n\r\n";
}

// The name goes into the form unescaped, so it may hold only characters that need no escaping, and
// the password must equal the one used at sign-up. For bench_player_7 the body is 11 + 14 + 10 +
// 14 = 49 bytes, the figure sent as Content-Length.
std::string login_request(const std::string& name) {
  const std::string body = "identifier=" + name + "&password=bench-password";
  return "POST /user_management/login/ HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\n"
         "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

// `field` includes the colon and must start the line; atol skips the blanks after it and stops at
// the unit, so "VmHWM:  20480 kB" gives 20480. Gives -1 when no line matches or the file cannot be
// opened.
long status_kib(pid_t pid, const char* field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::string(field).size());
  }
  return -1;
}

void print(const char* name, const Figures& f) {
  std::printf("%-36s %8.1f req/s   p50 %7.2f ms   p99 %7.2f ms   (%ld requests, %ld failed)\n", name, f.rps,
              f.p50_ms, f.p99_ms, f.requests, f.failures);
}

// Takes the first number, the one-minute average; stays 0 if the file cannot be opened.
double load_average() {
  std::ifstream in("/proc/loadavg");
  double v = 0;
  in >> v;
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 5;
  int connections = 64;
  std::string db;
  // Arguments are read in pairs: a last flag without a value is ignored, and an unknown flag is
  // skipped with its value.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--seconds") seconds = std::atof(argv[i + 1]);
    if (flag == "--connections") connections = std::atoi(argv[i + 1]);
    if (flag == "--db") db = argv[i + 1];
  }
  const int threads = connections + 16;
  // Built before the fork, so the pid in the name is the parent's and both processes use the same
  // directory.
  const auto data =
      std::filesystem::temp_directory_path() / ("norvane-accounts-bench-" + std::to_string(::getpid()));
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return 1;
  // Forked before the parent starts any load threads, since only the calling thread lives on in
  // the child.
  const pid_t server = ::fork();
  if (server == 0) {
    ::close(pipe_fds[0]);
    norvane::server::ServerOptions opts;
    opts.host = "127.0.0.1";
    opts.port = 0;
    opts.data_dir = data.string();
    opts.db = db;
    opts.threads = threads;
    opts.db_pool = threads;
    // Every guest and log-in of the benchmark comes from one address, 64 at once: the
    // per-address limits (a try in progress counts as failed until its password is
    // checked) would refuse most of them.
    opts.rules.guests_per_address_per_hour = 0;
    opts.rules.login_fail_limit_address = 0;
    spdlog::set_level(spdlog::level::warn);
    norvane::server::GameServer gs(opts);
    int p = gs.start();
    // The port is sent only after start() has returned, so the parent's blocking read also waits
    // for the start.
    if (::write(pipe_fds[1], &p, sizeof p) != static_cast<ssize_t>(sizeof p)) std::_Exit(1);
    for (;;) ::pause();
  }
  ::close(pipe_fds[1]);
  int port = 0;
  // With the parent's write end closed, a child that dies before writing makes this read return 0
  // instead of blocking.
  if (::read(pipe_fds[0], &port, sizeof port) != static_cast<ssize_t>(sizeof port)) return 1;
  ::close(pipe_fds[0]);

  int code = 0;
  try {
    // One registered player per connection, so no log-in waits on another's row.
    httplib::Client c("127.0.0.1", port);
    std::vector<std::string> names;
    for (int i = 0; i < connections; ++i) {
      names.push_back("bench_player_" + std::to_string(i));
      auto r = c.Post("/user_management/",
                      httplib::Params{{"username", names.back()}, {"password", "bench-password"}});
      if (!r || r->status != 200) throw std::runtime_error("cannot sign up the benchmark's players");
    }
    std::printf("%d keep-alive connections on loopback, %.0f s per run, store: %s, load average %.1f\n",
                connections, seconds, db.empty() ? "SQLite (WAL)" : "PostgreSQL", load_average());
    std::vector<std::string> guests(static_cast<std::size_t>(connections), guest_request());
    std::vector<std::string> logins;
    for (const auto& n : names) logins.push_back(login_request(n));
    const std::vector<int> one_group(static_cast<std::size_t>(connections), 0);
    // Warm-up, then the measured runs.
    load(port, logins, one_group, 1, 0.5);
    print("create_random_user (guest)", load(port, guests, one_group, 1, seconds)[0]);
    print("login", load(port, logins, one_group, 1, seconds)[0]);
    std::vector<std::string> mixed;
    std::vector<int> groups;
    for (int i = 0; i < connections; ++i) {
      // Even connections log in (group 0), odd ones create guests (group 1). With 5 connections,
      // 0, 2 and 4 log in, each as its own player, and 1 and 3 create guests.
      mixed.push_back(i % 2 ? guests[0] : logins[static_cast<std::size_t>(i)]);
      groups.push_back(i % 2);
    }
    const auto both = load(port, mixed, groups, 2, seconds);
    print("mixed: login", both[0]);
    print("mixed: create_random_user (guest)", both[1]);
    // Read while the server still runs, as its memory figures go when it is killed; the peak
    // covers sign-ups and warm-up too.
    std::printf("server peak resident memory: %.1f MiB, load average now %.1f\n",
                static_cast<double>(status_kib(server, "VmHWM:")) / 1024.0, load_average());
  } catch (const std::exception& e) {
    // A failure falls through to the clean-up below, because the child pauses for ever and ends
    // only when killed.
    std::fprintf(stderr, "benchmark failed: %s\n", e.what());
    code = 1;
  }
  ::kill(server, SIGKILL);
  ::waitpid(server, nullptr, 0);
  // The directory goes only after the server is killed and reaped, so nothing writes there any
  // more; a failed removal does not change the exit code.
  std::error_code ec;
  std::filesystem::remove_all(data, ec);
  return code;
}
