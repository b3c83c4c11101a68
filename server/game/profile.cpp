/*
 * Serves the player's profile: saving its codes, showing a personal page, searching by name,
 * entering an inviter's code, buying unlimited play and settling levels. Each public function runs
 * its store work in a transaction of its own, and text that can be judged without the store is
 * checked before that opens. Refusals leave as DomainError, some of them thrown from inside the
 * transaction's callback. Coins and experience are changed through move_coins and add_xp.
 */
#include "server/game/profile.hpp"

#include <algorithm>

#include "server/game/limits.hpp"
#include "server/game/wallet.hpp"

namespace norvane::server::game {

using nlohmann::json;

void set_profile_codes(App& app, std::int64_t user, const ProfileCodes& codes) {
  // The size is in bytes, not letters: 64 bytes hold 32 letters of two bytes each. Checking before
  // the transaction means a refused insta_id leaves the other codes unwritten too.
  if (codes.insta_id && codes.insta_id->size() > 64) {
    throw DomainError(ErrorKind::invalid, "مقدار ارسال شده معتبر نیست (insta_id).");
  }
  app.store.write([&](Tx& tx) {
    // Each column has its own fixed statement, so an absent code leaves its column as it was and
    // only values are bound at run time.
    const std::pair<const char*, std::optional<std::int64_t>> values[] = {
        {"UPDATE users SET age_range = ? WHERE id = ?", codes.age_range},
        {"UPDATE users SET gender = ? WHERE id = ?", codes.gender},
        {"UPDATE users SET education = ? WHERE id = ?", codes.education},
        {"UPDATE users SET province = ? WHERE id = ?", codes.province},
    };
    for (const auto& [sql, value] : values) {
      if (value) tx.exec(sql, {*value, user});
    }
    if (codes.insta_id) tx.exec("UPDATE users SET insta_id = ? WHERE id = ?", {*codes.insta_id, user});
  });
}

PersonalPage personal_page(App& app, std::int64_t viewer, std::int64_t target) {
  return app.store.read([&](Tx& tx) {
    auto games = tx.one("SELECT wins, losses, draws, coin FROM users WHERE id = ?", {target});
    // This row also proves that the player exists, before the calls below build the page from the
    // same id.
    if (!games) throw DomainError(ErrorKind::not_found, "این بازیکن پیدا نشد.", std::nullopt, "not_found");
    const bool own = target == viewer;
    PersonalPage page;
    page.profile = user_json(tx, app, target, own ? View::Own : View::Public);
    page.mini_games = mini_games_json(tx, target);
    page.wins = games->i64(0);
    page.losses = games->i64(1);
    page.draws = games->i64(2);
    // Another player's balance is theirs alone.
    page.coin = own ? games->i64(3) : 0;
    for (const auto& m :
         tx.query("SELECT game, total, medal_url, extra_data FROM medals WHERE user_id = ? ORDER BY id",
                  {target})) {
      page.medals.push_back(Medal{m.i64(0), m.i64(1), m.text(2), m.text(3)});
    }
    return page;
  });
}

namespace {

std::string lower(std::string s) {
  // std::tolower is undefined for negative values, hence the unsigned char. It works byte by byte,
  // so in the default C locale only ASCII letters change and UTF-8 letters of several bytes pass
  // through intact.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Escapes LIKE's wildcards so a search for "a_b" finds only "a_b".
std::string like_pattern(const std::string& text) {
  // "A_b" becomes "%a\_b%": lowered to match username_lower, with the underscore taken literally.
  // The backslash escapes itself as well, because the query names it as the ESCAPE character.
  std::string out = "%";
  for (char c : lower(text)) {
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  return out + "%";
}

std::size_t code_points(const std::string& s) {
  // Counts the bytes that do not continue a UTF-8 character (those not of the form 10xxxxxx), so a
  // letter of two bytes counts once.
  return static_cast<std::size_t>(
      std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Length as the client's text field counts it: a character beyond the basic plane counts twice.
std::size_t utf16_units(const std::string& s) {
  std::size_t n = 0;
  for (char c : s) {
    const auto b = static_cast<unsigned char>(c);
    // A lead byte from 0xF0 up starts a four-byte character, which UTF-16 stores as a surrogate
    // pair: one emoji counts 2.
    if ((b & 0xC0) != 0x80) n += b >= 0xF0 ? 2 : 1;
  }
  return n;
}

// The longest user name a player can choose.
constexpr std::size_t max_name_chars = 20;

}  // namespace

std::vector<json> search_players(App& app, std::string text) {
  const auto& rules = app.opts.rules;
  // The search page sends every text of three characters or more and takes any refusal
  // for a lost connection (it closes the page): only a shorter text is refused, and a
  // text that cannot match a name (blanks around it, longer than any name) finds nobody.
  if (utf16_units(text) < static_cast<std::size_t>(rules.search_min_chars)) {
    throw DomainError(ErrorKind::invalid, "حداقل سه کاراکتر وارد کنيد");
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  // Measured again after trimming, now in whole characters. With a minimum of 3, " ab" has 3 units
  // and passes the first check, but only 2 characters remain, so the answer is an empty list and
  // not a refusal.
  if (code_points(text) < static_cast<std::size_t>(rules.search_min_chars) ||
      code_points(text) > max_name_chars) {
    return {};
  }
  return app.store.read([&](Tx& tx) {
    std::vector<json> out;
    // An exact match sorts first, so the limit cannot cut it off behind names that merely contain
    // the text.
    for (const auto& r :
         tx.query("SELECT id FROM users WHERE username_lower LIKE ? ESCAPE '\\' AND isguest = 0 "
                  "ORDER BY CASE WHEN username_lower = ? THEN 0 ELSE 1 END, username_lower LIMIT ?",
                  {like_pattern(text), lower(text), std::int64_t{rules.search_max_results}})) {
      out.push_back(user_json(tx, app, r.i64(0), View::Public));
    }
    return out;
  });
}

// Links the player to the owner of the code, then pays the invited player and, within a daily
// limit, the inviter. The link is written before any prize, and all of it shares one write
// transaction.
InviterResult set_inviter(App& app, std::int64_t user, std::string code) {
  while (!code.empty() && code.back() == ' ') code.pop_back();
  code = lower(code);
  if (code.size() > 32) throw DomainError(ErrorKind::invalid, "مقدار ارسال شده معتبر نیست (code).");
  const auto& invited_prize = app.opts.economy.values().at("prize_of_invited");
  const auto& inviter_prizes = app.opts.economy.values().at("prize_of_inviter");
  return app.store.write([&](Tx& tx) {
    const auto now = app.now();
    // Shared by the early check and the guarded update below, so both give the same refusal.
    const auto already = [] {
      return DomainError(ErrorKind::invalid, "معرف شما قبلا ثبت شده است.", std::nullopt, "already_set");
    };
    if (!tx.one("SELECT inviter_id FROM users WHERE id = ?", {user})->is_null(0)) throw already();
    auto inviter = tx.one("SELECT id FROM users WHERE invitation_code = ?", {code});
    if (!inviter) throw DomainError(ErrorKind::invalid, "کد معرف اشتباه است.", std::nullopt, "not_found");
    const auto inviter_id = inviter->i64(0);
    if (inviter_id == user) {
      throw DomainError(ErrorKind::invalid, "نمی‌توانی کد خودت را وارد کنی.",
                        std::nullopt, "own_code");
    }
    // Only an account that never had an inviter takes one, so two parallel entries pay once.
    if (tx.exec("UPDATE users SET inviter_id = ? WHERE id = ? AND inviter_id IS NULL", {inviter_id, user}) ==
        0) {
      throw already();
    }
    // A key absent from the configured prize counts as zero or as an empty text.
    InviterResult out;
    out.coin = invited_prize.value("coin", 0);
    out.xp = invited_prize.value("xp", 0);
    out.score = invited_prize.value("score", 0.0);
    out.sundry = invited_prize.value("sundry", "");
    // Each side's coin entry carries the other player's id as its reference: the inviter's here,
    // the invited player's below.
    move_coins(tx, user, out.coin, "set_inviter", std::to_string(inviter_id), now);
    if (out.xp > 0) add_xp(tx, user, out.xp, now);
    // The inviter earns at most a few prizes a day: fresh accounts cost nothing to make.
    if (inviter_prizes.is_array() && !inviter_prizes.empty() &&
        take_event(tx, "inviter:" + std::to_string(inviter_id), 86400, app.opts.rules.inviter_prizes_per_day,
                   now)) {
      // Only the first entry of the list is paid. When the daily limit skips this block, the link
      // and the invited player's prize still stand.
      const auto& p = inviter_prizes.front();
      move_coins(tx, inviter_id, p.value("coin", 0), "invited_player", std::to_string(user), now);
      if (p.value("xp", 0) > 0) add_xp(tx, inviter_id, p.value("xp", 0), now);
    }
    out.inviter = user_json(tx, app, inviter_id, View::Public);
    return out;
  });
}

void buy_unlimited(App& app, std::int64_t user) {
  const auto price = app.opts.economy.integer("cost_unlimited_game");
  const auto hours = app.opts.economy.integer("cost_unlimited_time");
  app.store.write([&](Tx& tx) {
    // Payment comes first: a short balance throws before the time is extended.
    if (const auto paid = move_coins(tx, user, -price, "unlimited", "", app.now()); !paid.ok) {
      throw not_enough_coins(paid.balance);
    }
    auto row = tx.one("SELECT unlimited_until FROM users WHERE id = ?", {user});
    // Time still left is kept and a lapsed end is ignored. With now at 2000 and 2 hours bought, an
    // end of 5000 becomes 12200, while an end of 1000 becomes 9200.
    const auto from = std::max(row->i64(0), app.now());
    tx.exec("UPDATE users SET unlimited_until = ? WHERE id = ?", {from + std::int64_t{hours} * 3600, user});
  });
}

LevelUp add_level(App& app, std::int64_t user) {
  // settle_levels does the work; this adds only the write transaction and the current time.
  return app.store.write([&](Tx& tx) { return settle_levels(tx, user, app.now()); });
}

}  // namespace norvane::server::game
