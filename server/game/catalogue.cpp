/*
 * Holds the built-in catalogue data and writes it into the database through one registered
 * migration. The seed function takes the mini-game table and the avatar prices from the two public
 * functions, and keeps the products, rule texts and first app version as local data. Rows get
 * fixed ids or positions computed from their place in the tables, so reordering a table changes
 * what an id means. Registration happens during static initialization, before any function of this
 * code is called.
 */
#include "server/game/catalogue.hpp"

#include <nlohmann/json.hpp>

#include "server/store/migrations.hpp"

namespace norvane::server {

// The array is built on the first call and lives until the program ends, so the reference stays
// valid. Ids follow (brain_type - 1) * 4 + mini_game_type: Pairs, type 2 of brain type 3, gets 2 *
// 4 + 2 = 10. Keep that pattern when editing rows.
const std::array<MiniGameSeed, 16>& mini_game_seeds() {
  static const std::array<MiniGameSeed, 16> seeds{{
      {1, "Spider", 1, 1, 6, "عنکبوت", "مسیر عنکبوت", 1.5, "7B4BC9", "B98CF2", 1, 12},
      {2, "Trash", 1, 2, 10, "بازیافت", "تفکیک زباله", 1.0, "2E9E5B", "8ED9A8", 2, 6},
      {3, "Switch", 1, 3, 1, "تغییر مسیر", "توپ و ستاره", 2.0, "1F6FD1", "7FB6F5", 4, 45},
      {4, "Arrow", 1, 4, 12, "فلش", "جهت فلش", 1.0, "D14B4B", "F29C9C", 6, 4},
      {5, "SequentialCalculations", 2, 1, 6, "حساب زنجیره‌ای", "محاسبات پشت سر هم", 1.5,
       "E08A1E", "F7C77F", 1, 15},
      {6, "Comparison", 2, 2, 10, "مقایسه", "بزرگ‌تر یا کوچک‌تر", 1.0, "0E9AA7", "7ED7DE",
       2, 8},
      {7, "ChangeMoney", 2, 3, 6, "پول خرد", "پرداخت دقیق", 1.5, "5E8C31", "B5D98F", 4, 15},
      {8, "DropsAndBuckets", 2, 4, 10, "قطره‌ها", "قطره و سطل", 1.0, "2B7BBF", "94C5EC", 6, 8},
      {9, "Hamburger", 3, 1, 3, "همبرگر", "همبرگر حافظه", 1.0, "C9621F", "F2B48C", 1, 20},
      {10, "Pairs", 3, 2, 1, "جفت‌ها", "کارت‌های جفت", 1.0, "B0306A", "EB97BF", 3, 60},
      {11, "SortNumbers", 3, 3, 6, "ترتیب اعداد", "اعداد به ترتیب", 1.5, "6A4FB0", "B7A6E6", 5, 15},
      {12, "FindWinner", 3, 4, 5, "برنده کیه؟", "پیدا کردن برنده", 1.5, "8C6D1F", "E0C982", 7, 20},
      {13, "Colors", 4, 1, 12, "رنگ‌ها", "رنگ و نام", 1.0, "E0457B", "F7A6C3", 1, 5},
      {14, "ChooseMore", 4, 2, 10, "بیشترین رنگ", "کدام رنگ بیشتر است؟", 1.0, "3C9D4E", "9ADBA6", 3, 8},
      {15, "SingleCard", 4, 3, 10, "کارت تنها", "کارت بی‌جفت", 1.0, "C74A2E", "F0A593", 5, 10},
      {16, "Merge", 4, 4, 8, "ترکیب", "ترکیب جدول‌ها", 1.5, "2E5FA8", "8FB0E3", 7, 15},
  }};
  return seeds;
}

int avatar_item_price(int /*part_index*/, int slot) {
  // The price depends on the slot alone; the part is accepted but ignored. The slot indexes the
  // table directly, so the caller must keep it within 0 to 7.
  static constexpr int prices[avatar_items_per_part] = {0, 0, 0, 60, 90, 120, 180, 250};
  return prices[slot];
}

namespace {

// The inserts use fixed ids and have no conflict clause, so this is written to run once on tables
// that do not hold these rows yet. The tables must exist before it runs.
void seed(Tx& tx) {
  for (const auto& g : mini_game_seeds()) {
    tx.exec(
        "INSERT INTO mini_games (id, name, brain_type, mini_game_type, question_number, persian_name, "
        "persian_title, "
        "wrong_delay, color1, color2, unlock_level, answering_time, difficulty_level) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {std::int64_t{g.id}, std::string(g.name), std::int64_t{g.brain_type}, std::int64_t{g.mini_game_type},
         std::int64_t{g.question_number}, std::string(g.persian_name), std::string(g.persian_title),
         g.wrong_delay, std::string(g.color1), std::string(g.color2), std::int64_t{g.unlock_level},
         g.answering_time, std::string("Normal")});
  }

