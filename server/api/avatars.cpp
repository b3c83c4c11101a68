// The avatar catalogue, buying an item and dressing the avatar.
#include <array>
#include <string>

#include "server/game/accounts.hpp"
#include "server/game/catalogue.hpp"
#include "server/game/wallet.hpp"
#include "server/http/router.hpp"

namespace norvane::server {
namespace {

using nlohmann::json;

constexpr const char* unknown_item = "این آیتم پیدا نشد.";
constexpr const char* not_owned = "این آیتم را هنوز نخریده‌ای.";
constexpr const char* wrong_part = "این آیتم برای این قسمت آواتار نیست.";

json avatar_of(Tx& tx, std::int64_t user) {
  auto row = tx.one(std::string("SELECT ") + avatar_columns + " FROM users WHERE id = ?", {user});
  if (!row) throw StoreError("no user " + std::to_string(user));
  return avatar_json(*row, 0);
}

// Five lists, one per part, in the order of avatar_parts. Items the player owns
// show price 0, so the editor lets them be worn without buying again.
void all_items_route(Ctx& ctx) {
  auto out = ctx.app.store.read([&](Tx& tx) {
    json lists = json::array();
    for (const char* part : avatar_parts) {
      json items = json::array();
      for (const auto& r : tx.query("SELECT a.id, a.price, a.price_type, a.part, a.image_path, a.color, "
                                    "o.item_id FROM avatar_items a "
                                    "LEFT JOIN user_avatar_items o ON o.item_id = a.id AND o.user_id = ? "
                                    "WHERE a.part = ? ORDER BY a.id",
                                    {ctx.user_id, std::string(part)})) {
        const bool owned = !r.is_null(6);
        items.push_back(json{{"id", r.i64(0)},
                             {"price", owned ? 0 : r.i64(1)},
                             {"price_type", r.text(2)},
                             {"part", r.text(3)},
                             {"image_path", r.text(4)},
                             {"color", r.text(5)}});
      }
      lists.push_back(std::move(items));
    }
    return lists;
  });
  ctx.json(out);
}

void buy_item_route(Ctx& ctx) {
  const auto item = ctx.need_int("item", 1, INT32_MAX);
  App& app = ctx.app;
  auto out = app.store.write([&](Tx& tx) {
    auto row = tx.one("SELECT price FROM avatar_items WHERE id = ?", {item});
    if (!row) throw ApiError(400, unknown_item, std::nullopt, "not_found");
    // Buying twice must not take the price twice.
    const auto added = tx.exec(
        "INSERT INTO user_avatar_items (user_id, item_id, bought_at) VALUES (?, ?, ?) ON CONFLICT DO NOTHING",
        {ctx.user_id, item, app.now()});
    if (added == 1)
      pay_or_refuse(tx, ctx.user_id, row->i64(0), "avatar_item", std::to_string(item), app.now());
    return avatar_of(tx, ctx.user_id);
  });
  ctx.json(out);
}

bool hex_colour(const std::string& s) {
  if (s.size() != 6) return false;
  for (char c : s) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

void set_avatar_route(Ctx& ctx) {
  struct Choice {
    std::optional<std::int64_t> item;
    std::optional<std::string> colour;
  };
  std::array<Choice, avatar_parts.size()> chosen;
  for (std::size_t p = 0; p < avatar_parts.size(); ++p) {
    const std::string part = avatar_parts[p];
    // Glasses and moustache may be left off; brain, eyes and mouth are always worn.
    const bool optional = part == "glass" || part == "mustache";
    chosen[p].item = optional ? ctx.opt_int(part, 0, INT32_MAX) : ctx.need_int(part, 1, INT32_MAX);
    if (chosen[p].item && *chosen[p].item == 0) chosen[p].item.reset();
    if (auto c = ctx.field(part + "_color"); c && !c->empty()) {
      std::string colour = *c;
      if (!colour.empty() && colour.front() == '#') colour.erase(0, 1);
      if (!hex_colour(colour)) throw bad_field(part + "_color");
      chosen[p].colour = colour;
    }
  }
  auto out = ctx.app.store.write([&](Tx& tx) {
    for (std::size_t p = 0; p < avatar_parts.size(); ++p) {
      if (!chosen[p].item) continue;
      auto row = tx.one(
          "SELECT a.part, a.price, o.item_id FROM avatar_items a LEFT JOIN user_avatar_items o ON o.item_id "
          "= a.id "
          "AND o.user_id = ? WHERE a.id = ?",
          {ctx.user_id, *chosen[p].item});
      if (!row) throw ApiError(400, unknown_item, std::nullopt, "not_found");
      if (row->text(0) != avatar_parts[p]) throw ApiError(400, wrong_part);
      if (row->i64(1) > 0 && row->is_null(2)) throw ApiError(402, not_owned, std::nullopt, "not_owned");
    }
    const std::string sql =
        "UPDATE users SET avatar_brain = ?, avatar_brain_color = ?, avatar_eye = ?, avatar_eye_color = ?, "
        "avatar_glass = ?, avatar_glass_color = ?, avatar_mustache = ?, avatar_mustache_color = ?, "
        "avatar_mouth = ?, "
        "avatar_mouth_color = ? WHERE id = ?";
    Params params;
    for (const auto& c : chosen) {
      params.push_back(opt_value(c.item));
      params.push_back(c.colour ? Value{*c.colour} : null_value());
    }
    params.push_back(ctx.user_id);
    tx.exec(sql, params);
    return avatar_of(tx, ctx.user_id);
  });
  ctx.json(out);
}

void setup(Router& r, App&) {
  r.add("GET", "/avatar/all_items/", Auth::Token, all_items_route);
  r.add("POST", "/avatar/buy_item/", Auth::Token, buy_item_route);
  r.add("POST", "/avatar/set_avatar/", Auth::Token, set_avatar_route);
}

[[maybe_unused]] const bool registered = register_area("avatars", &setup);

}  // namespace
}  // namespace norvane::server
