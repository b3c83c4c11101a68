// SQLite backend: one file, WAL journal, one connection per concurrent request.
#include <sqlite3.h>

#include <atomic>
#include <charconv>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "server/store/pool.hpp"
#include "server/store/store.hpp"

namespace norvane::server {
namespace {

// Wakes the checkpointer once the write-ahead log has grown past a size.
struct WalWatch {
  std::mutex mu;
  std::condition_variable cv;
  bool due = false;
};

constexpr int checkpoint_pages = 1000;

int on_wal_commit(void* arg, sqlite3*, const char*, int pages) {
  if (pages >= checkpoint_pages) {
    auto* w = static_cast<WalWatch*>(arg);
    {
      std::lock_guard lock(w->mu);
      w->due = true;
    }
    w->cv.notify_one();
  }
  return SQLITE_OK;
}

class SqliteConn {
 public:
  explicit SqliteConn(const std::string& file, WalWatch* watch = nullptr) {
    int rc = sqlite3_open_v2(file.c_str(), &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
      std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw StoreError("cannot open database " + file + ": " + msg);
    }
    sqlite3_busy_timeout(db_, 10000);
    raw("PRAGMA journal_mode=WAL");
    raw("PRAGMA synchronous=NORMAL");
    raw("PRAGMA foreign_keys=ON");
    if (watch) {
      // Checkpoints (which wait for the disk) run on the checkpointer's thread,
      // never inside a request's commit.
      raw("PRAGMA wal_autocheckpoint=0");
      sqlite3_wal_hook(db_, &on_wal_commit, watch);
    }
  }

  void checkpoint() { sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr); }
  SqliteConn(const SqliteConn&) = delete;
  SqliteConn& operator=(const SqliteConn&) = delete;
  ~SqliteConn() {
    for (auto& [sql, st] : cache_) sqlite3_finalize(st);
    sqlite3_close(db_);
  }

  void raw(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
      std::string msg = err ? err : "unknown error";
      sqlite3_free(err);
      throw StoreError(std::string("sqlite: ") + msg + " in: " + sql);
    }
  }

  // BEGIN, COMMIT and ROLLBACK run on every request: kept prepared like any other statement.
  void control(const char* sql) {
    sqlite3_stmt* st = prepare(sql);
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) throw StoreError(std::string("sqlite: ") + sqlite3_errmsg(db_) + " in: " + sql);
  }

  sqlite3_stmt* prepare(std::string_view sql) {
    std::string key(sql);
    auto it = cache_.find(key);
    if (it != cache_.end()) {
      sqlite3_reset(it->second);
      sqlite3_clear_bindings(it->second);
      return it->second;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, key.c_str(), static_cast<int>(key.size()), &st, nullptr) != SQLITE_OK) {
      throw StoreError(std::string("sqlite prepare: ") + sqlite3_errmsg(db_) + " in: " + key);
    }
    cache_.emplace(std::move(key), st);
    return st;
  }

  Rows run(std::string_view sql, const Params& params, std::int64_t* changed) {
    sqlite3_stmt* st = prepare(sql);
    for (std::size_t i = 0; i < params.size(); ++i) {
      const int idx = static_cast<int>(i + 1);
      const Value& v = params[i];
      int rc = SQLITE_OK;
      if (std::holds_alternative<std::monostate>(v)) {
        rc = sqlite3_bind_null(st, idx);
      } else if (auto p = std::get_if<std::int64_t>(&v)) {
        rc = sqlite3_bind_int64(st, idx, *p);
      } else if (auto d = std::get_if<double>(&v)) {
        rc = sqlite3_bind_double(st, idx, *d);
      } else {
        const auto& s = std::get<std::string>(v);
        rc = sqlite3_bind_text(st, idx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
      }
      if (rc != SQLITE_OK) throw StoreError(std::string("sqlite bind: ") + sqlite3_errmsg(db_));
    }
    Rows rows;
    const int ncol = sqlite3_column_count(st);
    for (;;) {
      int rc = sqlite3_step(st);
      if (rc == SQLITE_ROW) {
        Row row;
        row.cols.reserve(static_cast<std::size_t>(ncol));
        for (int c = 0; c < ncol; ++c) {
          const int type = sqlite3_column_type(st, c);
          if (type == SQLITE_NULL) {
            row.cols.emplace_back(std::nullopt);
          } else if (type == SQLITE_INTEGER) {
            // SQLite would print the number through its printf; to_chars is much cheaper.
            char buf[24];
            auto [end, ec] = std::to_chars(buf, buf + sizeof buf, sqlite3_column_int64(st, c));
            (void)ec;
            row.cols.emplace_back(std::string(buf, end));
          } else if (type == SQLITE_FLOAT) {
            // Likewise for real numbers; the shortest text that reads back exactly, as
            // PostgreSQL writes them.
            char buf[32];
            auto [end, ec] = std::to_chars(buf, buf + sizeof buf, sqlite3_column_double(st, c));
            (void)ec;
            row.cols.emplace_back(std::string(buf, end));
          } else {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            row.cols.emplace_back(std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(st, c))));
          }
        }
        rows.push_back(std::move(row));
      } else if (rc == SQLITE_DONE) {
        break;
      } else {
        std::string msg = sqlite3_errmsg(db_);
        const int ext = sqlite3_extended_errcode(db_);
        sqlite3_reset(st);
        if (ext == SQLITE_CONSTRAINT_UNIQUE || ext == SQLITE_CONSTRAINT_PRIMARYKEY)
          throw UniqueViolation(msg);
        throw StoreError("sqlite: " + msg);
      }
    }
    if (changed) *changed = sqlite3_changes64(db_);
    sqlite3_reset(st);
    return rows;
  }

 private:
  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> cache_;
};

