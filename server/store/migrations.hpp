// Numbered schema migrations, applied in order at start-up, each once.
// Numbers 1-99 belong to the accounts side of the server, 100 and up to the
// match side; every area registers its own from its own file:
//
//   static const bool registered = norvane::server::register_migration(
//       {101, "matches", "CREATE TABLE ...; CREATE INDEX ...", nullptr});
//
// `sql` may hold several statements separated by ";". The token $ID stands for
// the dialect's auto-numbered primary key. `seed`, when set, runs after `sql`
// in the same transaction (for data that needs code, e.g. texts or files).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "server/store/store.hpp"

namespace norvane::server {

struct Migration {
  int version = 0;
  std::string name;
  std::string sql;
  std::function<void(Tx&)> seed;
};

// Adds a migration to the registry (call from a static initialiser); returns true.
bool register_migration(Migration m);
// The registered migrations, ordered by number.
std::vector<Migration> registered_migrations();

// Applies every migration the database does not have yet; gives the numbers applied.
// Safe with several servers starting on one database at once.
std::vector<int> migrate(Store& store);

// Splits a migration's text into statements and fills in the dialect's words.
std::vector<std::string> migration_statements(const std::string& sql, Dialect dialect);

}  // namespace norvane::server
