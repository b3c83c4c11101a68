// Field parsing, header tokens, settings, name checks and the wallet.
#include <algorithm>
#include <atomic>
#include <thread>

#include "server/app/config.hpp"
#include "server/app/crypto.hpp"
#include "server/game/accounts.hpp"
#include "server/game/wallet.hpp"
#include "server/http/fields.hpp"
#include "server/http/router.hpp"
#include "server/store/migrations.hpp"
#include "server_fixture.hpp"

namespace norvane::test {
namespace {

using server::Fields;
using server::parse_fields;

// Items are compared in order, so the cases also fix that empty pieces between ampersands are
// dropped while a bare name is kept with an empty value.
TEST(Fields, ParsesTheClientsQueries) {
  struct Case {
    std::string text;
    std::vector<std::pair<std::string, std::string>> items;
  } cases[] = {
      {"&pushe_id=abc&device_unique_id=d1", {{"pushe_id", "abc"}, {"device_unique_id", "d1"}}},
      {"weekly", {{"weekly", ""}}},
      {"search=%D8%B9%D9%84%DB%8C+x", {{"search", "علی x"}}},
      {"a=1&&b=&c", {{"a", "1"}, {"b", ""}, {"c", ""}}},
      {"bad=%zz%4", {{"bad", "%zz%4"}}},  // a broken escape stays as typed
      {"k=a%3Db%26c", {{"k", "a=b&c"}}},
      {"", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_fields(c.text, 100).items(), c.items) << c.text;
  }
  // The value is 101 characters against a limit of 100, one too many, and is refused with an
  // exception rather than cut short.
  EXPECT_THROW(parse_fields("a=" + std::string(101, 'x'), 100), server::FieldTooLong);
  // When a name is repeated, get gives the first value.
  EXPECT_EQ(parse_fields("a=1&a=2", 100).get("a"), "1");
}

// The scheme word must match "Token " in its exact case, blanks after the token are trimmed, and
// an empty token or one of 129 characters counts as none.
TEST(Router, TokenHeader) {
  struct Case {
    std::string header;
    std::optional<std::string> token;
  } cases[] = {
      {"Token abc123", "abc123"},   {"Token abc123  ", "abc123"},
      {"Token ", std::nullopt},     {"token abc", std::nullopt},
      {"Bearer abc", std::nullopt}, {"Token " + std::string(129, 'a'), std::nullopt},
  };
  for (const auto& c : cases) {
    auto t = server::Router::token_of(c.header);
    EXPECT_EQ(t ? std::optional<std::string>(std::string(*t)) : std::nullopt, c.token) << c.header;
  }
}

TEST(Settings, CommandLineAndConfigFile) {
  TempDir dir;
  const auto file = dir.path() + "/norvane.json";
  // The temporary stream closes at the end of the statement, so the file is complete on disk
  // before the command line that names it is parsed.
  std::ofstream(file) << R"({"economy": {"cost_extra_game": 75}, "remote_config": {"start_coin": 2000},
                           "rules": {"max_start_coin": 3000}})";
  std::vector<std::string> args{"norvane-server",
                                "--port",
                                "0",
                                "--data-dir",
                                dir.path(),
                                "--config",
                                file,
                                "--public-url",
                                "https://norvane.example/",
                                "--log-level",
                                "warn"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  // Starts at -1 so that the later check for 0 proves that the parser set it.
  int code = -1;
  auto opts = server::parse_command_line(static_cast<int>(argv.size()), argv.data(), code);
  ASSERT_TRUE(opts);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(opts->economy.integer("cost_extra_game"), 75);
  EXPECT_EQ(opts->remote_config.at("start_coin"), "2000");  // every A/B value is text
  // The file doesn't mention games_order, so this shows that setting one A/B value leaves the
  // other defaults in place.
  EXPECT_EQ(opts->remote_config.at("games_order"), "no_order");
  EXPECT_EQ(opts->rules.max_start_coin, 3000);
  // The flag was given with a slash at its end; base_url drops it.
  EXPECT_EQ(opts->base_url(), "https://norvane.example");
  EXPECT_EQ(opts->log_level, "warn");

  struct Bad {
    std::string text;
  } bad[] = {{R"({"economy": {"no_such_value": 1}})"},
             {R"({"economy": {"cost_extra_game": "many"}})"},
             {R"({"rules": {"max_start_coin": 1.5}})"},
             {R"({"password_hash": "fast-please"})"},
             {"not json"}};
  for (const auto& b : bad) {
    std::ofstream(file) << b.text;
    // Fresh options for each text, so nothing an earlier load set before throwing can affect the
    // next case.
    server::ServerOptions o;
    EXPECT_THROW(server::load_config_file(o, file), std::exception) << b.text;
  }

  std::vector<std::string> lone{"norvane-server", "--tls-cert", "cert.pem"};
  std::vector<char*> lone_argv;
  for (auto& a : lone) lone_argv.push_back(a.data());
  // A certificate without its key stops the parse. The code was 0 after the good command line
  // above, so a non-zero value now must come from this call.
  EXPECT_FALSE(server::parse_command_line(static_cast<int>(lone_argv.size()), lone_argv.data(), code));
  EXPECT_NE(code, 0);
}

// The three accepted spellings, with 0, with +98 and with neither, all become the same eleven
// digits starting 09, so one number can't appear in several forms. A number one digit short or
// starting 08 gives no value.
TEST(Accounts, MobileNumbersAndAddresses) {
  struct Mobile {
    std::string text;
    std::optional<std::string> normal;
  } mobiles[] = {
      {"09121234567", "09121234567"}, {"+989121234567", "09121234567"}, {"9121234567", "09121234567"},
      {"08121234567", std::nullopt},  {"0912123456", std::nullopt},     {"", std::nullopt},
  };
  for (const auto& m : mobiles) EXPECT_EQ(server::normal_mobile(m.text), m.normal) << m.text;
  struct Email {
    std::string text;
    bool ok;
  } emails[] = {{"a@b.com", true}, {"first.last-x@my-host.co.ir", true},
                {"a@b", false},    {"a@b.comm", false},
                {"@b.com", false}, {"a b@c.com", false}};
  for (const auto& e : emails) EXPECT_EQ(server::valid_email(e.text), e.ok) << e.text;
}

TEST(Crypto, PasswordsAndTokens) {
  const auto hash = server::hash_password("s3cret-pass", server::HashStrength::Fast);
  // Searching backwards from position 0 can match only at the start, so this is a prefix check on
  // the hash format.
  EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u);
  EXPECT_TRUE(server::verify_password("s3cret-pass", hash));
  EXPECT_FALSE(server::verify_password("s3cret-pasS", hash));
  EXPECT_FALSE(server::verify_password("anything", ""));
  const auto a = server::new_token();
  EXPECT_EQ(a.size(), 64u);
  EXPECT_NE(a, server::new_token());
  // The published SHA-256 test value for "abc"; it also fixes the output as lower-case hex.
  EXPECT_EQ(server::sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Migrations, DialectWordsAndStatements) {
  // The blank line and the closing semicolon are there on purpose: they must not produce empty
  // statements, and the statements come out without their semicolons. $ID is the word that each
  // dialect replaces with its own key type.
  const auto lite = server::migration_statements("CREATE TABLE a (id $ID);\n\n CREATE INDEX i ON a(id);",
                                                 server::Dialect::Sqlite);
  ASSERT_EQ(lite.size(), 2u);
  EXPECT_EQ(lite[0], "CREATE TABLE a (id INTEGER PRIMARY KEY AUTOINCREMENT)");
  const auto pg = server::migration_statements("CREATE TABLE a (id $ID)", server::Dialect::Postgres);
  EXPECT_EQ(pg[0], "CREATE TABLE a (id BIGSERIAL PRIMARY KEY)");
}

class Wallet : public BackendTest {};
NORVANE_BOTH_BACKENDS(Wallet);

// Eight threads try five payments of 7 each, 40 in all, from 100 coins. Fourteen fit, 26 are
// refused and 2 coins remain, whatever order the threads run in.
TEST_P(Wallet, NeverBelowZeroEvenUnderConcurrentSpending) {
  const auto token = srv->guest(100);
  const auto id = srv->user_id(token);
  auto& store = srv->store();
  std::atomic<int> paid{0}, refused{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 5; ++i) {
        // move_coins reports a refusal in r.ok instead of throwing, so the refused payments can be
        // counted here.
        auto r = store.write([&](server::Tx& tx) { return server::move_coins(tx, id, -7, "test", "", 0); });
        (r.ok ? paid : refused)++;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(paid.load(), 14);  // 14 * 7 = 98 of 100
  EXPECT_EQ(refused.load(), 26);
  auto row = store.read([&](server::Tx& tx) {
    // Reads the balance, the sum of the ledger's changes and the lowest balance ever recorded. The
    // last one would reveal a dip below zero that a later row had made good.
    return *tx.one(
        "SELECT u.coin, (SELECT SUM(delta) FROM ledger WHERE user_id = u.id), "
        "(SELECT MIN(balance) FROM ledger WHERE user_id = u.id) FROM users u WHERE u.id = ?",
        {id});
  });
  EXPECT_EQ(row.i64(0), 2);
  EXPECT_EQ(row.i64(1), 2);  // the ledger adds up to the balance
  EXPECT_GE(row.i64(2), 0);
}

TEST_P(Wallet, RefusedPaymentRollsBackTheWholeRequest) {
  const auto token = srv->guest(30);
  const auto id = srv->user_id(token);
  // The xp change comes first and succeeds; asking for 31 of 30 coins then throws out of the
  // write, which must undo that change as well.
  EXPECT_THROW(srv->store().write([&](server::Tx& tx) {
    tx.exec("UPDATE users SET xp = 999 WHERE id = ?", {id});
    server::pay_or_refuse(tx, id, 31, "test", "", 0);
  }),
               server::ApiError);
  auto row = srv->store().read(
      [&](server::Tx& tx) { return *tx.one("SELECT coin, xp FROM users WHERE id = ?", {id}); });
  EXPECT_EQ(row.i64(0), 30);
  EXPECT_EQ(row.i64(1), 0);
  // EXPECT_THROW checks only the type, so the payment is tried again to look inside the error: it
  // carries the status and the balance the player still has.
  try {
    srv->store().write([&](server::Tx& tx) { server::pay_or_refuse(tx, id, 31, "test", "", 0); });
    ADD_FAILURE() << "a payment above the balance went through";
  } catch (const server::ApiError& e) {
    EXPECT_EQ(e.status, 202);
    EXPECT_EQ(e.coin, 30);
  }
}

TEST_P(Wallet, SharedWritesFailOnlyTheirOwnCaller) {
  auto& store = srv->store();
  store.write([](server::Tx& tx) { tx.exec("CREATE TABLE shared_probe (k BIGINT PRIMARY KEY)"); });
  constexpr int callers = 24;
  // Each thread writes only its own element and the vector is read after the joins, so no lock is
  // needed. A caller that got neither result would keep -1 and spoil the two counts below.
  std::vector<int> outcome(callers, -1);
  std::vector<std::thread> threads;
  for (int i = 0; i < callers; ++i) {
    threads.emplace_back([&, i] {
      try {
        // Every third caller inserts a key another caller also inserts: exactly one of each pair may win.
        const std::int64_t key = i % 3 == 0 ? 1000 + i / 3 % 2 : i;
        // Callers 0, 6, 12 and 18 insert key 1000 and callers 3, 9, 15 and 21 insert 1001; the
        // rest use their own number. The outcome becomes 1 only after write_shared returns, and a
        // duplicate must throw in the caller that sent it.
        store.write_shared(
            [&](server::Tx& tx) { tx.exec("INSERT INTO shared_probe (k) VALUES (?)", {key}); });
        outcome[static_cast<std::size_t>(i)] = 1;
      } catch (const server::UniqueViolation&) {
        outcome[static_cast<std::size_t>(i)] = 0;
      }
    });
  }
  for (auto& t : threads) t.join();
  const auto rows =
      store.read([](server::Tx& tx) { return tx.one("SELECT COUNT(*) FROM shared_probe")->i64(0); });
  // Callers 0, 3, ..., 21 share keys 1000 and 1001: two of those eight win, all sixteen others do.
  EXPECT_EQ(std::count(outcome.begin(), outcome.end(), 1), 18);
  EXPECT_EQ(std::count(outcome.begin(), outcome.end(), 0), 6);
  // As many rows as winners: each caller told that it succeeded has its row stored, and the failed
  // inserts took no neighbour's row with them.
  EXPECT_EQ(rows, 18);
}

TEST_P(Wallet, UniqueKeysAreReportedAsSuch) {
  // The guest gives the update below a row to change; it then tries to take the name that the
  // registered player already holds.
  srv->guest();
  srv->registered("only_one");
  EXPECT_THROW(srv->store().write([](server::Tx& tx) {
    tx.exec("UPDATE users SET username_lower = 'only_one' WHERE username_lower <> 'only_one'");
  }),
               server::UniqueViolation);
}

TEST_P(Wallet, RealNumbersReadBackExactly) {
  auto& store = srv->store();
  store.write(
      [](server::Tx& tx) { tx.exec("CREATE TABLE real_probe (k BIGINT PRIMARY KEY, v DOUBLE PRECISION)"); });
  // Values such as 0.1 + 0.2 and 1.0 / 3.0 need up to seventeen significant digits to come back as
  // the same double; 1e300 tests the wide end of the range.
  const double values[] = {0.1 + 0.2, 1.0 / 3.0, -2.5, 55.0, 123456.78901234567, 1e300};
  for (std::size_t i = 0; i < std::size(values); ++i) {
    store.write([&](server::Tx& tx) {
      tx.exec("INSERT INTO real_probe (k, v) VALUES (?, ?)", {static_cast<std::int64_t>(i), values[i]});
    });
  }
  for (std::size_t i = 0; i < std::size(values); ++i) {
    const auto v = store.read([&](server::Tx& tx) {
      return tx.one("SELECT v FROM real_probe WHERE k = ?", {static_cast<std::int64_t>(i)})->f64(0);
    });
    EXPECT_EQ(v, values[i]) << i;  // exactly, not to fifteen digits
  }
}

TEST(SharedDatabase, ServersStartingTogetherMigrateOnce) {
  const auto url = PgCluster::get().new_database();
  TempDir dir;
  // All three servers share the database url, but each has its own data directory and lets the
  // system choose its port, so they can meet only in the database.
  auto options = [&](int i) {
    server::ServerOptions o;
    o.host = "127.0.0.1";
    o.port = 0;
    o.data_dir = dir.path() + "/s" + std::to_string(i);
    o.db = url;
    o.threads = 4;
    o.db_pool = 4;
    o.hash_strength = server::HashStrength::Fast;
    return o;
  };
  // Sized before the threads start, so each thread fills its own slot and the vectors never move
  // their elements.
  std::vector<std::unique_ptr<server::GameServer>> servers(3);
  std::vector<std::string> errors(3);
  std::vector<std::thread> starting;
  for (int i = 0; i < 3; ++i) {
    starting.emplace_back([&, i] {
      // An exception leaving a thread would end the whole test program, so its text is kept and
      // checked on the main thread.
      try {
        servers[static_cast<std::size_t>(i)] = std::make_unique<server::GameServer>(options(i));
      } catch (const std::exception& e) {
        errors[static_cast<std::size_t>(i)] = e.what();
      }
    });
  }
  for (auto& t : starting) t.join();
  // Must come before servers[0] is used, because a server that failed to start leaves a null
  // pointer in its slot.
  for (const auto& e : errors) ASSERT_EQ(e, "");
  auto& store = servers[0]->app().store;
  // Counts the versions recorded more than once; one migration noted by two servers would make
  // this more than 0.
  const auto twice = store.read([](server::Tx& tx) {
    return tx
        .one(
            "SELECT COUNT(*) FROM (SELECT version FROM schema_migrations GROUP BY version HAVING COUNT(*) > "
            "1) d")
        ->i64(0);
  });
  EXPECT_EQ(twice, 0);
  EXPECT_EQ(store.read([](server::Tx& tx) { return tx.one("SELECT COUNT(*) FROM mini_games")->i64(0); }), 16);
  // A player made through one server signs in through another.
  const int a = servers[0]->start();
  const int b = servers[1]->start();
  httplib::Client ca("127.0.0.1", a), cb("127.0.0.1", b);
  auto guest = ca.Get("/user_management/create_random_user/?start_coin=77");
  ASSERT_TRUE(guest);
  const auto token = json::parse(guest->body).at("auth_token").get<std::string>();
  // The token was issued by the first server, so the second can know it and the 77 coins only
  // through the shared database.
  auto seen =
      cb.Get("/user_management/get_user_rank/", httplib::Headers{{"Authorization", "Token " + token}});
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->status, 200);
  EXPECT_EQ(json::parse(seen->body).at("coin"), 77);
}

TEST(Tls, ServesHttpsWithTheGivenCertificate) {
  TempDir dir;
  const auto cert = dir.path() + "/cert.pem";
  const auto key = dir.path() + "/key.pem";
  // Makes a self-signed certificate valid for one day; -nodes leaves the key without a passphrase,
  // so the server can load it unattended. The openssl program has to be installed where the test
  // runs.
  const auto cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout " + key +
                   " -out " + cert + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  server::ServerOptions opts;
  opts.host = "127.0.0.1";
  opts.port = 0;
  opts.data_dir = dir.path() + "/data";
  opts.tls_cert = cert;
  opts.tls_key = key;
  opts.threads = 4;
  opts.hash_strength = server::HashStrength::Fast;
  server::GameServer gs(opts);
  // Port 0 was asked for, so the returned number is the only way to learn which port is served.
  const int port = gs.start();
  httplib::SSLClient c("127.0.0.1", port);
  // No authority signed this certificate, so the client would refuse the connection if it verified
  // it.
  c.enable_server_certificate_verification(false);
  auto r = c.Get("/user_management/create_random_user/?start_coin=10");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(json::parse(r->body).at("coin"), 10);
  // Picture links name the scheme and the port really served.
  EXPECT_EQ(gs.app().media_url("x.svg"), "https://127.0.0.1:" + std::to_string(port) + "/media/x.svg");
  // Plain HTTP on the TLS port gets no answer.
  httplib::Client plain("127.0.0.1", port);
  // Keeps the wait for a reply short, two seconds, since this request is expected to fail.
  plain.set_read_timeout(2, 0);
  EXPECT_FALSE(plain.Get("/healthz"));
}

}  // namespace
}  // namespace norvane::test