  static constexpr const char* item_colors[avatar_items_per_part] = {"F29CB5", "F2C94C", "6FCF97", "56CCF2",
                                                                     "BB6BD9", "EB5757", "F2994A", "9B51E0"};
  for (int p = 0; p < static_cast<int>(avatar_parts.size()); ++p) {
    for (int s = 0; s < avatar_items_per_part; ++s) {
      // Ids run on across parts from 1: part 2 (glass) with slot 3 gives 2 * 8 + 3 + 1 = 20,
      // priced 60, with the image glass_4.svg. The file name counts slots from 1 as well.
      const int id = p * avatar_items_per_part + s + 1;
      const int price = avatar_item_price(p, s);
      tx.exec(
          "INSERT INTO avatar_items (id, part, price, price_type, image_path, color) VALUES (?, ?, ?, ?, ?, "
          "?)",
          {std::int64_t{id}, std::string(avatar_parts[p]), std::int64_t{price},
           std::string(price == 0 ? "free" : "coin"),
           "/media/avatar/" + std::string(avatar_parts[p]) + "_" + std::to_string(s + 1) + ".svg",
           std::string(item_colors[s])});
    }
  }

  // List 1 must be the list the products below name, since their insert writes list_id 1 as a
  // constant.
  tx.exec("INSERT INTO product_lists (id, name) VALUES (1, ?)",
          {std::string("شتاب‌دهنده‌های تجربه")});
  struct Product {
    int id;
    const char* name;
    const char* icon;
    double amount;
    int days;
    int price;
  };
  static constexpr Product products[] = {
      {1, "دو برابر تجربه، یک روز", "accelerator_2x.svg", 2.0, 1, 150},
      {2, "دو برابر تجربه، سه روز", "accelerator_2x_3.svg", 2.0, 3, 400},
      {3, "سه برابر تجربه، یک روز", "accelerator_3x.svg", 3.0, 1, 300},
  };
  for (const auto& p : products) {
    // Extras::buy_product reads these same keys back: acc_amount is the experience multiplier and
    // acc_period its length in days. A coin value of 0 means the purchase gives no coins back.
    const auto items = nlohmann::json{{"coin", 0}, {"acc_amount", p.amount}, {"acc_period", p.days}}.dump();
    tx.exec(
        "INSERT INTO products (id, list_id, name, icon, items, price, price_in_coins) VALUES (?, 1, ?, ?, ?, "
        "?, 1)",
        {std::int64_t{p.id}, std::string(p.name), "products/" + std::string(p.icon), items,
         std::int64_t{p.price}});
  }

  // Adjacent string literals join into one string, so a rule ends at a comma and not at a line
  // end. There are six rules here; a dropped comma would silently merge two of them.
  static constexpr const char* rules[] = {
      "هر رقابت چهار دست دارد و در هر دست هر دو بازیکن یک مینی‌گیم یکسان "
      "را "
      "بازی "
      "می‌کنند.",
      "دست‌های اول و سوم را بازیکن اول و دست‌های دوم و چهارم را بازیکن دوم شروع می‌کند و "
      "مینی‌گیم "
      "آن "
      "را انتخاب "
      "می‌کند.",
      "در مینی‌گیم‌های زمانی کسی برنده دست است که زمان کمتری ثبت کند و در بقیه کسی که پاسخ "
      "درست "
      "بیشتری "
      "بدهد.",
      "هر پاسخ اشتباه چند ثانیه جریمه دارد؛ با کمک‌ها می‌توانی جریمه را کم کنی یا زمان "
      "را "
      "نگه "
      "داری.",
      "اگر نوبتت شد و در زمان مقرر بازی نکردی، رقابت را از دست "
      "می‌دهی.",
      "با بردن رقابت‌ها سکه، تجربه و امتیاز هوش می‌گیری و با بالا رفتن سطح، مینی‌گیم‌های "
      "تازه "
      "باز "
      "می‌شوند.",
  };
  // Positions start at 1 and follow the array order.
  std::int64_t pos = 1;
  for (const char* r : rules)
    tx.exec("INSERT INTO game_rules (position, body) VALUES (?, ?)", {pos++, std::string(r)});

  tx.exec(
      "INSERT INTO app_versions (version_number, description, app_link, mandatory, released_at) VALUES (?, "
      "?, ?, 0, "
      "0)",
      {std::string("0.1.0"), std::string("نخستین نسخه نروین."),
       std::string("https://norvane.example/download")});
}

// The initializer of this constant is what registers the migration, under number 2; the value
// itself is not read here, hence the attribute. Removing the line would leave seed without a
// caller.
[[maybe_unused]] const bool seed_registered = register_migration({2, "seed catalogues", "", &seed});

}  // namespace
}  // namespace norvane::server
