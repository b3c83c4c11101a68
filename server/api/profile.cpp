// The player's own profile (ranks, profile fields, inviter, unlimited period,
// level-up check), personal pages and the player search.
#include <algorithm>
#include <string>

#include "server/game/accounts.hpp"
#include "server/game/wallet.hpp"
#include "server/http/router.hpp"

namespace norvane::server {
namespace {

using nlohmann::json;

constexpr const char* saved = "ذخیره شد";

void rank_route(Ctx& ctx) {
  // One statement: no transaction needed around it.
  ctx.json(ctx.app.store.read_single([&](Tx& tx) { return user_json(tx, ctx.app, ctx.user_id, View::Own); }));
}

// Profile codes are indices of the client's drop-downs.
constexpr std::int64_t max_profile_code = 100;

// The home screen's age dialog and social id: any of the named fields, in any order.
void change_user_info_route(Ctx& ctx) {
  const auto age = ctx.opt_int("age_range", 0, max_profile_code);
  const auto gender = ctx.opt_int("gender", 0, max_profile_code);
  const auto education = ctx.opt_int("education", 0, max_profile_code);
  const auto province = ctx.opt_int("province", 0, max_profile_code);
  const auto insta = ctx.field("insta_id");
  if (insta && insta->size() > 64) throw bad_field("insta_id");
  if (!age && !gender && !education && !province && !insta) throw missing_field("age_range");
  ctx.app.store.write([&](Tx& tx) {
    const std::pair<const char*, std::optional<std::int64_t>> codes[] = {
        {"UPDATE users SET age_range = ? WHERE id = ?", age},
        {"UPDATE users SET gender = ? WHERE id = ?", gender},
        {"UPDATE users SET education = ? WHERE id = ?", education},
        {"UPDATE users SET province = ? WHERE id = ?", province},
    };
    for (const auto& [sql, value] : codes) {
      if (value) tx.exec(sql, {*value, ctx.user_id});
    }
    if (insta) tx.exec("UPDATE users SET insta_id = ? WHERE id = ?", {*insta, ctx.user_id});
  });
  ctx.iq("ok", saved);
}

// The profile screen's four drop-downs, all sent together.
void change_user_info_old_route(Ctx& ctx) {
  const auto gender = ctx.need_int("gender", 0, max_profile_code);
  const auto education = ctx.need_int("education", 0, max_profile_code);
  const auto province = ctx.need_int("province", 0, max_profile_code);
  const auto age = ctx.need_int("age_range", 0, max_profile_code);
  ctx.json(ctx.app.store.write([&](Tx& tx) {
    tx.exec("UPDATE users SET gender = ?, education = ?, province = ?, age_range = ? WHERE id = ?",
            {gender, education, province, age, ctx.user_id});
    return user_json(tx, ctx.app, ctx.user_id, View::Own);
  }));
}

void personal_page_route(Ctx& ctx) {
  const auto target = ctx.need_int("target_user_id", 1, INT64_MAX);
  ctx.json(ctx.app.store.read([&](Tx& tx) {
    if (!tx.one("SELECT id FROM users WHERE id = ?", {target})) {
      throw ApiError(404, "این بازیکن پیدا نشد.", std::nullopt, "not_found");
    }
    const bool own = target == ctx.user_id;
    auto games = tx.one("SELECT wins, losses, draws, coin FROM users WHERE id = ?", {target});
    json medals = json::array();
    for (const auto& m :
         tx.query("SELECT game, total, medal_url, extra_data FROM medals WHERE user_id = ? ORDER BY id",
                  {target})) {
      medals.push_back(
          json{{"game", m.i64(0)}, {"total", m.i64(1)}, {"medal_url", m.text(2)}, {"extra_data", m.text(3)}});
    }
    return json{
        {"user_profile", user_json(tx, ctx.app, target, own ? View::Own : View::Public)},
        {"minigames_average_time", mini_games_json(tx, target)},
        {"user_games_info",
         json{{"winners", games->f64(0)}, {"losers", games->f64(1)}, {"equals", games->f64(2)}}},
        // Another player's balance is theirs alone.
        {"coin", own ? games->i64(3) : 0},
        {"medals", medals},
    };
  }));
}

// Escapes LIKE's wildcards so a search for "a_b" finds only "a_b".
std::string like_pattern(const std::string& text) {
  std::string out = "%";
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out + "%";
}

std::size_t code_points(const std::string& s) {
  return static_cast<std::size_t>(
      std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Length as the client's text field counts it: a character beyond the basic plane counts twice.
std::size_t utf16_units(const std::string& s) {
  std::size_t n = 0;
  for (char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if ((b & 0xC0) != 0x80) n += b >= 0xF0 ? 2 : 1;
  }
  return n;
}

// The longest user name a player can choose.
constexpr std::size_t max_name_chars = 20;

void search_route(Ctx& ctx) {
  const auto& rules = ctx.app.opts.rules;
  auto text = ctx.field("search").value_or("");
  // The search page sends every text of three characters or more and takes any refusal
  // for a lost connection (it closes the page): only a shorter text is refused, and a
  // text that cannot match a name (blanks around it, longer than any name) finds nobody.
  if (utf16_units(text) < static_cast<std::size_t>(rules.search_min_chars)) {
    throw ApiError(400, "حداقل سه کاراکتر وارد کنيد");
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  if (code_points(text) < static_cast<std::size_t>(rules.search_min_chars) ||
      code_points(text) > max_name_chars) {
    ctx.json(json::array());
    return;
  }
  ctx.json(ctx.app.store.read([&](Tx& tx) {
    json out = json::array();
    for (const auto& r :
         tx.query("SELECT id FROM users WHERE username_lower LIKE ? ESCAPE '\\' AND isguest = 0 "
                  "ORDER BY CASE WHEN username_lower = ? THEN 0 ELSE 1 END, username_lower LIMIT ?",
                  {like_pattern(text),
                   [&] {
                     std::string l = text;
                     std::transform(l.begin(), l.end(), l.begin(),
                                    [](unsigned char c) { return std::tolower(c); });
                     return l;
                   }(),
                   std::int64_t{rules.search_max_results}})) {
      out.push_back(user_json(tx, ctx.app, r.i64(0), View::Public));
    }
    return out;
  }));
}

// Entering an inviter's code pays both players once; the reply is the inviter
// with the prize the invited player earned.
void set_inviter_route(Ctx& ctx) {
  App& app = ctx.app;
  auto code = ctx.need("code");
  while (!code.empty() && code.back() == ' ') code.pop_back();
  std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return std::tolower(c); });
  if (code.size() > 32) throw bad_field("code");
  const auto& invited_prize = app.opts.economy.values().at("prize_of_invited");
  const auto& inviter_prizes = app.opts.economy.values().at("prize_of_inviter");
  ctx.json(app.store.write([&](Tx& tx) {
    auto me = tx.one("SELECT inviter_id FROM users WHERE id = ?", {ctx.user_id});
    if (!me->is_null(0)) throw ApiError(400, "معرف شما قبلا ثبت شده است.", std::nullopt, "already_set");
    auto inviter = tx.one("SELECT id FROM users WHERE invitation_code = ?", {code});
    if (!inviter) throw ApiError(400, "کد معرف اشتباه است.", std::nullopt, "not_found");
    const auto inviter_id = inviter->i64(0);
    if (inviter_id == ctx.user_id)
      throw ApiError(400, "نمی‌توانی کد خودت را وارد کنی.", std::nullopt,
                     "own_code");
    tx.exec("UPDATE users SET inviter_id = ? WHERE id = ?", {inviter_id, ctx.user_id});
    const auto coin = invited_prize.value("coin", 0);
    const auto xp = invited_prize.value("xp", 0);
    move_coins(tx, ctx.user_id, coin, "set_inviter", std::to_string(inviter_id), app.now());
    if (xp > 0) add_xp(tx, ctx.user_id, xp, app.now());
    if (inviter_prizes.is_array() && !inviter_prizes.empty()) {
      const auto& p = inviter_prizes.front();
      move_coins(tx, inviter_id, p.value("coin", 0), "invited_player", std::to_string(ctx.user_id),
                 app.now());
      if (p.value("xp", 0) > 0) add_xp(tx, inviter_id, p.value("xp", 0), app.now());
    }
    auto u = user_json(tx, app, inviter_id, View::Public);
    u["reward"] = reward_json(coin, xp, invited_prize.value("score", 0.0), invited_prize.value("sundry", ""));
    return u;
  }));
}

// A period of unlimited matches; a running one is extended.
void unlimited_route(Ctx& ctx) {
  App& app = ctx.app;
  const auto price = app.opts.economy.integer("cost_unlimited_game");
  const auto hours = app.opts.economy.integer("cost_unlimited_time");
  ctx.json(app.store.write([&](Tx& tx) {
    pay_or_refuse(tx, ctx.user_id, price, "unlimited", "", app.now());
    auto row = tx.one("SELECT unlimited_until FROM users WHERE id = ?", {ctx.user_id});
    const auto from = std::max(row->i64(0), app.now());
    tx.exec("UPDATE users SET unlimited_until = ? WHERE id = ?",
            {from + std::int64_t{hours} * 3600, ctx.user_id});
    return user_json(tx, app, ctx.user_id, View::Own);
  }));
}

void add_level_route(Ctx& ctx) {
  App& app = ctx.app;
  ctx.json(app.store.write([&](Tx& tx) {
    const auto up = settle_levels(tx, ctx.user_id, app.now());
    return json{{"status", up.reached},
                {"description", up.reached ? "تبریک! به سطح " + std::to_string(up.level) + " رسیدی." : ""},
                {"level", up.level},
                {"xp", up.xp},
                {"next_xp", up.next_xp},
                {"rewards", reward_json(up.coin, 0, 0, "", nullptr, up.unlocked_games)}};
  }));
}

void setup(Router& r, App&) {
  r.add("GET", "/user_management/get_user_rank/", Auth::Token, rank_route);
  r.add("POST", "/user_management/change_user_info/", Auth::Token, change_user_info_route);
  r.add("PUT", "/user_management/change_user_info_old/", Auth::Token, change_user_info_old_route);
  r.add("GET", "/user_management/profile/", Auth::Token, personal_page_route);
  r.add("GET", "/user_management/search_in_users/", Auth::Token, search_route);
  r.add("POST", "/api/set_inviter/", Auth::Token, set_inviter_route);
  r.add("GET", "/user_management/unlimited/", Auth::Token, unlimited_route);
  r.add("GET", "/user_management/add_level/", Auth::Token, add_level_route);
}

[[maybe_unused]] const bool registered = register_area("profile", &setup);

}  // namespace
}  // namespace norvane::server
