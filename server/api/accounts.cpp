// Guest play, sign-up, log-in, forgotten password, user name and password changes.
#include "server/game/accounts.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "server/app/crypto.hpp"
#include "server/http/router.hpp"

namespace norvane::server {
namespace {

using nlohmann::json;

constexpr const char* wrong_credentials = "نام کاربری یا رمز عبور اشتباه است.";
constexpr const char* unknown_player = "کاربری با این مشخصات پیدا نشد.";
constexpr const char* too_many_tries =
    "تلاش‌های ناموفق زیاد بود. لطفا چند دقیقه دیگر دوباره "
    "امتحان "
    "کنید.";
constexpr const char* name_taken = "نام کاربری توسط فرد دیگری انتخاب شده است.";

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Failed log-ins are counted per identifier and per address over a window; past
// the limit every try is refused until the window has moved on.
void check_attempts(Tx& tx, const App& app, const std::string& identifier, const std::string& addr) {
  const auto since = app.now() - app.opts.rules.login_fail_window_seconds;
  const auto by_id = tx.one("SELECT COUNT(*) FROM login_failures WHERE subject = ? AND at > ?",
                            {"id:" + lower(identifier), since})
                         ->i64(0);
  const auto by_addr =
      tx.one("SELECT COUNT(*) FROM login_failures WHERE subject = ? AND at > ?", {"ip:" + addr, since})
          ->i64(0);
  if (by_id >= app.opts.rules.login_fail_limit_identifier ||
      by_addr >= app.opts.rules.login_fail_limit_address) {
    throw ApiError(403, too_many_tries, std::nullopt, "too_many_attempts");
  }
}

void note_failure(App& app, const std::string& identifier, const std::string& addr) {
  app.store.write([&](Tx& tx) {
    // Failures older than the window no longer count: drop them so the table stays small.
    tx.exec("DELETE FROM login_failures WHERE at <= ?",
            {app.now() - app.opts.rules.login_fail_window_seconds});
    tx.exec("INSERT INTO login_failures (subject, at) VALUES (?, ?)", {"id:" + lower(identifier), app.now()});
    tx.exec("INSERT INTO login_failures (subject, at) VALUES (?, ?)", {"ip:" + addr, app.now()});
  });
}

// Accepts the password, or a temporary one from a forgotten-password request
// (which then makes the player choose a new password).
enum class Credential { Wrong, Password, Temporary };

Credential check_credential(Tx& tx, const App& app, std::int64_t user_id, const std::string& password) {
  auto row = tx.one("SELECT password_hash FROM users WHERE id = ?", {user_id});
  if (row && !row->is_null(0) && verify_password(password, row->text(0))) return Credential::Password;
  for (const auto& code : tx.query("SELECT id, code_hash FROM verification_codes WHERE user_id = ? AND "
                                   "channel = 'reset' AND used = 0 AND "
                                   "expires_at > ?",
                                   {user_id, app.now()})) {
    if (verify_password(password, code.text(1))) {
      tx.exec("UPDATE verification_codes SET used = 1 WHERE id = ?", {code.i64(0)});
      tx.exec("UPDATE users SET must_change_password = 1 WHERE id = ?", {user_id});
      return Credential::Temporary;
    }
  }
  return Credential::Wrong;
}

// Shared by the log-in and the token-after-sign-up requests; gives (user, token).
std::pair<std::int64_t, std::string> sign_in(Ctx& ctx, const std::string& identifier,
                                             const std::string& password) {
  App& app = ctx.app;
  const auto pushe = ctx.field("pushe_id").value_or("");
  enum class Outcome { Ok, Unknown, Wrong } outcome = Outcome::Ok;
  std::int64_t user = 0;
  std::string token;
  app.store.write([&](Tx& tx) {
    check_attempts(tx, app, identifier, ctx.req.remote_addr);
    auto id = find_by_identifier(tx, identifier);
    if (!id) {
      outcome = Outcome::Unknown;
      return;
    }
    if (check_credential(tx, app, *id, password) == Credential::Wrong) {
      outcome = Outcome::Wrong;
      return;
    }
    user = *id;
    tx.exec("DELETE FROM login_failures WHERE subject = ?", {"id:" + lower(identifier)});
    if (!pushe.empty()) tx.exec("UPDATE users SET pushe_id = ? WHERE id = ?", {pushe, user});
    token = issue_token(tx, user, app.now());
  });
  if (outcome != Outcome::Ok) {
    note_failure(app, identifier, ctx.req.remote_addr);
    if (outcome == Outcome::Unknown) throw ApiError(404, unknown_player, std::nullopt, "not_found");
    throw ApiError(403, wrong_credentials, std::nullopt, "wrong_credentials");
  }
  spdlog::info("player {} signed in", user);
  return {user, token};
}

void create_guest_route(Ctx& ctx) {
  App& app = ctx.app;
  const auto& rules = app.opts.rules;
  auto asked = ctx.opt_int("start_coin", INT32_MIN, INT32_MAX).value_or(rules.default_start_coin);
  const std::int64_t start = std::clamp<std::int64_t>(asked, 0, rules.max_start_coin);
  std::string token;
  std::int64_t id = 0;
  // Guests arrive in bursts (every new install): their rows share commits.
  app.store.write_shared([&](Tx& tx) {
    id = create_guest(tx, app, start);
    token = issue_token(tx, id, app.now());
  });
  // Read after the commit, so the write lock is held as briefly as possible.
  auto out = app.store.read([&](Tx& tx) { return user_json(tx, app, id, View::Own); });
  out["auth_token"] = token;
  ctx.json(out);
}

void login_route(Ctx& ctx) {
  const auto identifier = ctx.need("identifier");
  const auto password = ctx.need("password");
  auto [user, token] = sign_in(ctx, identifier, password);
  (void)user;
  ctx.json(json{{"status", "ok"}, {"description", "خوش آمدید."}, {"auth_token", token}});
}

void token_login_route(Ctx& ctx) {
  const auto username = ctx.need("username");
  const auto password = ctx.need("password");
  const auto signed_in = sign_in(ctx, username, password);
  const std::int64_t user = signed_in.first;
  auto u = ctx.app.store.read([&](Tx& tx) { return user_json(tx, ctx.app, user, View::Own); });
  u["auth_token"] = signed_in.second;
  ctx.json(u);
}

void sign_up_route(Ctx& ctx) {
  App& app = ctx.app;
  const auto username = ctx.field("username").value_or("");
  const auto password = ctx.field("password").value_or("");
  if (auto p = username_problem(username)) throw ApiError(400, *p);
  if (auto p = password_problem(password)) throw ApiError(400, *p);
  const auto pushe = ctx.field("pushe_id").value_or("");
  json out;
  try {
    out = app.store.write([&](Tx& tx) {
      if (find_by_username(tx, username)) throw ApiError(400, name_taken, std::nullopt, "username_taken");
      const auto id = create_player(tx, app, username, password);
      if (!pushe.empty()) tx.exec("UPDATE users SET pushe_id = ? WHERE id = ?", {pushe, id});
      return user_json(tx, app, id, View::Own);
    });
  } catch (const UniqueViolation&) {
    // Two sign-ups with one name at once: the second loses here.
    throw ApiError(400, name_taken, std::nullopt, "username_taken");
  }
  spdlog::info("player {} signed up", out["id"].get<std::int64_t>());
  ctx.json(out);
}

void forget_password_route(Ctx& ctx) {
  App& app = ctx.app;
  const auto identifier = ctx.need("identifier");
  struct Send {
    std::string channel, to, password;
  };
  std::optional<Send> send;
  app.store.write([&](Tx& tx) {
    auto id = find_by_identifier(tx, identifier);
    if (!id) throw ApiError(400, unknown_player, std::nullopt, "not_found");
    auto row = tx.one("SELECT email, mobile FROM users WHERE id = ?", {*id});
    const auto email = row->text(0);
    const auto mobile = row->text(1);
    if (email.empty() && mobile.empty()) {
      throw ApiError(400, "برای این حساب ایمیل یا شماره موبایلی ثبت نشده است.", std::nullopt, "no_contact");
    }
    auto last =
        tx.one("SELECT MAX(sent_at) FROM verification_codes WHERE user_id = ? AND channel = 'reset'", {*id});
    if (last && !last->is_null(0) && app.now() - last->i64(0) < app.opts.rules.code_resend_seconds) {
      throw ApiError(400, "رمز موقت به تازگی فرستاده شده است. لطفا کمی بعد دوباره امتحان کنید.", std::nullopt,
                     "wait");
    }
    // A temporary password works beside the old one for an hour; whoever knows only
    // the user name cannot lock the owner out.
    Send s{mobile.empty() ? "email" : "sms", mobile.empty() ? email : mobile, random_code(10)};
    tx.exec(
        "INSERT INTO verification_codes (user_id, channel, destination, code_hash, sent_at, expires_at) "
        "VALUES "
        "(?, 'reset', ?, ?, ?, ?)",
        {*id, s.to, hash_password(s.password, app.opts.hash_strength), app.now(), app.now() + 3600});
    send = s;
  });
  app.sender.send(send->channel, send->to, send->password);
  ctx.json(json{{"status", "ok"},
                {"description", send->channel == "sms" ? "رمز عبور موقت به شماره موبایل شما فرستاده شد."
                                                       : "رمز عبور موقت به ایمیل شما فرستاده شد."},
                {"auth_token", ""}});
}

void change_username_pass_route(Ctx& ctx) {
  App& app = ctx.app;
  const auto new_username = ctx.field("new_username");
  const auto new_password = ctx.field("new_password");
  const auto current = ctx.field("current_password");
  if (!new_username && !new_password) throw missing_field("new_username");
  if (new_username) {
    if (auto p = username_problem(*new_username)) throw ApiError(400, *p);
  }
  if (new_password) {
    if (auto p = password_problem(*new_password)) throw ApiError(400, *p);
  }
  const auto new_hash = new_password
                            ? std::optional<std::string>(hash_password(*new_password, app.opts.hash_strength))
                            : std::nullopt;
  json out;
  try {
    out = app.store.write([&](Tx& tx) {
      const auto id = ctx.user_id;
      auto row = tx.one("SELECT password_hash, must_change_password FROM users WHERE id = ?", {id});
      const bool has_password = !row->is_null(0);
      const bool forced = row->i64(1) != 0;
      // A registered player proves the current password to change it; a guest setting
      // a first one, or a player made to choose a new one, does not.
      if (new_password && has_password && !forced) {
        if (!current || !verify_password(*current, row->text(0))) {
          throw ApiError(400, "رمز عبور فعلی اشتباه است.", std::nullopt, "wrong_password");
        }
      }
      // A user name change needs no password. The profile screen keeps sending the
      // current password it was given earlier, which is stale once the password was
      // changed in the same screen, so it is not checked here.
      if (new_username) {
        auto other = find_by_username(tx, *new_username);
        if (other && *other != id) throw ApiError(400, name_taken, std::nullopt, "username_taken");
        tx.exec("UPDATE users SET username = ?, username_lower = ? WHERE id = ?",
                {*new_username, lower(*new_username), id});
      }
      if (new_hash) {
        tx.exec("UPDATE users SET password_hash = ?, isguest = 0, must_change_password = 0 WHERE id = ?",
                {*new_hash, id});
        // Every other session ends; the one that changed the password goes on.
        revoke_tokens(tx, id, ctx.token);
      }
      return user_json(tx, app, id, View::Own);
    });
  } catch (const UniqueViolation&) {
    throw ApiError(400, name_taken, std::nullopt, "username_taken");
  }
  if (new_hash && app.hooks.tokens_revoked) app.hooks.tokens_revoked(ctx.user_id);
  ctx.json(out);
}

void setup(Router& r, App&) {
  r.add("GET", "/user_management/create_random_user/", Auth::None, create_guest_route);
  r.add("POST", "/user_management/login/", Auth::None, login_route);
  r.add("POST", "/user_management/", Auth::None, sign_up_route);
  r.add("POST", "/auth/token/login/", Auth::None, token_login_route);
  r.add("POST", "/user_management/forget_password/", Auth::None, forget_password_route);
  r.add("POST", "/user_management/change_username_pass/", Auth::Token, change_username_pass_route);
}

[[maybe_unused]] const bool registered = register_area("accounts", &setup);

}  // namespace
}  // namespace norvane::server
