#pragma once
// The real norvane-server binary as a child process, and a throw-away PostgreSQL cluster that
// can be stopped and started again under the server's feet.
#include <sys/types.h>

#include <string>
#include <vector>

namespace faults {

int FreePort();

class ServerProcess {
 public:
  ServerProcess(std::string binary, std::vector<std::string> args)
      : binary_(std::move(binary)), args_(std::move(args)) {}
  ~ServerProcess() { Kill(); }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Starts it on a fresh port and waits until /healthz answers; false when it never did.
  bool Start(const std::string& log_file);
  void Kill();  // SIGKILL, then reaps it
  int port() const { return port_; }
  bool running() const { return pid_ > 0; }

 private:
  std::string binary_;
  std::vector<std::string> args_;
  pid_t pid_ = -1;
  int port_ = 0;
};

class PgCluster {
 public:
  explicit PgCluster(const std::string& folder);
  ~PgCluster();
  PgCluster(const PgCluster&) = delete;
  PgCluster& operator=(const PgCluster&) = delete;
  std::string NewDatabase(const std::string& name);
  void Stop();  // fast shutdown: every connection is cut
  void Start();

 private:
  std::string folder_;
  int port_ = 0;
};

// A folder under the system's temporary folder, removed with its content.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace faults
