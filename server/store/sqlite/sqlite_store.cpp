// SQLite backend: one file, WAL journal, one connection per concurrent request.
#include <sqlite3.h>

#include <string>
#include <unordered_map>

#include "server/store/pool.hpp"
#include "server/store/store.hpp"

namespace norvane::server {
namespace {

class SqliteConn {
 public:
  explicit SqliteConn(const std::string& file) {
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
  }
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
          if (sqlite3_column_type(st, c) == SQLITE_NULL) {
            row.cols.emplace_back(std::nullopt);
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
        if (ext == SQLITE_CONSTRAINT_UNIQUE || ext == SQLITE_CONSTRAINT_PRIMARYKEY) throw UniqueViolation(msg);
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
      : pool_(pool, [file] { return std::make_unique<SqliteConn>(file); }) {}
  Dialect dialect() const override { return Dialect::Sqlite; }

  void transact(bool write, const std::function<void(Tx&)>& fn) override {
    auto lease = pool_.take();
    lease->raw(write ? "BEGIN IMMEDIATE" : "BEGIN");
    try {
      SqliteTx tx(*lease);
      fn(tx);
      lease->raw("COMMIT");
    } catch (...) {
      try {
        lease->raw("ROLLBACK");
      } catch (const StoreError&) {
        lease.discard();
      }
      throw;
    }
  }

 private:
  ConnectionPool<SqliteConn> pool_;
};

}  // namespace

std::unique_ptr<Store> open_sqlite(const std::string& file, int pool_size) {
  auto store = std::make_unique<SqliteStore>(file, pool_size);
  // Opens one connection at once so a bad path fails at start-up, not at the first request.
  store->read([](Tx&) {});
  return store;
}

}  // namespace norvane::server
