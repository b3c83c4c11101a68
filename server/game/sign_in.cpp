#include "server/game/sign_in.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <charconv>

#include "server/app/crypto.hpp"
#include "server/game/accounts.hpp"
#include "server/game/limits.hpp"

namespace norvane::server::game {

namespace {

constexpr const char* wrong_credentials = "نام کاربری یا رمز عبور اشتباه است.";
constexpr const char* unknown_player = "کاربری با این مشخصات پیدا نشد.";
constexpr const char* too_many_tries =
    "تلاش‌های ناموفق زیاد بود. لطفا چند دقیقه دیگر دوباره "
    "امتحان "
    "کنید.";
constexpr const char* too_many_guests =
    "از این نشانی حساب مهمان زیادی ساخته شده است. لطفا بعدا دوباره امتحان کنید.";
constexpr const char* name_taken = "نام کاربری توسط فرد دیگری انتخاب شده است.";
constexpr const char* wrong_current = "رمز عبور فعلی اشتباه است.";

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

}  // namespace

std::int64_t start_coin_cap(const App& app) {
  const auto& rules = app.opts.rules;
  std::int64_t cap = rules.default_start_coin;
  auto it = app.opts.remote_config.find("start_coin");
  if (it != app.opts.remote_config.end() && it->is_string()) {
    const auto text = it->get<std::string>();
    std::int64_t v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec == std::errc{} && p == text.data() + text.size()) cap = v;
  }
  return std::clamp<std::int64_t>(cap, 0, rules.max_start_coin);
}

Session create_guest_account(App& app, std::optional<std::int64_t> asked, const std::string& address) {
  const auto& rules = app.opts.rules;
  const std::int64_t start =
      std::clamp<std::int64_t>(asked.value_or(rules.default_start_coin), 0, start_coin_cap(app));
  Session s;
  bool refused = false;
  // Guests arrive in bursts (every new install): their rows share commits.
  app.store.write_shared([&](Tx& tx) {
    refused = false;
    if (!take_event(tx, "guest:ip:" + address, 3600, rules.guests_per_address_per_hour, app.now())) {
      refused = true;
      return;
    }
    s.user = create_guest(tx, app, start);
    s.token = issue_token(tx, s.user, app.now());
  });
  if (refused) throw DomainError(ErrorKind::too_many, too_many_guests, std::nullopt, "too_many_guests");
  return s;
}

Session log_in(App& app, const std::string& identifier, const std::string& password,
               const std::string& address, const std::string& pushe_id) {
  const auto& rules = app.opts.rules;
  const std::string by_id = "login:id:" + lower(identifier);
  const std::string by_address = "login:ip:" + address;
  const std::int64_t window = rules.login_fail_window_seconds;
  struct Claim {
    bool refused = false;
    std::optional<std::int64_t> user;
    std::string password_hash;
    std::vector<std::pair<std::int64_t, std::string>> temporary;  // reset code id, hash
    std::int64_t address_event = 0;
  };
  // A try counts as failed from the start and is forgiven once the password proves
  // right, so parallel guesses cannot slip past the limit while their passwords are
  // being checked. (A limit of 0 is no limit.)
  const auto claim = app.store.write([&](Tx& tx) {
    Claim c;
    const auto now = app.now();
    lock_subjects(tx, {by_id, by_address});
    const auto over = [&](const std::string& subject, int limit) {
      return limit > 0 && count_events(tx, subject, window, now) >= limit;
    };
    if (over(by_id, rules.login_fail_limit_identifier) || over(by_address, rules.login_fail_limit_address)) {
      c.refused = true;
      return c;
    }
    add_event(tx, by_id, window, now);
    c.address_event = add_event(tx, by_address, window, now);
    c.user = find_by_identifier(tx, identifier);
    if (!c.user) return c;
    auto row = tx.one("SELECT password_hash FROM users WHERE id = ?", {*c.user});
    if (row && !row->is_null(0)) c.password_hash = row->text(0);
    // Only the newest temporary password counts, so a log-in checks at most two hashes.
    for (const auto& code :
         tx.query("SELECT id, code_hash FROM verification_codes WHERE user_id = ? AND channel = 'reset' AND "
                  "used = 0 AND code_hash <> '' AND expires_at > ? ORDER BY sent_at DESC, id DESC LIMIT 1",
                  {*c.user, now})) {
      c.temporary.emplace_back(code.i64(0), code.text(1));
    }
    return c;
  });
  if (claim.refused)
    throw DomainError(ErrorKind::forbidden, too_many_tries, std::nullopt, "too_many_attempts");
  if (!claim.user) throw DomainError(ErrorKind::not_found, unknown_player, std::nullopt, "not_found");

  const bool right = !claim.password_hash.empty() && app.passwords->verify(password, claim.password_hash);
  std::optional<std::int64_t> temporary;
  if (!right) {
    for (const auto& [id, hash] : claim.temporary) {
      if (app.passwords->verify(password, hash)) {
        temporary = id;
        break;
      }
    }
  }
  if (!right && !temporary) {
    throw DomainError(ErrorKind::forbidden, wrong_credentials, std::nullopt, "wrong_credentials");
  }

  Session s;
  s.user = *claim.user;
  const bool signed_in = app.store.write([&](Tx& tx) {
    if (right) {
      // The password checked must still be the player's: a change in between wins.
      auto row = tx.one("SELECT password_hash FROM users WHERE id = ?", {s.user});
      if (!row || row->text(0) != claim.password_hash) return false;
    }
    if (temporary) {
      // A temporary password works once, also when two log-ins send it at once.
      if (tx.exec("UPDATE verification_codes SET used = 1 WHERE id = ? AND used = 0", {*temporary}) == 0)
        return false;
    }
    clear_events(tx, by_id);
    drop_event(tx, claim.address_event);
    if (!pushe_id.empty()) tx.exec("UPDATE users SET pushe_id = ? WHERE id = ?", {pushe_id, s.user});
    s.token = issue_token(tx, s.user, app.now());
    if (temporary) {
      // Only this session may then set the new password without the old one.
      tx.exec("UPDATE users SET must_change_password = 1, temp_session = ? WHERE id = ?",
              {sha256_hex(s.token), s.user});
    }
    return true;
  });
  if (!signed_in)
    throw DomainError(ErrorKind::forbidden, wrong_credentials, std::nullopt, "wrong_credentials");
  spdlog::info("player {} signed in", s.user);
  return s;
}

