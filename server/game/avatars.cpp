/*
 * Lists the avatar items, sells them and puts them on. Ownership is a row in user_avatar_items:
 * buy_avatar_item adds it, avatar_catalogue shows such items at price 0, and dress_avatar demands
 * it for items with a price. What is worn is kept apart from that, in ten columns of users, so
 * buying an item doesn't put it on. Both changing functions answer with the avatar read back in
 * the same transaction.
 */
#include "server/game/avatars.hpp"

#include "server/game/accounts.hpp"
#include "server/game/wallet.hpp"

namespace norvane::server::game {

using nlohmann::json;

namespace {

constexpr const char* unknown_item = "این آیتم پیدا نشد.";
constexpr const char* not_owned = "این آیتم را هنوز نخریده‌ای.";
constexpr const char* wrong_part = "این آیتم برای این قسمت آواتار نیست.";

// Selects only avatar_columns, which is why avatar_json starts at column 0 here.
json avatar_of(Tx& tx, std::int64_t user) {
  auto row = tx.one(std::string("SELECT ") + avatar_columns + " FROM users WHERE id = ?", {user});
  if (!row) throw StoreError("no user " + std::to_string(user));
  return avatar_json(*row, 0);
}

// Expects the text without '#', which dress_avatar strips first. An empty text fails on its
// length.
bool hex_colour(const std::string& s) {
  if (s.size() != 6) return false;
  for (char c : s) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

}  // namespace

std::vector<std::vector<AvatarItem>> avatar_catalogue(App& app, std::int64_t user) {
  return app.store.read([&](Tx& tx) {
    std::vector<std::vector<AvatarItem>> lists;
    for (const char* part : avatar_parts) {
      // The list is added before the query runs, so a part without items still gets an empty one
      // and the positions keep matching avatar_parts.
      auto& items = lists.emplace_back();
      for (const auto& r : tx.query("SELECT a.id, a.price, a.price_type, a.part, a.image_path, a.color, "
                                    "o.item_id FROM avatar_items a "
                                    "LEFT JOIN user_avatar_items o ON o.item_id = a.id AND o.user_id = ? "
                                    "WHERE a.part = ? ORDER BY a.id",
                                    {user, std::string(part)})) {
        // Items the player owns show price 0, so the editor lets them be worn without buying again.
        const bool owned = !r.is_null(6);
        items.push_back(
            AvatarItem{r.i64(0), owned ? 0 : r.i64(1), r.text(2), r.text(3), r.text(4), r.text(5)});
      }
    }
    return lists;
  });
}

json buy_avatar_item(App& app, std::int64_t user, std::int64_t item) {
  return app.store.write([&](Tx& tx) {
    auto row = tx.one("SELECT price FROM avatar_items WHERE id = ?", {item});
    if (!row) throw DomainError(ErrorKind::invalid, unknown_item, std::nullopt, "not_found");
    // Buying twice must not take the price twice.
    const auto added = tx.exec(
        "INSERT INTO user_avatar_items (user_id, item_id, bought_at) VALUES (?, ?, ?) ON CONFLICT DO NOTHING",
        {user, item, app.now()});
    // The insert reports 1 for a new row and 0 when the item was already owned, so only a first
    // purchase is charged.
    if (added == 1) {
      const auto paid = move_coins(tx, user, -row->i64(0), "avatar_item", std::to_string(item), app.now());
      // The ownership row is already inserted at this point; the exception has to leave the write
      // so that the purchase is dropped with it.
      if (!paid.ok) throw not_enough_coins(paid.balance);
    }
    return avatar_of(tx, user);
  });
}

// Replaces the whole outfit: a part or colour that is not given is stored as null instead of
// keeping its old value. Input is cleaned up and colours checked before the transaction starts,
// and all items are checked before the update.
json dress_avatar(App& app, std::int64_t user, std::array<PartChoice, avatar_parts.size()> chosen) {
  for (std::size_t p = 0; p < avatar_parts.size(); ++p) {
    auto& c = chosen[p];
    // An item id of 0 means the same as no item, so it skips the lookup below and takes the part
    // off.
    if (c.item && *c.item == 0) c.item.reset();
    if (c.colour) {
      if (!c.colour->empty() && c.colour->front() == '#') c.colour->erase(0, 1);
      if (!hex_colour(*c.colour)) {
        throw DomainError(ErrorKind::invalid,
                          "مقدار ارسال شده معتبر نیست (" + std::string(avatar_parts[p]) + "_color).");
      }
    }
  }
  return app.store.write([&](Tx& tx) {
    for (std::size_t p = 0; p < avatar_parts.size(); ++p) {
      if (!chosen[p].item) continue;
      auto row = tx.one(
          "SELECT a.part, a.price, o.item_id FROM avatar_items a LEFT JOIN user_avatar_items o ON o.item_id "
          "= a.id AND o.user_id = ? WHERE a.id = ?",
          {user, *chosen[p].item});
      if (!row) throw DomainError(ErrorKind::invalid, unknown_item, std::nullopt, "not_found");
      if (row->text(0) != avatar_parts[p]) throw DomainError(ErrorKind::invalid, wrong_part);
      // Free items can be worn without an ownership row; only a price above 0 requires one.
      if (row->i64(1) > 0 && row->is_null(2))
        throw DomainError(ErrorKind::payment, not_owned, std::nullopt, "not_owned");
    }
    const std::string sql =
        "UPDATE users SET avatar_brain = ?, avatar_brain_color = ?, avatar_eye = ?, avatar_eye_color = ?, "
        "avatar_glass = ?, avatar_glass_color = ?, avatar_mustache = ?, avatar_mustache_color = ?, "
        "avatar_mouth = ?, avatar_mouth_color = ? WHERE id = ?";
    Params params;
    // Adds item and colour in turn for each part, so the order of avatar_parts must match the
    // columns in the UPDATE, with the user id last.
    for (const auto& c : chosen) {
      params.push_back(opt_value(c.item));
      params.push_back(c.colour ? Value{*c.colour} : null_value());
    }
    params.push_back(user);
    tx.exec(sql, params);
    return avatar_of(tx, user);
  });
}

}  // namespace norvane::server::game
