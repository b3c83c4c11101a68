// One database interface for the whole server, with an SQLite and a PostgreSQL
// backend behind it. Game code writes one SQL text for both: `?` placeholders
// (the PostgreSQL backend numbers them), BIGINT / DOUBLE PRECISION / TEXT
// columns, `INSERT ... RETURNING id`, `ON CONFLICT ... DO NOTHING`.
// Every value a request carries travels as a bound parameter, never as SQL.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace norvane::server {

enum class Dialect { Sqlite, Postgres };

using Value = std::variant<std::monostate, std::int64_t, double, std::string>;
using Params = std::vector<Value>;

inline Value null_value() {
  return std::monostate{};
}
inline Value opt_value(const std::optional<std::int64_t>& v) {
  return v ? Value{*v} : Value{std::monostate{}};
}

// One result row; columns come back as text (or null) and are read by type.
struct Row {
  std::vector<std::optional<std::string>> cols;

  bool is_null(std::size_t i) const { return !cols.at(i).has_value(); }
  std::int64_t i64(std::size_t i) const;
  int i32(std::size_t i) const { return static_cast<int>(i64(i)); }
  double f64(std::size_t i) const;
  std::string text(std::size_t i) const { return cols.at(i).value_or(std::string{}); }
  std::optional<std::int64_t> opt_i64(std::size_t i) const {
    if (is_null(i)) return std::nullopt;
    return i64(i);
  }
};
using Rows = std::vector<Row>;

struct StoreError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Raised when a unique constraint refuses a row (e.g. a user name taken).
struct UniqueViolation : StoreError {
  using StoreError::StoreError;
};

// A transaction on one connection. Everything inside commits together or not at all.
class Tx {
 public:
  virtual ~Tx() = default;
  virtual Rows query(std::string_view sql, const Params& params = {}) = 0;
  // Runs a statement and gives the number of rows it changed.
  virtual std::int64_t exec(std::string_view sql, const Params& params = {}) = 0;
  virtual Dialect dialect() const = 0;

  std::optional<Row> one(std::string_view sql, const Params& params = {}) {
    auto rows = query(sql, params);
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
  }
  // For `INSERT ... RETURNING id`.
  std::int64_t insert_id(std::string_view sql, const Params& params = {}) {
    auto row = one(sql, params);
    if (!row) throw StoreError("insert returned no id");
    return row->i64(0);
  }
};

class Store {
 public:
  virtual ~Store() = default;
  virtual Dialect dialect() const = 0;
  // Runs fn inside a transaction: commits when it returns, rolls back when it throws.
  // `write` transactions take the write lock at once (SQLite) so two writers never
  // deadlock upgrading a read.
  virtual void transact(bool write, const std::function<void(Tx&)>& fn) = 0;

  // Runs fn without a transaction around it: each statement stands alone. Only
  // for reads of a single statement, where it saves the BEGIN and COMMIT.
  virtual void autocommit(const std::function<void(Tx&)>& fn) { transact(false, fn); }

  template <class F>
  auto write(F&& fn) {
    return run(true, std::forward<F>(fn));
  }
  template <class F>
  auto read_single(F&& fn) {
    using R = std::invoke_result_t<F, Tx&>;
    std::optional<R> out;
    autocommit([&](Tx& tx) { out.emplace(fn(tx)); });
    return std::move(*out);
  }
  template <class F>
  auto read(F&& fn) {
    return run(false, std::forward<F>(fn));
  }

  // A write whose transaction may be shared with the same kind of write of other
  // requests running at that moment: one commit for many small writes. When the
  // shared transaction fails, each job runs again alone, so a failing job fails
  // only its own caller. fn may therefore run twice; it must not act outside the
  // transaction except by keeping its results.
  void write_shared(const std::function<void(Tx&)>& fn);

 private:
  struct SharedJob {
    const std::function<void(Tx&)>* fn;
    std::exception_ptr error;
    bool done = false;
  };
  void run_shared(std::vector<SharedJob*>& batch);

  std::mutex shared_mu_;
  std::condition_variable shared_cv_;
  std::vector<SharedJob*> shared_queue_;
  bool shared_leader_ = false;

  template <class F>
  auto run(bool write, F&& fn) {
    using R = std::invoke_result_t<F, Tx&>;
    if constexpr (std::is_void_v<R>) {
      transact(write, [&](Tx& tx) { fn(tx); });
    } else {
      std::optional<R> out;
      transact(write, [&](Tx& tx) { out.emplace(fn(tx)); });
      return std::move(*out);
    }
  }
};

// "sqlite:<file>" or a path opens SQLite; "postgresql://..." or "postgres://..." opens PostgreSQL.
std::unique_ptr<Store> open_sqlite(const std::string& file, int pool_size);
std::unique_ptr<Store> open_postgres(const std::string& url, int pool_size);
std::unique_ptr<Store> open_store(const std::string& url, const std::string& data_dir, int pool_size);

}  // namespace norvane::server