std::int64_t sign_up(App& app, const std::string& username, const std::string& password,
                     const std::string& pushe_id) {
  if (auto p = username_problem(username)) throw DomainError(ErrorKind::invalid, *p);
  if (auto p = password_problem(password)) throw DomainError(ErrorKind::invalid, *p);
  const auto taken = [] {
    return DomainError(ErrorKind::invalid, name_taken, std::nullopt, "username_taken");
  };
  // A name already taken is refused before the costly hash.
  if (app.store.read_single([&](Tx& tx) { return find_by_username(tx, username).has_value(); }))
    throw taken();
  const auto hash = app.passwords->hash(password);
  try {
    const auto id = app.store.write([&](Tx& tx) {
      if (find_by_username(tx, username)) throw taken();
      const auto id = create_player(tx, app, username, hash);
      if (!pushe_id.empty()) tx.exec("UPDATE users SET pushe_id = ? WHERE id = ?", {pushe_id, id});
      return id;
    });
    spdlog::info("player {} signed up", id);
    return id;
  } catch (const UniqueViolation&) {
    // Two sign-ups with one name at once: the second loses here.
    throw taken();
  }
}

std::string send_temporary_password(App& app, const std::string& identifier, const std::string& address) {
  struct Claim {
    std::int64_t code_id = 0;
    std::string channel, to;
  };
  const auto now = app.now();
  // The sending slot is claimed first (a row no log-in accepts yet), so the hash is
  // computed only for a request that will really send.
  const auto claim = app.store.write([&](Tx& tx) {
    auto id = find_by_identifier(tx, identifier);
    if (!id) throw DomainError(ErrorKind::invalid, unknown_player, std::nullopt, "not_found");
    auto row = tx.one("SELECT email, mobile FROM users WHERE id = ?", {*id});
    const auto email = row->text(0);
    const auto mobile = row->text(1);
    const std::string to = mobile.empty() ? email : mobile;
    const std::string by_destination = "code:to:" + to;
    const std::string by_address = "code:ip:" + address;
    lock_subjects(tx, {"reset:" + std::to_string(*id), by_destination, by_address});
    if (email.empty() && mobile.empty()) {
      throw DomainError(ErrorKind::invalid, "برای این حساب ایمیل یا شماره موبایلی ثبت نشده است.",
                        std::nullopt, "no_contact");
    }
    auto last =
        tx.one("SELECT MAX(sent_at) FROM verification_codes WHERE user_id = ? AND channel = 'reset'", {*id});
    if (last && !last->is_null(0) && now - last->i64(0) < app.opts.rules.code_resend_seconds) {
      throw DomainError(ErrorKind::invalid,
                        "رمز موقت به تازگی فرستاده شده است. لطفا کمی بعد دوباره امتحان کنید.", std::nullopt,
                        "wait");
    }
    // The same hourly limits as the confirmation codes: per number or address sent to
    // and per requesting address.
    const auto& rules = app.opts.rules;
    const auto over = [&](const std::string& subject, int limit) {
      return limit > 0 && count_events(tx, subject, 3600, now) >= limit;
    };
    if (over(by_destination, rules.codes_per_destination_per_hour) ||
        over(by_address, rules.codes_per_address_per_hour)) {
      throw DomainError(ErrorKind::invalid, "کدهای زیادی درخواست شده است. لطفا بعدا دوباره امتحان کنید.",
                        std::nullopt, "too_many_codes");
    }
    add_event(tx, by_destination, 3600, now);
    add_event(tx, by_address, 3600, now);
    Claim c{0, mobile.empty() ? "email" : "sms", to};
    // A new temporary password replaces the older ones.
    tx.exec("UPDATE verification_codes SET used = 1 WHERE user_id = ? AND channel = 'reset' AND used = 0",
            {*id});
    c.code_id = tx.insert_id(
        "INSERT INTO verification_codes (user_id, channel, destination, code_hash, sent_at, expires_at) "
        "VALUES (?, 'reset', ?, '', ?, ?) RETURNING id",
        {*id, c.to, now, now});
    return c;
  });
  // A temporary password works beside the old one for an hour; whoever knows only
  // the user name cannot lock the owner out.
  const auto password = random_code(10);
  const auto hash = app.passwords->hash(password);
  app.store.write([&](Tx& tx) {
    tx.exec("UPDATE verification_codes SET code_hash = ?, expires_at = ? WHERE id = ?",
            {hash, now + 3600, claim.code_id});
  });
  app.sender.send(claim.channel, claim.to, password);
  return claim.channel;
}