class SqliteTx final : public Tx {
 public:
  explicit SqliteTx(SqliteConn& c) : c_(c) {}
  Rows query(std::string_view sql, const Params& params) override { return c_.run(sql, params, nullptr); }
  std::int64_t exec(std::string_view sql, const Params& params) override {
    std::int64_t n = 0;
    c_.run(sql, params, &n);
    return n;
  }
  Dialect dialect() const override { return Dialect::Sqlite; }

 private:
  SqliteConn& c_;
};

class SqliteStore final : public Store {
 public:
  SqliteStore(std::string file, int pool)
      : file_(std::move(file)),
        pool_(pool, [this] { return std::make_unique<SqliteConn>(file_, &watch_); }),
        checkpointer_(std::make_unique<SqliteConn>(file_)) {
    thread_ = std::thread([this] { checkpoint_loop(); });
  }
  ~SqliteStore() override {
    {
      std::lock_guard lock(watch_.mu);
      stopping_ = true;
    }
    watch_.cv.notify_one();
    thread_.join();
    checkpointer_->checkpoint();
  }
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;
  Dialect dialect() const override { return Dialect::Sqlite; }

  void autocommit(const std::function<void(Tx&)>& fn) override {
    auto lease = pool_.take();
    SqliteTx tx(*lease);
    fn(tx);
  }

  void transact(bool write, const std::function<void(Tx&)>& fn) override {
    if (write) {
      write_tx(fn);
      return;
    }
    auto lease = pool_.take();
    lease->control("BEGIN");
    try {
      SqliteTx tx(*lease);
      fn(tx);
      lease->control("COMMIT");
    } catch (...) {
      try {
        lease->control("ROLLBACK");
      } catch (const StoreError&) {
        lease.discard();
      }
      throw;
    }
  }

 private:
  // SQLite has one writer at a time; queueing writers here instead of in
  // SQLite's busy handler (which sleeps in growing steps) keeps waits short.
  // Writes all go through one connection of their own: a connection drops its
  // page cache whenever another one wrote since its last transaction, so the
  // writer, the only one writing here, keeps its pages from one write to the next.
  void write_tx(const std::function<void(Tx&)>& fn) {
    std::lock_guard writing(write_mu_);
    if (!writer_) writer_ = std::make_unique<SqliteConn>(file_, &watch_);
    writer_->control("BEGIN IMMEDIATE");
    try {
      SqliteTx tx(*writer_);
      fn(tx);
      writer_->control("COMMIT");
    } catch (...) {
      try {
        writer_->control("ROLLBACK");
      } catch (const StoreError&) {
        writer_.reset();  // broken: the next write opens a new one
      }
      throw;
    }
  }

  void checkpoint_loop() {
    std::unique_lock lock(watch_.mu);
    while (!stopping_) {
      // Also once a second, so a quiet server's log does not stay large.
      watch_.cv.wait_for(lock, std::chrono::seconds(1), [this] { return watch_.due || stopping_; });
      if (stopping_) break;
      watch_.due = false;
      lock.unlock();
      checkpointer_->checkpoint();
      lock.lock();
    }
  }

  std::string file_;
  WalWatch watch_;
  ConnectionPool<SqliteConn> pool_;
  std::mutex write_mu_;
  std::unique_ptr<SqliteConn> writer_;  // guarded by write_mu_
  std::unique_ptr<SqliteConn> checkpointer_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<Store> open_sqlite(const std::string& file, int pool_size) {
  // Memory statistics take one process-wide lock on every allocation; the server never reads them.
  static const bool configured = [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return true;
  }();
  (void)configured;
  auto store = std::make_unique<SqliteStore>(file, pool_size);
  // Opens one connection at once so a bad path fails at start-up, not at the first request.
  store->read([](Tx&) {});
  return store;
}

}  // namespace norvane::server
