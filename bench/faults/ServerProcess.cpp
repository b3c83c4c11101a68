/*
 * Runs the two outside processes of a fault run: a server binary forked and executed directly, and
 * a PostgreSQL cluster driven through shell commands. Both take a loopback port from the same
 * helper, and both starts block until the process answers or is given up on. The server gets a new
 * port at each start, while the cluster keeps the one chosen in its constructor, so a connection
 * string handed out earlier still fits after a stop and a start.
 */
#include "ServerProcess.h"

#include <httplib.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace faults {

namespace fs = std::filesystem;

int FreePort() {
  // Binding with port 0 lets the kernel choose; getsockname then reads the choice back into the
  // same struct. The port is free at that moment but not reserved once the socket closes.
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    ::close(s);
    throw std::runtime_error("no free port");
  }
  ::close(s);
  return ntohs(a.sin_port);
}

bool ServerProcess::Start(const std::string& log_file) {
  // A second call replaces the running process, so one object never holds two children.
  Kill();
  port_ = FreePort();
  std::vector<std::string> argv_text = {binary_, "--host", "127.0.0.1", "--port", std::to_string(port_)};
  argv_text.insert(argv_text.end(), args_.begin(), args_.end());
  pid_ = ::fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    std::vector<char*> argv;
    for (auto& a : argv_text) argv.push_back(a.data());
    // execv finds the end of the arguments by this null pointer. The other entries point into
    // argv_text, which must stay alive until the exec.
    argv.push_back(nullptr);
    const int log = ::open(log_file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (log >= 0) {
      ::dup2(log, 1);
      ::dup2(log, 2);
    }
    ::execv(binary_.c_str(), argv.data());
    ::_exit(127);
  }
  httplib::Client probe("127.0.0.1", port_);
  probe.set_connection_timeout(0, 200000);
  for (int i = 0; i < 300; ++i) {
    if (auto r = probe.Get("/healthz"); r && r->status == 200) return true;
    int status = 0;
    // A child that exits early ends the wait at once. This call has already reaped it, so the pid
    // is dropped and Kill cannot signal a number the system may have reused.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // Here the child still runs and pid_ is kept, so Kill or the destructor ends it.
  return false;
}

void ServerProcess::Kill() {
  // kill() with 0 or -1 would signal a whole group of processes instead of one child.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

namespace {

const char* kPgBin = "/usr/lib/postgresql/15/bin";

// PostgreSQL refuses to run as root: as root, the cluster belongs to the postgres user.
std::string AsOwner(const std::string& cmd) {
  if (::geteuid() != 0) return cmd;
  return "runuser -u postgres -- " + cmd;
}

void Run(const std::string& cmd) {
  if (std::system(cmd.c_str()) != 0) throw std::runtime_error("command failed: " + cmd);
}

}  // namespace

PgCluster::PgCluster(const std::string& folder) : folder_(folder) {
  if (::geteuid() == 0) {
    if (!getpwnam("postgres")) throw std::runtime_error("no postgres user to own the cluster");
    // Under root, initdb and pg_ctl run as postgres and must be able to create pgdata and pg.log
    // in here.
    Run("chown postgres " + folder_);
  }
  port_ = FreePort();
  Run(AsOwner(std::string(kPgBin) + "/initdb -D " + folder_ +
              "/pgdata -U norvane -A trust --no-sync -E UTF8 >" + folder_ + "/initdb.log 2>&1"));
  Start();
}

PgCluster::~PgCluster() {
  std::system(
      AsOwner(std::string(kPgBin) + "/pg_ctl -D " + folder_ + "/pgdata -m immediate -w stop >/dev/null 2>&1")
          .c_str());
}

void PgCluster::Start() {
  // fsync stays on: the kill runs are about what reaches the disk.
  Run(AsOwner(std::string(kPgBin) + "/pg_ctl -D " + folder_ + "/pgdata -l " + folder_ +
              "/pg.log -w -o \"-p " + std::to_string(port_) + " -k " + folder_ +
              " -c listen_addresses=127.0.0.1 -c max_connections=300\" start >/dev/null"));
}

void PgCluster::Stop() {
  Run(AsOwner(std::string(kPgBin) + "/pg_ctl -D " + folder_ + "/pgdata -m fast -w stop >/dev/null"));
}

std::string PgCluster::NewDatabase(const std::string& name) {
  const std::string base = "postgresql://norvane@127.0.0.1:" + std::to_string(port_) + "/";
  PGconn* c = PQconnectdb((base + "postgres").c_str());
  if (PQstatus(c) != CONNECTION_OK) {
    // The message belongs to the connection, so it is copied before PQfinish frees it.
    const std::string msg = PQerrorMessage(c);
    PQfinish(c);
    throw std::runtime_error("cluster unreachable: " + msg);
  }
  PGresult* r = PQexec(c, ("CREATE DATABASE " + name).c_str());
  const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
  PQclear(r);
  PQfinish(c);
  if (!ok) throw std::runtime_error("cannot create database " + name);
  return base + name;
}

TempFolder::TempFolder() {
  std::string tmpl = (fs::temp_directory_path() / "norvane-faults-XXXXXX").string();
  // mkdtemp replaces the six X characters in place, so tmpl then holds the real path.
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary folder");
  path_ = tmpl;
}

TempFolder::~TempFolder() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

}  // namespace faults