void change_credentials(App& app, std::int64_t user, const std::string& session_token,
                        const CredentialChange& change) {
  if (change.username) {
    if (auto p = username_problem(*change.username)) throw DomainError(ErrorKind::invalid, *p);
  }
  if (change.password) {
    if (auto p = password_problem(*change.password)) throw DomainError(ErrorKind::invalid, *p);
  }
  const auto taken = [] {
    return DomainError(ErrorKind::invalid, name_taken, std::nullopt, "username_taken");
  };
  // The password hash the checks below were made against; the change applies only
  // while it is still the player's.
  std::optional<std::string> checked_hash;
  std::optional<std::string> new_hash;
  if (change.password) {
    struct Current {
      std::optional<std::string> hash;
      bool forced = false;
    };
    const auto current = app.store.read([&](Tx& tx) {
      auto row =
          tx.one("SELECT password_hash, must_change_password, temp_session FROM users WHERE id = ?", {user});
      Current c;
      if (!row->is_null(0)) c.hash = row->text(0);
      // Made to choose a new password by a temporary one: only the session that
      // signed in with it may skip the current password.
      c.forced =
          row->i64(1) != 0 && !row->is_null(2) && equal_secret(row->text(2), sha256_hex(session_token));
      return c;
    });
    checked_hash = current.hash.value_or("");
    // A registered player proves the current password to change it; a guest setting
    // a first one, or a player made to choose a new one, does not.
    if (current.hash && !current.forced) {
      if (!change.current_password || !app.passwords->verify(*change.current_password, *current.hash)) {
        throw DomainError(ErrorKind::invalid, wrong_current, std::nullopt, "wrong_password");
      }
    }
    new_hash = app.passwords->hash(*change.password);
  }
  try {
    app.store.write([&](Tx& tx) {
      if (checked_hash) {
        auto row = tx.one("SELECT password_hash FROM users WHERE id = ?", {user});
        if (row->text(0) != *checked_hash) {
          throw DomainError(ErrorKind::invalid, wrong_current, std::nullopt, "wrong_password");
        }
      }
      // A user name change needs no password. The profile screen keeps sending the
      // current password it was given earlier, which is stale once the password was
      // changed in the same screen, so it is not checked here.
      if (change.username) {
        auto other = find_by_username(tx, *change.username);
        if (other && *other != user) throw taken();
        tx.exec("UPDATE users SET username = ?, username_lower = ? WHERE id = ?",
                {*change.username, lower(*change.username), user});
      }
      if (new_hash) {
        tx.exec(
            "UPDATE users SET password_hash = ?, isguest = 0, must_change_password = 0, temp_session = NULL "
            "WHERE id = ?",
            {*new_hash, user});
        // Every other session ends; the one that changed the password goes on.
        revoke_tokens(tx, user, session_token);
      }
    });
  } catch (const UniqueViolation&) {
    throw taken();
  }
  if (new_hash && app.hooks.tokens_revoked) app.hooks.tokens_revoked(user);
}

}  // namespace norvane::server::game
