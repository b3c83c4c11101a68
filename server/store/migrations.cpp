/*
 * Collects migrations in one process-wide list and brings a database up to date from it. Static
 * initialisers must have filled the list before migrate() runs. migrate() then takes a sorted
 * copy, skips the numbers already in schema_migrations and runs the rest statement by statement
 * within one write callback, recording each number right after its own statements and seed.
 */
#include "server/store/migrations.hpp"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <set>

namespace norvane::server {
namespace {

struct Registry {
  std::mutex mu;
  std::vector<Migration> items;
};

// The function-local static is built on first use, so static initialisers in other files can
// register in whatever order they run.
Registry& registry() {
  static Registry r;
  return r;
}

std::string trim(const std::string& s) {
  auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

}  // namespace

bool register_migration(Migration m) {
  auto& r = registry();
  std::lock_guard lock(r.mu);
  for (const auto& other : r.items) {
    if (other.version == m.version) {
      // Thrown from a static initialiser, this ends the program at start-up.
      throw std::logic_error("migration number " + std::to_string(m.version) + " used twice: " + other.name +
                             " and " + m.name);
    }
  }
  r.items.push_back(std::move(m));
  return true;
}

std::vector<Migration> registered_migrations() {
  auto& r = registry();
  std::lock_guard lock(r.mu);
  auto out = r.items;
  std::sort(out.begin(), out.end(),
            [](const Migration& a, const Migration& b) { return a.version < b.version; });
  return out;
}

std::vector<std::string> migration_statements(const std::string& sql, Dialect dialect) {
  const std::string id =
      dialect == Dialect::Sqlite ? "INTEGER PRIMARY KEY AUTOINCREMENT" : "BIGSERIAL PRIMARY KEY";
  std::string text = sql;
  for (std::size_t pos = 0; (pos = text.find("$ID", pos)) != std::string::npos; pos += id.size()) {
    text.replace(pos, 3, id);
  }
  std::vector<std::string> out;
  std::size_t start = 0;
  // "A; B;" gives "A" and "B": the last start equals the text size and yields an empty piece,
  // which is dropped. Every semicolon splits, even one inside a quoted literal.
  while (start <= text.size()) {
    auto end = text.find(';', start);
    auto stmt = trim(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (!stmt.empty()) out.push_back(std::move(stmt));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

std::vector<int> migrate(Store& store) {
  std::vector<int> applied;
  store.write([&](Tx& tx) {
    // Several servers on one database: the first one migrates, the others wait for it.
    if (tx.dialect() == Dialect::Postgres) tx.query("SELECT pg_advisory_xact_lock(7700421)");
    tx.exec(
        "CREATE TABLE IF NOT EXISTS schema_migrations (version BIGINT PRIMARY KEY, name TEXT NOT NULL, "
        "applied_at BIGINT NOT NULL)");
    // Read after the lock, so a server that had to wait sees the numbers the first one recorded.
    std::set<int> have;
    for (const auto& row : tx.query("SELECT version FROM schema_migrations")) have.insert(row.i32(0));
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    for (const auto& m : registered_migrations()) {
      // Looks up each number instead of comparing with the highest, so a 7 added after 101 was
      // applied still runs.
      if (have.count(m.version)) continue;
      for (const auto& stmt : migration_statements(m.sql, tx.dialect())) tx.exec(stmt);
      if (m.seed) m.seed(tx);
      tx.exec("INSERT INTO schema_migrations (version, name, applied_at) VALUES (?, ?, ?)",
              {std::int64_t{m.version}, m.name, static_cast<std::int64_t>(now)});
      applied.push_back(m.version);
    }
  });
  return applied;
}

}  // namespace norvane::server
