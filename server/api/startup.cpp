// Start-up data: version check, initial data, A/B values, extra-data flags, analytics counters.
#include "server/game/startup.hpp"

#include "server/http/router.hpp"

namespace norvane::server {
namespace {

using nlohmann::json;

void version_route(Ctx& ctx) {
  // The version field is handed on as an optional, so a client that does not send current_version
  // still gets an answer from version_for.
  const auto v = game::version_for(ctx.app, ctx.field("current_version"));
  ctx.json(json{{"id", v.id},
                {"version_number", v.number},
                {"description", v.description},
                {"app_link", v.link},
                {"mandatory", v.mandatory}});
}

void remote_config_route(Ctx& ctx) {
  ctx.json(ctx.app.opts.remote_config);
}

void initial_route(Ctx& ctx) {
  auto d = game::initial_data(ctx.app, ctx.user_id, ctx.field("pushe_id"), ctx.field("device_unique_id"));
  json init;
  init["mini_games"] = std::move(d.mini_games);
  init["config"] = std::move(d.economy);
  init["user_profile"] = std::move(d.user_profile);
  // This must come before the next line, which moves d.info away; swapped, the lookup would run on
  // a moved-from value. The flag therefore reaches the client twice, here and inside extra_data.
  init["pay_daily_prize"] = d.info["pay_daily_prize"];
  init["extra_data"] = std::move(d.info);
  init["game_rules"] = d.rules;
  init["products"] = std::move(d.products);
  init["challenge"] = std::move(d.challenge);
  init["event_rewards"] = std::move(d.event_rewards);
  ctx.json(init);
}

void extra_data_route(Ctx& ctx) {
  game::set_client_flag(ctx.app, ctx.user_id, ctx.need("key"), ctx.need("value"));
  ctx.iq("ok", "ذخیره شد");
}

void analytics_route(Ctx& ctx) {
  game::add_analytics(ctx.app, ctx.user_id, ctx.need("key"), ctx.need("value"));
  ctx.iq("ok", "ثبت شد");
}

void setup(Router& r, App&) {
  // This route and the next ask for no token, so their handlers must not rely on ctx.user_id.
  r.add("GET", "/api/app-version/get_last_version/", Auth::None, version_route);
  r.add("GET", "/api/remote_config/", Auth::None, remote_config_route);
  r.add("GET", "/api/initial/", Auth::Token, initial_route);
  // POST and PUT share one handler, so either method stores the flag in the same way.
  r.add("POST", "/user_management/add_extra_data/", Auth::Token, extra_data_route);
  r.add("PUT", "/user_management/add_extra_data/", Auth::Token, extra_data_route);
  r.add("PUT", "/api/send_analytics_data/", Auth::Token, analytics_route);
}

// Initialising this constant is what registers the area; nothing reads it afterwards, hence
// maybe_unused.
[[maybe_unused]] const bool registered = register_area("startup", &setup);

}  // namespace
}  // namespace norvane::server
