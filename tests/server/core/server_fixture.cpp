/*
 * Gives each test a real server with storage of its own and a blocking HTTP client to call it. A
 * TestServer takes a temporary folder and, for PostgreSQL, a new database on a cluster shared by
 * the whole process. start() must come before any request: it writes the configuration file,
 * builds the server on the shared manual clock and recording sender, and connects the client to
 * the port the server reports. The request helpers all pass through send(), and the player helpers
 * build on those.
 */
#include "server_fixture.hpp"

#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace norvane::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
  // mkdtemp writes the final name over the X characters, so it needs a writable string.
  std::string tmpl = (fs::temp_directory_path() / "norvane-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary folder");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error code overload keeps a failed clean-up from throwing out of the destructor.
  fs::remove_all(path_, ec);
}

int free_port() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick an unused one, which getsockname then reads back.
  a.sin_port = 0;
  socklen_t len = sizeof a;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    ::close(s);
    throw std::runtime_error("no free port");
  }
  ::close(s);
  return ntohs(a.sin_port);
}

namespace {

const char* pg_bin = "/usr/lib/postgresql/15/bin";

void run(const std::string& cmd) {
  if (std::system(cmd.c_str()) != 0) throw std::runtime_error("command failed: " + cmd);
}

// PostgreSQL refuses to run as root: as root, the cluster belongs to the postgres user.
std::string as_owner(const std::string& cmd) {
  if (::geteuid() != 0) return cmd;
  return "runuser -u postgres -- " + cmd;
}

}  // namespace

PgCluster& PgCluster::get() {
  static PgCluster cluster;
  return cluster;
}

PgCluster::PgCluster() : dir_(std::make_unique<TempDir>()) {
  const std::string data = dir_->path() + "/data";
  if (::geteuid() == 0) {
    // The folder was made by root for root alone, so it must change hands before initdb runs as
    // the postgres user.
    if (!getpwnam("postgres")) throw std::runtime_error("no postgres user to own the test cluster");
    run("chown postgres " + dir_->path());
  }
  // Trust authentication lets new_database() connect as norvane without a password, and skipping
  // the sync saves time on data that is thrown away.
  run(as_owner(std::string(pg_bin) + "/initdb -D " + data + " -U norvane -A trust --no-sync -E UTF8 >" +
               dir_->path() + "/initdb.log 2>&1"));
  // Many test processes start their clusters at once: a free port can be taken by another before
  // this one binds it, so a failed start tries again on a new port.
  std::string start;
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = free_port();
    // With -w, pg_ctl returns success only once the cluster is ready, so the constructor can
    // return at once. The Unix socket goes into the temporary folder too.
    start = as_owner(std::string(pg_bin) + "/pg_ctl -D " + data + " -l " + dir_->path() +
                     "/pg.log -w -o \"-p " + std::to_string(port_) + " -k " + dir_->path() +
                     " -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=200\" start >/dev/null");
    if (std::system(start.c_str()) == 0) return;
  }
  // The log is copied into the exception because the folder holding it is removed when this
  // constructor throws.
  std::ifstream log(dir_->path() + "/pg.log");
  std::stringstream text;
  text << log.rdbuf();
  throw std::runtime_error("command failed: " + start + "\n" + text.str());
}

PgCluster::~PgCluster() {
  // An immediate stop skips the orderly shutdown, since the data is discarded. Waiting for it
  // matters: dir_ deletes the folder right after this body.
  std::system(as_owner(std::string(pg_bin) + "/pg_ctl -D " + dir_->path() +
                       "/data -m immediate -w stop >/dev/null 2>&1")
                  .c_str());
}

std::string PgCluster::new_database() {
  std::lock_guard lock(mu_);
  const std::string base = "postgresql://norvane@127.0.0.1:" + std::to_string(port_) + "/";
  // The new database cannot be the one connected to while creating it, so the connection goes to
  // the standing postgres database.
  PGconn* c = PQconnectdb((base + "postgres").c_str());
  if (PQstatus(c) != CONNECTION_OK) {
    std::string msg = PQerrorMessage(c);
    PQfinish(c);
    throw std::runtime_error("test cluster unreachable: " + msg);
  }
  // Process 4321 names its first database t4321_1; the counter is raised under the lock, so no two
  // calls share a name.
  const std::string name = "t" + std::to_string(::getpid()) + "_" + std::to_string(++next_db_);
  PGresult* r = PQexec(c, ("CREATE DATABASE " + name).c_str());
  // The status is read before the result is freed, and both handles are released before a failure
  // throws.
  const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
  PQclear(r);
  PQfinish(c);
  if (!ok) throw std::runtime_error("cannot create test database");
  return base + name;
}

