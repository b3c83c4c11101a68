// A real GameServer on an ephemeral loopback port with a temporary data folder,
// on SQLite or on a throw-away PostgreSQL cluster, and an HTTP client for it.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "server/app/server.hpp"

namespace norvane::test {

using nlohmann::json;

// A folder removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A loopback port that was free a moment ago.
int free_port();

// One PostgreSQL cluster for the whole test program, started on first use with
// Debian's initdb and pg_ctl on a free loopback port, stopped at exit.
class PgCluster {
 public:
  static PgCluster& get();
  // A fresh empty database on the cluster; gives its connection address.
  std::string new_database();
  ~PgCluster();

 private:
  PgCluster();
  std::unique_ptr<TempDir> dir_;
  int port_ = 0;
  int next_db_ = 0;
  std::mutex mu_;
};

// Keeps every code the server sends instead of writing an outbox.
class RecordingSender final : public server::CodeSender {
 public:
  struct Sent {
    std::string channel, to, code;
  };
  void send(const std::string& channel, const std::string& to, const std::string& code) override {
    std::lock_guard lock(mu_);
    sent_.push_back({channel, to, code});
  }
  std::vector<Sent> sent() const {
    std::lock_guard lock(mu_);
    return sent_;
  }
  std::string last_code() const {
    std::lock_guard lock(mu_);
    return sent_.empty() ? std::string{} : sent_.back().code;
  }

 private:
  mutable std::mutex mu_;
  std::vector<Sent> sent_;
};

struct Answer {
  int status = 0;
  json body;
  std::string raw;
};

// A server plus a client. backend: "sqlite" or "postgres".
class TestServer {
 public:
  explicit TestServer(const std::string& backend, const std::string& config_json = "{}");
  ~TestServer();

  void start();
  void stop();

  Answer get(const std::string& target, const std::string& token = "");
  Answer post(const std::string& path, const httplib::Params& form, const std::string& token = "");
  Answer put(const std::string& path, const httplib::Params& form, const std::string& token = "");

  // A new guest; gives its token.
  std::string guest(int start_coin = 1000);
  // Signs up a registered player and gives its token.
  std::string registered(const std::string& username, const std::string& password = "password123");
  std::int64_t user_id(const std::string& token);
  std::int64_t coins(const std::string& token);

  server::ManualClock& clock() { return *clock_; }
  RecordingSender& sender() { return *sender_; }
  server::GameServer& server() { return *server_; }
  server::Store& store() { return server_->app().store; }
  const std::string& data_dir() const { return data_->path(); }
  const std::string& db() const { return db_; }
  int port() const { return port_; }

 private:
  Answer send(const std::string& method, const std::string& target, const httplib::Params* form,
              const std::string& token);

  std::unique_ptr<TempDir> data_;
  std::string db_;
  std::string config_json_;
  std::shared_ptr<server::ManualClock> clock_;
  std::shared_ptr<RecordingSender> sender_;
  std::unique_ptr<server::GameServer> server_;
  std::unique_ptr<httplib::Client> client_;
  int port_ = 0;
};

// Runs a suite once per backend.
class BackendTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    srv = std::make_unique<TestServer>(GetParam(), config());
    srv->start();
  }
  void TearDown() override { srv.reset(); }
  virtual std::string config() const { return "{}"; }
  std::unique_ptr<TestServer> srv;
};

inline std::string backend_name(const ::testing::TestParamInfo<std::string>& info) {
  return info.param;
}

#define NORVANE_BOTH_BACKENDS(Suite)                                              \
  INSTANTIATE_TEST_SUITE_P(Store, Suite, ::testing::Values("sqlite", "postgres"), \
                           ::norvane::test::backend_name)

}  // namespace norvane::test
