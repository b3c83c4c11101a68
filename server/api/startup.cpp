// Start-up data: version check, initial data, A/B values, extra-data flags, analytics counters.
#include <charconv>
#include <cmath>

#include "server/game/accounts.hpp"
#include "server/game/wallet.hpp"
#include "server/http/router.hpp"

namespace norvane::server {
namespace {

using nlohmann::json;

void version_route(Ctx& ctx) {
  auto out = ctx.app.store.read([&](Tx& tx) {
    auto row = tx.one(
        "SELECT id, version_number, description, app_link, mandatory FROM app_versions ORDER BY released_at "
        "DESC, id "
        "DESC LIMIT 1");
    if (!row) throw ApiError(404, texts::not_found, std::nullopt, "not_found");
    return json{{"id", row->i64(0)},
                {"version_number", row->text(1)},
                {"description", row->text(2)},
                {"app_link", row->text(3)},
                {"mandatory", row->i64(4) != 0}};
  });
  ctx.json(out);
}

void remote_config_route(Ctx& ctx) {
  ctx.json(ctx.app.opts.remote_config);
}

json products_json(Tx& tx, const App& app) {
  json shelves = json::array();
  for (const auto& list : tx.query("SELECT id, name FROM product_lists ORDER BY id")) {
    json products = json::array();
    for (const auto& p : tx.query("SELECT id, name, icon, items, price, price_in_coins FROM products WHERE "
                                  "list_id = ? ORDER BY id",
                                  {list.i64(0)})) {
      products.push_back(json{{"id", p.i64(0)},
                              {"name", p.text(1)},
                              {"icon", app.media_url(p.text(2))},
                              {"items", p.text(3)},
                              {"price", p.i64(4)},
                              {"price_type", p.i64(5) != 0},
                              {"list", list.i64(0)}});
    }
    shelves.push_back(json{{"name", list.text(1)}, {"products", products}});
  }
  return shelves;
}

// Results the player earned in events and has not seen yet. Their prizes are booked
// now, after the profile was read: the client adds them to the balance it was sent.
json deliver_event_rewards(Tx& tx, const App& app, std::int64_t user_id) {
  json out = json::array();
  for (const auto& r :
       tx.query("SELECT id, type, rank, score, extra_data, coin, xp, reward_score, sundry, medal_game, "
                "medal_total, "
                "medal_url FROM event_rewards WHERE user_id = ? AND delivered = 0 ORDER BY id",
                {user_id})) {
    json medal = nullptr;
    if (!r.is_null(9)) {
      medal = json{{"game", r.i64(9)}, {"total", r.i64(10)}, {"medal_url", r.text(11)}, {"extra_data", ""}};
    }
    out.push_back(json{{"score", r.f64(3)},
                       {"extra_data", r.text(4)},
                       {"type", r.i64(1)},
                       {"rank", r.i64(2)},
                       {"reward", reward_json(r.i64(5), r.i64(6), r.f64(7), r.text(8), medal)}});
    tx.exec("UPDATE event_rewards SET delivered = 1 WHERE id = ?", {r.i64(0)});
    move_coins(tx, user_id, r.i64(5), "event_reward", std::to_string(r.i64(0)), app.now());
    if (r.i64(6) > 0) tx.exec("UPDATE users SET xp = xp + ? WHERE id = ?", {r.i64(6), user_id});
    if (r.f64(7) != 0.0) {
      tx.exec("UPDATE users SET score = score + ? WHERE id = ?", {r.f64(7), user_id});
    }
  }
  return out;
}

void initial_route(Ctx& ctx) {
  App& app = ctx.app;
  const auto pushe = ctx.field("pushe_id");
  const auto device = ctx.field("device_unique_id");
  auto out = app.store.write([&](Tx& tx) {
    const auto id = ctx.user_id;
    if (pushe && !pushe->empty()) tx.exec("UPDATE users SET pushe_id = ? WHERE id = ?", {*pushe, id});
    if (device && !device->empty()) tx.exec("UPDATE users SET device_id = ? WHERE id = ?", {*device, id});
    json init;
    init["mini_games"] = mini_games_json(tx, id);
    init["config"] = app.opts.economy.values();
    init["user_profile"] = user_json(tx, app, id, View::Own);
    auto info = info_json(tx, id, app.now());
    init["pay_daily_prize"] = info["pay_daily_prize"];
    init["extra_data"] = info;
    json rules = json::array();
    for (const auto& r : tx.query("SELECT body FROM game_rules ORDER BY position"))
      rules.push_back(r.text(0));
    init["game_rules"] = rules;
    init["products"] = products_json(tx, app);
    init["challenge"] = app.hooks.current_challenge ? app.hooks.current_challenge(tx, id) : json(nullptr);
    init["event_rewards"] = deliver_event_rewards(tx, app, id);
    return init;
  });
  ctx.json(out);
}

void extra_data_route(Ctx& ctx) {
  const auto key = ctx.need("key");
  const auto value = ctx.need("value");
  if (!client_flag(key)) throw bad_field("key");
  std::string v = value;
  for (auto& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (v != "true" && v != "false") throw bad_field("value");
  ctx.app.store.write([&](Tx& tx) { set_flag(tx, ctx.user_id, key, v == "true"); });
  ctx.iq("ok", "ذخیره شد");
}

void analytics_route(Ctx& ctx) {
  const auto key = ctx.need("key");
  const auto text = ctx.need("value");
  if (key.size() > 40) throw bad_field("key");
  for (char c : key) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) throw bad_field("key");
  }
  // The client writes the number in its own default form: "1", "-20", "2.5", maybe a Unicode minus.
  std::string t = text;
  if (t.rfind("\xE2\x88\x92", 0) == 0) t.replace(0, 3, "-");
  double value = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (ec != std::errc{} || p != t.data() + t.size() || !std::isfinite(value)) throw bad_field("value");
  ctx.app.store.write([&](Tx& tx) {
    tx.exec(
        "INSERT INTO analytics (user_id, name, total, times) VALUES (?, ?, ?, 1) "
        "ON CONFLICT (user_id, name) DO UPDATE SET total = analytics.total + excluded.total, "
        "times = analytics.times + 1",
        {ctx.user_id, key, value});
  });
  ctx.iq("ok", "ثبت شد");
}

void setup(Router& r, App&) {
  r.add("GET", "/api/app-version/get_last_version/", Auth::None, version_route);
  r.add("GET", "/api/remote_config/", Auth::None, remote_config_route);
  r.add("GET", "/api/initial/", Auth::Token, initial_route);
  r.add("POST", "/user_management/add_extra_data/", Auth::Token, extra_data_route);
  r.add("PUT", "/user_management/add_extra_data/", Auth::Token, extra_data_route);
  r.add("PUT", "/api/send_analytics_data/", Auth::Token, analytics_route);
}

[[maybe_unused]] const bool registered = register_area("startup", &setup);

}  // namespace
}  // namespace norvane::server