TestServer::TestServer(const std::string& backend, const std::string& config_json)
    : data_(std::make_unique<TempDir>()),
      config_json_(config_json),
      clock_(std::make_shared<server::ManualClock>()),
      sender_(std::make_shared<RecordingSender>()) {
  if (backend == "postgres") {
    db_ = PgCluster::get().new_database();
  } else if (backend != "sqlite") {
    throw std::invalid_argument("unknown backend " + backend);
  }
}

TestServer::~TestServer() {
  stop();
}

// After stop() this can run again: the new server gets the same folder, database, clock and
// sender, but its port may differ.
void TestServer::start() {
  server::ServerOptions opts;
  opts.host = "127.0.0.1";
  opts.port = 0;
  opts.data_dir = data_->path();
  opts.db = db_;
  opts.threads = 16;
  opts.db_pool = 8;
  const std::string cfg = data_->path() + "/config.json";
  {
    auto j = json::parse(config_json_);
    // Argon2id at its smallest settings keeps the suite quick; the server itself never uses them.
    if (!j.contains("password_hash")) j["password_hash"] = "fast";
    // Every test's guests come from 127.0.0.1; the tests of the limit set it themselves.
    if (!j.contains("rules") || !j["rules"].contains("guests_per_address_per_hour"))
      j["rules"]["guests_per_address_per_hour"] = 0;
    // The unnamed stream closes at the end of the statement, so the file is complete before it is
    // loaded.
    std::ofstream(cfg) << j.dump();
  }
  server::load_config_file(opts, cfg);
  server_ = std::make_unique<server::GameServer>(std::move(opts), nullptr, clock_, sender_);
  port_ = server_->start();
  client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
  client_->set_keep_alive(true);
  client_->set_read_timeout(30, 0);
}

void TestServer::stop() {
  // The client goes first, so its kept-alive connection is closed before the server shuts down.
  client_.reset();
  server_.reset();
}

Answer TestServer::send(const std::string& method, const std::string& target, const httplib::Params* form,
                        const std::string& token) {
  httplib::Headers headers;
  if (!token.empty()) headers.emplace("Authorization", "Token " + token);
  // Only the GET branch ignores form; the other two dereference it, so they need a non-null
  // pointer.
  auto res = method == "GET"    ? client_->Get(target, headers)
             : method == "POST" ? client_->Post(target, headers, *form)
                                : client_->Put(target, headers, *form);
  if (!res) throw std::runtime_error("no answer to " + method + " " + target);
  Answer a;
  a.status = res->status;
  a.raw = res->body;
  // With exceptions off, a reply that is not JSON gives a discarded value instead of throwing, and
  // raw still holds its text.
  a.body = json::parse(res->body, nullptr, false);
  return a;
}

Answer TestServer::get(const std::string& target, const std::string& token) {
  return send("GET", target, nullptr, token);
}
Answer TestServer::post(const std::string& path, const httplib::Params& form, const std::string& token) {
  return send("POST", path, &form, token);
}
Answer TestServer::put(const std::string& path, const httplib::Params& form, const std::string& token) {
  return send("PUT", path, &form, token);
}

std::string TestServer::guest(int start_coin) {
  auto a = get("/user_management/create_random_user/?start_coin=" + std::to_string(start_coin));
  if (a.status != 200) throw std::runtime_error("guest creation failed: " + a.raw);
  return a.body.at("auth_token").get<std::string>();
}

std::string TestServer::registered(const std::string& username, const std::string& password) {
  auto a = post("/user_management/", {{"username", username}, {"password", password}, {"pushe_id", ""}});
  if (a.status != 200) throw std::runtime_error("sign-up failed: " + a.raw);
  // Signing up is followed by a login, whose reply carries the token.
  auto t = post("/auth/token/login/", {{"username", username}, {"password", password}, {"pushe_id", ""}});
  if (t.status != 200) throw std::runtime_error("token after sign-up failed: " + t.raw);
  return t.body.at("auth_token").get<std::string>();
}

std::int64_t TestServer::user_id(const std::string& token) {
  return get("/user_management/get_user_rank/", token).body.at("id").get<std::int64_t>();
}

std::int64_t TestServer::coins(const std::string& token) {
  return get("/user_management/get_user_rank/", token).body.at("coin").get<std::int64_t>();
}

}  // namespace norvane::test
