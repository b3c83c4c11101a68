// Fixed catalogues seeded at first start: mini-games, avatar items, products,
// rule texts and the app version record.
#pragma once

#include <array>
#include <string>

namespace norvane::server {

struct MiniGameSeed {
  int id;
  const char* name;  // the key of the client's template for it
  int brain_type;    // 1 focus, 2 calculation, 3 memory, 4 visual
  int mini_game_type;
  int question_number;
  const char* persian_name;
  const char* persian_title;
  double wrong_delay;
  const char* color1;
  const char* color2;
  int unlock_level;
  double answering_time;
};

const std::array<MiniGameSeed, 16>& mini_game_seeds();

// Avatar parts in the order the catalogue lists them.
inline constexpr std::array<const char*, 5> avatar_parts{"brain", "eye", "glass", "mustache", "mouth"};
inline constexpr int avatar_items_per_part = 8;
// Item ids: part p (0-4) holds ids p*8+1 ... p*8+8; the first three of each part are free.
int avatar_item_price(int part_index, int slot);

}  // namespace norvane::server
