// The avatar catalogue, buying an item and dressing the avatar.
#include "server/game/avatars.hpp"

#include "server/http/router.hpp"

namespace norvane::server {
namespace {

using nlohmann::json;

// Builds an array of arrays, one inner list for each part and in the catalogue's own order. A part
// with nothing in it is still sent, as [], so positions do not shift.
void all_items_route(Ctx& ctx) {
  json lists = json::array();
  for (const auto& part : game::avatar_catalogue(ctx.app, ctx.user_id)) {
    json items = json::array();
    for (const auto& i : part) {
      items.push_back(json{{"id", i.id},
                           {"price", i.price},
                           {"price_type", i.price_type},
                           {"part", i.part},
                           {"image_path", i.image_path},
                           {"color", i.colour}});
    }
    lists.push_back(std::move(items));
  }
  ctx.json(lists);
}

void buy_item_route(Ctx& ctx) {
  ctx.json(game::buy_avatar_item(ctx.app, ctx.user_id, ctx.need_int("item", 1, INT32_MAX)));
}

void set_avatar_route(Ctx& ctx) {
  std::array<game::PartChoice, avatar_parts.size()> chosen;
  // chosen[p] always belongs to avatar_parts[p]; dress_avatar gets the choices by position, with
  // no part names beside them.
  for (std::size_t p = 0; p < avatar_parts.size(); ++p) {
    const std::string part = avatar_parts[p];
    // Glasses and moustache may be left off; brain, eyes and mouth are always worn.
    const bool optional = part == "glass" || part == "mustache";
    // The lower limit differs: glass=0 is within range for a part that may be left off, while
    // brain=0 falls below the minimum of 1.
    chosen[p].item = optional ? ctx.opt_int(part, 0, INT32_MAX) : ctx.need_int(part, 1, INT32_MAX);
    // An empty colour counts as one not sent, so brain_color= leaves the colour at its default.
    if (auto c = ctx.field(part + "_color"); c && !c->empty()) chosen[p].colour = *c;
  }
  ctx.json(game::dress_avatar(ctx.app, ctx.user_id, chosen));
}

void setup(Router& r, App&) {
  r.add("GET", "/avatar/all_items/", Auth::Token, all_items_route);
  r.add("POST", "/avatar/buy_item/", Auth::Token, buy_item_route);
  r.add("POST", "/avatar/set_avatar/", Auth::Token, set_avatar_route);
}

[[maybe_unused]] const bool registered = register_area("avatars", &setup);

}  // namespace
}  // namespace norvane::server
