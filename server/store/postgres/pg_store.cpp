// PostgreSQL backend over libpq: prepared statements per connection, text parameters.
#include <libpq-fe.h>

#include <cstring>
#include <string>
#include <unordered_map>

#include "server/store/pool.hpp"
#include "server/store/store.hpp"

namespace norvane::server {
namespace {

// Numbers the `?` placeholders ($1, $2, ...), leaving quoted text alone.
std::string number_placeholders(std::string_view sql) {
  std::string out;
  out.reserve(sql.size() + 16);
  int n = 0;
  bool quoted = false;
  for (char ch : sql) {
    // A doubled quote inside a literal flips the flag twice and so changes nothing. "a = ? AND b =
    // '?'" becomes "a = $1 AND b = '?'".
    if (ch == '\'') quoted = !quoted;
    if (ch == '?' && !quoted) {
      out += '$';
      out += std::to_string(++n);
    } else {
      out += ch;
    }
  }
  return out;
}

// Owns one libpq connection and the statements prepared on it. It has no lock of its own; the pool
// lends it to one lease at a time.
class PgConn {
 public:
  explicit PgConn(const std::string& url) : conn_(PQconnectdb(url.c_str())) {
    if (PQstatus(conn_) != CONNECTION_OK) {
      std::string msg = PQerrorMessage(conn_);
      // libpq needs PQfinish even after a failed connect, and the destructor does not run when the
      // constructor throws. The message is copied first because it belongs to the connection.
      PQfinish(conn_);
      throw StoreError("cannot connect to PostgreSQL: " + msg);
    }
    // Silences notices, such as the one CREATE TABLE IF NOT EXISTS gives for a table that is
    // already there.
    raw("SET client_min_messages TO warning");
  }
  PgConn(const PgConn&) = delete;
  PgConn& operator=(const PgConn&) = delete;
  ~PgConn() { PQfinish(conn_); }

  // Reads the state libpq last recorded, without a round trip to the server.
  bool healthy() const { return PQstatus(conn_) == CONNECTION_OK; }

  void raw(const char* sql) {
    PGresult* r = PQexec(conn_, sql);
    const auto st = PQresultStatus(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
      const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
      std::string msg = "postgres: ";
      // A failure on the client side, such as a lost connection, may carry no primary field; the
      // connection's own message is used then.
      msg += primary ? primary : PQerrorMessage(conn_);
      PQclear(r);
      throw StoreError(msg);
    }
    PQclear(r);
  }

  Rows run(std::string_view sql, const Params& params, std::int64_t* changed) {
    const std::string& name = statement(sql);
    std::vector<std::string> texts(params.size());
    // Entries start as null pointers, which libpq sends as SQL NULL, so a monostate parameter is
    // simply skipped below.
    std::vector<const char*> values(params.size(), nullptr);
    for (std::size_t i = 0; i < params.size(); ++i) {
      const Value& v = params[i];
      if (std::holds_alternative<std::monostate>(v)) continue;
      if (auto p = std::get_if<std::int64_t>(&v)) {
        texts[i] = std::to_string(*p);
      } else if (auto d = std::get_if<double>(&v)) {
        char buf[64];
        // 17 significant digits are enough for a double to read back exactly; 0.1 is sent as
        // 0.10000000000000001.
        std::snprintf(buf, sizeof buf, "%.17g", *d);
        texts[i] = buf;
      } else {
        texts[i] = std::get<std::string>(v);
      }
      // The pointer stays valid because texts got its full size up front and is never resized.
      values[i] = texts[i].c_str();
    }
    PGresult* r = PQexecPrepared(conn_, name.c_str(), static_cast<int>(params.size()), values.data(), nullptr,
                                 nullptr, 0);
    const auto st = PQresultStatus(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
      // Only the primary message: the detail may quote a failing row's values.
      const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
      std::string msg = "postgres: ";
      msg += primary ? primary : "unknown error";
      const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
      // 23505 is PostgreSQL's unique_violation. It gets its own exception type so that callers can
      // tell a duplicate key from other failures.
      const bool unique = state && std::strcmp(state, "23505") == 0;
      // Frees the strings that primary and state point into, so msg and unique must be worked out
      // before it.
      PQclear(r);
      if (unique) throw UniqueViolation(msg);
      throw StoreError(msg);
    }
    Rows rows;
    const int nrows = PQntuples(r);
    const int ncols = PQnfields(r);
    rows.reserve(static_cast<std::size_t>(nrows));
    for (int i = 0; i < nrows; ++i) {
      Row row;
      row.cols.reserve(static_cast<std::size_t>(ncols));
      for (int c = 0; c < ncols; ++c) {
        // PQgetvalue gives an empty string for NULL too, so only this test keeps the two apart.
        if (PQgetisnull(r, i, c)) {
          row.cols.emplace_back(std::nullopt);
        } else {
          row.cols.emplace_back(
              std::string(PQgetvalue(r, i, c), static_cast<std::size_t>(PQgetlength(r, i, c))));
        }
      }
      rows.push_back(std::move(row));
    }
    if (changed) {
      // The count is an empty string for commands that touch no rows, such as CREATE TABLE; that
      // becomes 0.
      const char* n = PQcmdTuples(r);
      *changed = (n && *n) ? std::stoll(n) : 0;
    }
    PQclear(r);
    return rows;
  }

