// The player's own profile (ranks, profile fields, inviter, unlimited period,
// level-up check), personal pages and the player search.
#include "server/game/profile.hpp"

#include "server/http/router.hpp"

namespace norvane::server {
namespace {

using game::max_profile_code;
using nlohmann::json;

constexpr const char* saved = "ذخیره شد";

// Handlers that change the profile call this after the change has returned, so the reply is read
// from the store and shows the new values.
json own_record(Ctx& ctx) {
  // One statement: no transaction needed around it.
  return ctx.app.store.read_single([&](Tx& tx) { return user_json(tx, ctx.app, ctx.user_id, View::Own); });
}

void rank_route(Ctx& ctx) {
  ctx.json(own_record(ctx));
}

// The home screen's age dialog and social id: any of the named fields, in any order.
void change_user_info_route(Ctx& ctx) {
  // The values fill ProfileCodes by position, so this order must follow the struct's members. A
  // field that was not sent stays an empty optional.
  game::ProfileCodes codes{ctx.opt_int("age_range", 0, max_profile_code),
                           ctx.opt_int("gender", 0, max_profile_code),
                           ctx.opt_int("education", 0, max_profile_code),
                           ctx.opt_int("province", 0, max_profile_code), ctx.field("insta_id")};
  // Only presence is tested, not the value: age_range=0 counts as sent and passes. When all five
  // are absent the error names age_range, though any one of them would have been enough.
  if (!codes.age_range && !codes.gender && !codes.education && !codes.province && !codes.insta_id)
    throw missing_field("age_range");
  game::set_profile_codes(ctx.app, ctx.user_id, codes);
  ctx.iq("ok", saved);
}

// The profile screen's four drop-downs, all sent together.
void change_user_info_old_route(Ctx& ctx) {
  // insta_id is not read here and keeps its default. All four codes are read before the single
  // call that stores them, so a refused field leaves the profile as it was.
  game::ProfileCodes codes;
  codes.gender = ctx.need_int("gender", 0, max_profile_code);
  codes.education = ctx.need_int("education", 0, max_profile_code);
  codes.province = ctx.need_int("province", 0, max_profile_code);
  codes.age_range = ctx.need_int("age_range", 0, max_profile_code);
  game::set_profile_codes(ctx.app, ctx.user_id, codes);
  ctx.json(own_record(ctx));
}

void personal_page_route(Ctx& ctx) {
  const auto target = ctx.need_int("target_user_id", 1, INT64_MAX);
  // Both ids are passed on: the first is the player asking, the second the one whose page is
  // shown.
  const auto page = game::personal_page(ctx.app, ctx.user_id, target);
  json medals = json::array();
  for (const auto& m : page.medals) {
    medals.push_back(
        json{{"game", m.game}, {"total", m.total}, {"medal_url", m.url}, {"extra_data", m.extra}});
  }
  // The three counts are cast to double so that they are written as JSON floats: 3 wins go out as
  // 3.0.
  ctx.json(json{
      {"user_profile", page.profile},
      {"minigames_average_time", page.mini_games},
      {"user_games_info", json{{"winners", static_cast<double>(page.wins)},
                               {"losers", static_cast<double>(page.losses)},
                               {"equals", static_cast<double>(page.draws)}}},
      {"coin", page.coin},
      {"medals", medals},
  });
}

void search_route(Ctx& ctx) {
  json out = json::array();
  // A missing search field is treated as an empty search text. The results belong to this loop
  // alone, so each entry is moved into the reply, not copied.
  for (auto& u : game::search_players(ctx.app, ctx.field("search").value_or(""))) out.push_back(std::move(u));
  ctx.json(out);
}

// Entering an inviter's code pays both players once; the reply is the inviter
// with the prize the invited player earned.
void set_inviter_route(Ctx& ctx) {
  auto r = game::set_inviter(ctx.app, ctx.user_id, ctx.need("code"));
  // The reward is added as one more key on the inviter's own JSON, so the client finds it beside
  // the inviter's fields and not in a wrapper.
  r.inviter["reward"] = reward_json(r.coin, r.xp, r.score, r.sundry);
  ctx.json(r.inviter);
}

void unlimited_route(Ctx& ctx) {
  game::buy_unlimited(ctx.app, ctx.user_id);
  ctx.json(own_record(ctx));
}

void add_level_route(Ctx& ctx) {
  const auto up = game::add_level(ctx.app, ctx.user_id);
  // The reply has the same keys whether or not a level was reached; if not, only the description
  // is emptied. The status is up.reached itself, not the "ok" text used by ctx.iq. In the rewards,
  // xp and score are passed as 0, leaving the coins and the unlocked games.
  ctx.json(json{{"status", up.reached},
                {"description", up.reached ? "تبریک! به سطح " + std::to_string(up.level) + " رسیدی." : ""},
                {"level", up.level},
                {"xp", up.xp},
                {"next_xp", up.next_xp},
                {"rewards", reward_json(up.coin, 0, 0, "", nullptr, up.unlocked_games)}});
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
