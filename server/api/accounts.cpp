// Guest play, sign-up, log-in, forgotten password, user name and password changes.
#include "server/game/accounts.hpp"

#include "server/game/sign_in.hpp"
#include "server/http/router.hpp"

namespace norvane::server {
namespace {

using nlohmann::json;

json own_record(App& app, std::int64_t user) {
  return app.store.read_single([&](Tx& tx) { return user_json(tx, app, user, View::Own); });
}

void create_guest_route(Ctx& ctx) {
  App& app = ctx.app;
  const auto asked = ctx.opt_int("start_coin", INT32_MIN, INT32_MAX);
  const auto s = game::create_guest_account(app, asked, ctx.req.remote_addr);
  // Read after the commit, so the write lock is held as briefly as possible.
  auto out = own_record(app, s.user);
  out["auth_token"] = s.token;
  ctx.json(out);
}

void login_route(Ctx& ctx) {
  const auto identifier = ctx.need("identifier");
  const auto password = ctx.need("password");
  const auto s =
      game::log_in(ctx.app, identifier, password, ctx.req.remote_addr, ctx.field("pushe_id").value_or(""));
  ctx.json(json{{"status", "ok"}, {"description", "خوش آمدید."}, {"auth_token", s.token}});
}

void token_login_route(Ctx& ctx) {
  const auto username = ctx.need("username");
  const auto password = ctx.need("password");
  const auto s =
      game::log_in(ctx.app, username, password, ctx.req.remote_addr, ctx.field("pushe_id").value_or(""));
  auto u = own_record(ctx.app, s.user);
  u["auth_token"] = s.token;
  ctx.json(u);
}

void sign_up_route(Ctx& ctx) {
  const auto id = game::sign_up(ctx.app, ctx.field("username").value_or(""),
                                ctx.field("password").value_or(""), ctx.field("pushe_id").value_or(""));
  ctx.json(own_record(ctx.app, id));
}

void forget_password_route(Ctx& ctx) {
  const auto channel = game::send_temporary_password(ctx.app, ctx.need("identifier"), ctx.req.remote_addr);
  ctx.json(json{{"status", "ok"},
                {"description", channel == "sms" ? "رمز عبور موقت به شماره موبایل شما فرستاده شد."
                                                 : "رمز عبور موقت به ایمیل شما فرستاده شد."},
                {"auth_token", ""}});
}

void change_username_pass_route(Ctx& ctx) {
  game::CredentialChange change{ctx.field("new_username"), ctx.field("new_password"),
                                ctx.field("current_password")};
  if (!change.username && !change.password) throw missing_field("new_username");
  game::change_credentials(ctx.app, ctx.user_id, ctx.token, change);
  ctx.json(own_record(ctx.app, ctx.user_id));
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