 private:
  // Prepares each distinct SQL text once per connection, keyed by the text with its ? marks.
  // Entries are never removed, so the map size gives an unused name: s0, s1 and so on. A failed
  // prepare adds nothing. ROLLBACK does not undo a prepare in PostgreSQL, so the entries outlive a
  // failed transaction. The returned reference survives later inserts, as unordered_map does not
  // move its elements.
  const std::string& statement(std::string_view sql) {
    std::string key(sql);
    auto it = names_.find(key);
    if (it != names_.end()) return it->second;
    std::string name = "s";
    name += std::to_string(names_.size());
    std::string text = number_placeholders(sql);
    PGresult* r = PQprepare(conn_, name.c_str(), text.c_str(), 0, nullptr);
    if (PQresultStatus(r) != PGRES_COMMAND_OK) {
      std::string msg = PQresultErrorMessage(r);
      PQclear(r);
      throw StoreError("postgres prepare: " + msg + " in: " + text);
    }
    PQclear(r);
    return names_.emplace(std::move(key), std::move(name)).first->second;
  }

  PGconn* conn_;
  std::unordered_map<std::string, std::string> names_;
};

class PgTx final : public Tx {
 public:
  explicit PgTx(PgConn& c) : c_(c) {}
  Rows query(std::string_view sql, const Params& params) override { return c_.run(sql, params, nullptr); }
  std::int64_t exec(std::string_view sql, const Params& params) override {
    std::int64_t n = 0;
    c_.run(sql, params, &n);
    return n;
  }
  Dialect dialect() const override { return Dialect::Postgres; }

 private:
  PgConn& c_;
};

class PgStore final : public Store {
 public:
  PgStore(std::string url, int pool) : pool_(pool, [url] { return std::make_unique<PgConn>(url); }) {}
  Dialect dialect() const override { return Dialect::Postgres; }

  // No BEGIN is sent, so each statement commits on its own and those before an exception stay in
  // place. A plain SQL error keeps the connection; only a broken one is dropped.
  void autocommit(const std::function<void(Tx&)>& fn) override {
    auto lease = pool_.take();
    try {
      PgTx tx(*lease);
      fn(tx);
    } catch (...) {
      if (!lease->healthy()) lease.discard();
      throw;
    }
  }

  void transact(bool write, const std::function<void(Tx&)>& fn) override {
    auto lease = pool_.take();
    try {
      // With READ ONLY the server itself refuses writes to ordinary tables made through a read
      // transaction.
      lease->raw(write ? "BEGIN" : "BEGIN READ ONLY");
    } catch (const StoreError&) {
      lease.discard();
      throw;
    }
    try {
      PgTx tx(*lease);
      fn(tx);
      lease->raw("COMMIT");
    } catch (...) {
      // Reached when fn or COMMIT throws. A connection goes back to the pool only if ROLLBACK
      // worked; otherwise the next user could inherit an open transaction.
      bool clean = true;
      try {
        lease->raw("ROLLBACK");
      } catch (const StoreError&) {
        clean = false;
      }
      if (!clean || !lease->healthy()) lease.discard();
      // Passes on the first error; a failed ROLLBACK was already handled in the inner catch.
      throw;
    }
  }

 private:
  ConnectionPool<PgConn> pool_;
};

}  // namespace

std::unique_ptr<Store> open_postgres(const std::string& url, int pool_size) {
  auto store = std::make_unique<PgStore>(url, pool_size);
  // An empty read makes the pool connect now, so a wrong URL fails here and not at the first
  // request.
  store->read([](Tx&) {});
  return store;
}

}  // namespace norvane::server
