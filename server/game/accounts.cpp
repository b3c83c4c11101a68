/*
 * Keeps players in the users, tokens and user_flags tables and turns them into the JSON the client
 * reads. The database functions work inside a Tx the caller opened, so a new user and its start
 * coins share one transaction; only user_of_token opens its own read. Experience moves in two
 * steps: add_xp stores the gain, then settle_levels turns the stored total into levels, coins and
 * unlocked games, so it has to run second. Name lookups depend on insert_user storing a lowercase
 * copy, and number lookups on username_problem refusing names that look like mobile numbers.
 */
#include "server/game/accounts.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <regex>

#include "server/app/crypto.hpp"
#include "server/game/catalogue.hpp"
#include "server/game/wallet.hpp"

namespace norvane::server {

using nlohmann::json;

// Grows by 50 with each level: level 1 needs 100, level 2 needs 150, level 3 needs 200.
// settle_levels subtracts exactly this amount per level, and user_json shows it as next_xp.
std::int64_t next_xp_for(std::int64_t level) {
  return 50 * level + 50;
}

// Returns the raw token, while the table gets only its hash. The caller has to hand the token over
// now, since it can't be read back from the database later.
std::string issue_token(Tx& tx, std::int64_t user_id, std::int64_t now) {
  std::string token = new_token();
  tx.exec("INSERT INTO tokens (hash, user_id, created_at) VALUES (?, ?, ?)",
          {sha256_hex(token), user_id, now});
  return token;
}

// Hashes the raw token the same way issue_token did and looks for that hash. An unknown or revoked
// token has no row and gives nullopt.
std::optional<std::int64_t> user_of_token(Store& store, std::string_view token) {
  const std::string hash = sha256_hex(token);
  return store.read_single([&](Tx& tx) -> std::optional<std::int64_t> {
    auto row = tx.one("SELECT user_id FROM tokens WHERE hash = ?", {hash});
    if (!row) return std::nullopt;
    return row->i64(0);
  });
}

// Deletes table rows only. Entries a TokenCache already holds stay until its forget_user is called
// or their ttl runs out.
void revoke_tokens(Tx& tx, std::int64_t user_id, std::string_view keep_token) {
  if (keep_token.empty()) {
    tx.exec("DELETE FROM tokens WHERE user_id = ?", {user_id});
  } else {
    // The kept token arrives raw, so it is hashed before being compared with the stored hashes.
    tx.exec("DELETE FROM tokens WHERE user_id = ? AND hash <> ?", {user_id, sha256_hex(keep_token)});
  }
}

namespace {

// Every new player wears the first free brain, eyes and mouth.
constexpr std::int64_t default_brain = 1;
// Item ids run in blocks of avatar_items_per_part, one block per part in the order brain, eye,
// glass, mustache, mouth. Eyes are the second block and mouths the fifth, hence the factors 1 and
// 4. avatar_json relies on the same layout to find the image number.
constexpr std::int64_t default_eye = avatar_items_per_part + 1;
constexpr std::int64_t default_mouth = 4 * avatar_items_per_part + 1;

// Stores the name as typed and a lowercase copy that find_by_username searches. Coins are not set
// here: the callers book them through move_coins. A guest has no password, so its hash is stored
// as null.
std::int64_t insert_user(Tx& tx, const App& app, const std::string& username,
                         const std::optional<std::string>& hash, bool guest) {
  std::string lower = username;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return tx.insert_id(
      "INSERT INTO users (username, username_lower, password_hash, isguest, invitation_code, avatar_brain, "
      "avatar_eye, avatar_mouth, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
      {username, lower, hash ? Value{*hash} : null_value(), std::int64_t{guest ? 1 : 0}, random_code(8),
       default_brain, default_eye, default_mouth, app.now()});
}

}  // namespace

// The user row must exist before move_coins can credit it. Both use the caller's transaction, so
// an account and its start coins belong together.
std::int64_t create_guest(Tx& tx, const App& app, std::int64_t start_coin) {
  const std::int64_t id = insert_user(tx, app, "guest_" + random_code(10), std::nullopt, true);
  move_coins(tx, id, start_coin, "start_coin", "", app.now());
  return id;
}

// Differs from create_guest in that the start amount comes from the rules in app.opts and the name
// and password hash are the player's own. The name is not checked here; username_problem has to
// run before.
std::int64_t create_player(Tx& tx, const App& app, const std::string& username,
                           const std::string& password_hash) {
  const std::int64_t id = insert_user(tx, app, username, password_hash, false);
  move_coins(tx, id, app.opts.rules.default_start_coin, "start_coin", "", app.now());
  return id;
}

namespace {

// Counts code points of UTF-8 text.
std::size_t char_count(std::string_view s) {
  // UTF-8 continuation bytes have the form 10xxxxxx, so masking with 0xC0 leaves 0x80. Counting
  // the other bytes gives one per character: a Persian letter of two bytes counts as 1.
  return static_cast<std::size_t>(
      std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

bool has_arabic_script(std::string_view s) {
  // Arabic-script letters (Persian included) are U+0600-U+06FF and presentation forms, all
  // starting with lead bytes D8-DB or EF in UTF-8.
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b >= 0xD8 && b <= 0xDB) return true;
    if (b == 0xEF && i + 1 < s.size()) {
      const auto n = static_cast<unsigned char>(s[i + 1]);
      // Second bytes AD to BB after EF cover U+FB40 to U+FEFF, where the Arabic presentation forms
      // lie. Other characters that start with EF, such as full-width Latin letters, don't count as
      // Arabic script.
      if (n >= 0xAD && n <= 0xBB) return true;
    }
  }
  return false;
}

}  // namespace

// Runs from the most specific refusal to the most general. Persian letters are tested before the
// length and the allowed characters, so such a name gets the message about Persian letters.
// Returns nullopt when the name may be used.
std::optional<std::string> username_problem(std::string_view name) {
  if (name.empty()) return "نام کاربری نمیتواند خالی باشد.";
  if (has_arabic_script(name)) return "نام کاربری نمیتواند شامل حروف فارسی باشد.";
  const auto n = char_count(name);
  if (n > 20) return "نام کاربری  حداکثر 20 کاراکتر میتواند باشد.";
  if (n < 3) return "نام کاربری باید حداقل دارای 3 حرف باشد.";
  // A name that reads as a mobile number would make log-ins by number ambiguous.
  static const std::regex mobile_form(R"(0?9\d{9})");
  // regex_match needs the whole name to fit: "09121234567" and "9121234567" are refused, while
  // "a9121234567" passes this test.
  if (std::regex_match(name.begin(), name.end(), mobile_form))
    return "نام کاربری نمی‌تواند شماره موبایل باشد.";
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '.' || c == '-';
    if (!ok) return "نام کاربری فقط میتواند شامل حروف انگلیسی، عدد و _ . - باشد.";
  }
  return std::nullopt;
}

// Lengths are counted in characters, not bytes: eight Persian letters take 16 bytes but count as 8
// and are accepted. The limits are inclusive, so 8 and 50 both pass.
std::optional<std::string> password_problem(std::string_view password) {
  if (password.empty()) return "رمزعبور نمیتواند خالی باشد.";
  const auto n = char_count(password);
  if (n > 50) return "رمزعبور حداکثر 50 کاراکتر میتواند باشد.";
  if (n < 8) return "رمز عبور حداقل 8 کاراکتر باید باشد.";
  return std::nullopt;
}

std::string ascii_digits(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    // At the last byte there is no follower, so 0 stands in for it. That lies in neither digit
    // range, and a cut-off lead byte is copied as it is.
    const auto n = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    // Persian digits U+06F0-U+06F9 (DB B0-B9) and Arabic-Indic digits U+0660-U+0669 (D9 A0-A9).
    if ((b == 0xDB && n >= 0xB0 && n <= 0xB9) || (b == 0xD9 && n >= 0xA0 && n <= 0xA9)) {
      // The low four bits of the second byte are the digit's value in both scripts: DB B5 has B5 &
      // 0F = 5 and becomes '5'. The extra step of i then skips that second byte.
      out += static_cast<char>('0' + (n & 0x0F));
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::optional<std::string> normal_mobile(std::string_view text) {
  static const std::regex pattern(R"((\+98|0)?(9\d{9}))");
  // The match results hold iterators into this string, so it needs a name and must live until m is
  // last read.
  const std::string t = ascii_digits(text);
  std::smatch m;
  if (!std::regex_search(t, m, pattern)) return std::nullopt;
  // Group 2 is the ten digits from the 9 on, without "+98" or "0". "+989121234567" gives
  // "9121234567" there, and the 0 in front makes it "09121234567", the single form that
  // find_by_identifier searches for.
  std::string out = "0";
  out += m[2].str();
  return out;
}

bool valid_email(std::string_view text) {
  static const std::regex pattern(R"(^[\w.\-]+@[\w\-]+(\.\w{2,3})+$)");
  return text.size() <= 254 && std::regex_match(text.begin(), text.end(), pattern);
}

// Folds case the same way as insert_user, so "Ali" and "ali" find the same player. Changing the
// folding in one place only would make stored names unreachable.
std::optional<std::int64_t> find_by_username(Tx& tx, std::string_view username) {
  std::string lower(username);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  auto row = tx.one("SELECT id FROM users WHERE username_lower = ?", {lower});
  if (!row) return std::nullopt;
  return row->i64(0);
}

// Tries the user name first, then e-mail if there is an @, then mobile number. A text with an @
// ends at the e-mail search and is never read as a number.
std::optional<std::int64_t> find_by_identifier(Tx& tx, std::string_view identifier) {
  if (auto id = find_by_username(tx, identifier)) return id;
  std::string lower(identifier);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower.find('@') != std::string::npos) {
    if (auto row = tx.one("SELECT id FROM users WHERE email = ?", {lower})) return row->i64(0);
    return std::nullopt;
  }
  // normal_mobile accepts a number found inside a longer text, so the length is limited as well.
  // The normal form has 11 characters, so the identifier may have at most 14 once its digits are
  // ASCII: "+989121234567" has 13 and passes, while a long text that merely contains a number does
  // not.
  if (auto mobile = normal_mobile(identifier);
      mobile && mobile->size() + 3 >= ascii_digits(identifier).size()) {
    if (auto row = tx.one("SELECT id FROM users WHERE mobile = ?", {*mobile})) return row->i64(0);
  }
  return std::nullopt;
}

// Returns the amount really added, after the booster, so the caller can report it. The level is
// left alone, and xp may exceed next_xp_for until settle_levels runs.
std::int64_t add_xp(Tx& tx, std::int64_t user_id, std::int64_t amount, std::int64_t now) {
  auto row = tx.one("SELECT acc_until, acc_amount FROM users WHERE id = ?", {user_id});
  if (!row) throw StoreError("no user " + std::to_string(user_id));
  double factor = row->i64(0) > now ? row->f64(1) : 1.0;
  // Rounds to the nearest whole number, halves away from zero: 15 with a factor of 1.5 is 22.5 and
  // gives 23.
  const auto gained = static_cast<std::int64_t>(std::llround(static_cast<double>(amount) * factor));
  tx.exec("UPDATE users SET xp = xp + ? WHERE id = ?", {gained, user_id});
  return gained;
}

LevelUp settle_levels(Tx& tx, std::int64_t user_id, std::int64_t now) {
  auto row = tx.one("SELECT level, xp FROM users WHERE id = ?", {user_id});
  if (!row) throw StoreError("no user " + std::to_string(user_id));
  LevelUp up;
  const std::int64_t start = row->i64(0);
  up.level = start;
  up.xp = row->i64(1);
  // One gain can pass several levels. Level 1 with 260 xp: 100 is taken for level 2 (40 coins),
  // then 150 for level 3 (60 more), and the remaining 10 is below 200, so the result is level 3,
  // 10 xp and 100 coins.
  while (up.xp >= next_xp_for(up.level)) {
    up.xp -= next_xp_for(up.level);
    ++up.level;
    up.coin += 20 * up.level;
  }
  up.next_xp = next_xp_for(up.level);
  // Without a new level the stored xp is already right, so nothing is written or paid. level, xp
  // and next_xp are filled in by now and remain usable.
  if (up.level == start) return up;
  up.reached = true;
  tx.exec("UPDATE users SET level = ?, xp = ? WHERE id = ?", {up.level, up.xp, user_id});
  // All coins gained go in as one booking marked with the final level, even when several levels
  // were passed.
  move_coins(tx, user_id, up.coin, "level_up", std::to_string(up.level), now);
  // The lower bound is exclusive and the upper inclusive: going from level 1 to 3 lists the games
  // that open at 2 and 3, and not those the player had at 1.
  for (const auto& g :
       tx.query("SELECT id FROM mini_games WHERE unlock_level > ? AND unlock_level <= ? ORDER BY id",
                {start, up.level})) {
    up.unlocked_games.push_back(g.i64(0));
  }
  return up;
}

json reward_json(std::int64_t coin, std::int64_t xp, double score, const std::string& sundry,
                 const json& medal, const std::vector<std::int64_t>& unlocked) {
  return json{{"coin", coin},     {"xp", xp},       {"score", score},
              {"sundry", sundry}, {"medal", medal}, {"unlocked_games", unlocked}};
}

// Expects ten columns from c on in the order of avatar_columns: an item id and then its colour,
// for each part. The parts array must keep that same order.
json avatar_json(const Row& row, std::size_t c) {
  json a = json::object();
  static constexpr const char* parts[] = {"brain", "eye", "glass", "mustache", "mouth"};
  for (std::size_t p = 0; p < 5; ++p) {
    const std::string part = parts[p];
    auto id = row.opt_i64(c + 2 * p);
    a[part] = id ? json(*id) : json(nullptr);
    // The client strips the first two characters and puts its server address in front.
    a[part + "_link"] =
        id ? "../media/avatar/" + part + "_" + std::to_string((*id - 1) % avatar_items_per_part + 1) + ".svg"
           : "";
    a[part + "_color"] = row.is_null(c + 2 * p + 1) ? json(nullptr) : json(row.text(c + 2 * p + 1));
  }
  return a;
}

namespace {

// Shortest text that reads back as the same number: 2 gives "2", 1.25 "1.25", 12.5 "12.5".
std::string multiplier_text(double v) {
  char buf[32];
  // to_chars is independent of the locale, so the decimal sign is always a point. On an error the
  // text falls back to "1", the same as no booster.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  if (ec != std::errc{}) return "1";
  return std::string(buf, end);
}

}  // namespace

json user_json(Tx& tx, const App& app, std::int64_t user_id, View view) {
  // One statement: the ranks and the inviter's name come as sub-queries.
  static const std::string sql =
      std::string(
          "SELECT id, username, isguest, email, mobile, gender, education, province, age_range, "
          "color, coin, xp, level, score, weekly_score, invitation_code, inviter_id, "
          "unlimited_until, acc_until, acc_amount, ") +
      avatar_columns +
      ", (SELECT COALESCE(SUM(n), 0) FROM score_ranks o WHERE o.board = 0 AND o.score > u.score) + 1, "
      "(SELECT COALESCE(SUM(n), 0) FROM score_ranks o WHERE o.board = 1 AND o.score > u.weekly_score) + 1, "
      "(SELECT i.username FROM users i WHERE i.id = u.inviter_id) FROM users u WHERE u.id = ?";
  // Columns are read by position: 0 to 19 are the named fields, 20 to 29 the avatar, 30 and 31 the
  // two ranks and 32 the inviter's name. A new column in the middle shifts everything behind it. A
  // rank is 1 plus the number of players with a higher score, so equal scores share a rank.
  auto row = tx.one(sql, {user_id});
  if (!row) throw StoreError("no user " + std::to_string(user_id));
  const Row& r = *row;
  const bool own = view == View::Own;
  const double score = r.f64(13);
  const auto rank = r.i64(30);
  const auto weekly_rank = r.i64(31);
  json u{
      {"user", r.i64(0)},
      {"id", r.i64(0)},
      {"username", r.text(1)},
      {"isguest", r.i64(2) != 0},
      {"avatar_items", avatar_json(r, 20)},
      {"gender", r.i64(5)},
      {"education", r.i64(6)},
      {"province", r.i64(7)},
      {"age_range", r.i64(8)},
      {"color", r.text(9)},
      {"xp", r.i64(11)},
      {"next_xp", next_xp_for(r.i64(12))},
      {"level", r.i64(12)},
      {"rank", rank},
      {"weekly_rank", weekly_rank},
      {"score", score},
      {"reward", nullptr},
  };
  if (own) {
    u["email"] = r.text(3);
    u["mobile"] = r.text(4);
    u["coin"] = r.i64(10);
    u["invitation_code"] = r.text(15);
    u["inviter"] = r.text(32);
    // A time in the past (not an empty text) when no period runs, so the client's date parse always works.
    u["unlimited_time"] = iso_time(std::max<std::int64_t>(r.i64(17), 0));
    u["acc_expire_date"] = iso_time(std::max<std::int64_t>(r.i64(18), 0));
    u["acc_amount"] = multiplier_text(r.i64(18) > app.now() ? r.f64(19) : 1.0);
  } else {
    // The public view keeps the same keys with neutral values, so the client can read both views
    // with one model and private data stays out.
    u["email"] = "";
    u["mobile"] = "";
    u["coin"] = 0;
    u["invitation_code"] = "";
    u["inviter"] = "";
    u["unlimited_time"] = iso_time(0);
    u["acc_expire_date"] = iso_time(0);
    u["acc_amount"] = "1";
  }
  return u;
}

namespace {

// InfoModel's flags, in the client's order.
constexpr const char* info_flags[] = {"welcome",
                                      "go_to_competition",
                                      "create_new_game",
                                      "create_sec_game",
                                      "start_set",
                                      "finish_first_set",
                                      "restart_set",
                                      "start_sec_set",
                                      "iq",
                                      "choose_mini_game",
                                      "change_mini_game",
                                      "how_to_finish_game",
                                      "rival_personal_page",
                                      "game_rules",
                                      "please_wait",
                                      "must_change_password",
                                      "go_to_exercises",
                                      "go_to_ranking",
                                      "is_played_any_game",
                                      "pay_daily_prize",
                                      "earned_mobile_prize",
                                      "is_rated",
                                      "earned_email_prize",
                                      "see_rival_time",
                                      "decrease_wrong_time",
                                      "freeze_time",
                                      "reaction"};

// Tutorial steps the client marks as seen that have no flag of their own in the
// start-up data (the coin and experience hints after the first match). They are
// kept like the others; refusing them would make the client resend them forever.
constexpr const char* tutorial_only_flags[] = {"coin", "xp"};

// Flags the server alone decides.
constexpr const char* server_flags[] = {"must_change_password", "pay_daily_prize", "earned_mobile_prize",
                                        "earned_email_prize"};

}  // namespace

// The server's own flags are also in info_flags, so the loop that excludes them must come last.
// "welcome" gives true, "pay_daily_prize" and unknown keys give false.
bool client_flag(std::string_view key) {
  bool known = false;
  for (const char* f : info_flags) known = known || key == f;
  for (const char* f : tutorial_only_flags) known = known || key == f;
  for (const char* f : server_flags) known = known && key != f;
  return known;
}

void set_flag(Tx& tx, std::int64_t user_id, std::string_view key, bool value) {
  tx.exec(
      "INSERT INTO user_flags (user_id, flag, value) VALUES (?, ?, ?) "
      "ON CONFLICT (user_id, flag) DO UPDATE SET value = excluded.value",
      {user_id, std::string(key), std::int64_t{value ? 1 : 0}});
}

// The update applies only where the value is still 0. A new row or a change from 0 to 1 affects
// one row and gives true; a flag already set affects none and gives false. The test and the change
// are one statement, so no separate read is needed.
bool claim_flag(Tx& tx, std::int64_t user_id, std::string_view key) {
  return tx.exec(
             "INSERT INTO user_flags (user_id, flag, value) VALUES (?, ?, 1) "
             "ON CONFLICT (user_id, flag) DO UPDATE SET value = 1 WHERE user_flags.value = 0",
             {user_id, std::string(key)}) == 1;
}

// A flag that was never stored has no row and reads as false.
bool get_flag(Tx& tx, std::int64_t user_id, std::string_view key) {
  auto row =
      tx.one("SELECT value FROM user_flags WHERE user_id = ? AND flag = ?", {user_id, std::string(key)});
  return row && row->i64(0) != 0;
}

bool daily_prize_due(Tx& tx, std::int64_t user_id, std::int64_t now) {
  // Day number times 86400 is the second at which the UTC day began, so the prize becomes due
  // again at UTC midnight, not 24 hours after the last one.
  const std::int64_t day_start = utc_day(now) * 86400;
  auto row = tx.one("SELECT COUNT(*) FROM ledger WHERE user_id = ? AND reason = 'daily_prize' AND at >= ?",
                    {user_id, day_start});
  return row->i64(0) == 0;
}

json info_json(Tx& tx, std::int64_t user_id, std::int64_t now) {
  json info = json::object();
  for (const char* f : info_flags) info[f] = false;
  for (const auto& row : tx.query("SELECT flag, value FROM user_flags WHERE user_id = ?", {user_id})) {
    // Only keys already in the object are taken over, so stored rows for "coin" and "xp" don't
    // reach the client's record.
    if (info.contains(row.text(0))) info[row.text(0)] = row.i64(1) != 0;
  }
  auto u = tx.one("SELECT must_change_password FROM users WHERE id = ?", {user_id});
  // This and the next line must follow the loop: they replace whatever the flag rows say with the
  // users column and the ledger.
  info["must_change_password"] = u && u->i64(0) != 0;
  info["pay_daily_prize"] = daily_prize_due(tx, user_id, now);
  info["invite_count"] = tx.one("SELECT COUNT(*) FROM users WHERE inviter_id = ?", {user_id})->i64(0);
  return info;
}

// The left join keeps games the player has never touched. The user id sits in the join condition,
// because in a WHERE clause it would drop those games from the list.
json mini_games_json(Tx& tx, std::int64_t user_id) {
  const auto level = tx.one("SELECT level FROM users WHERE id = ?", {user_id})->i64(0);
  json list = json::array();
  for (const auto& r :
       tx.query("SELECT g.id, g.name, g.brain_type, g.mini_game_type, g.question_number, g.persian_name, "
                "g.persian_title, "
                "g.wrong_delay, g.color1, g.color2, g.unlock_level, g.answering_time, g.difficulty_level, "
                "u.unlocked, u.trying_number, u.plays, u.total_time "
                "FROM mini_games g LEFT JOIN user_mini_games u ON u.mini_game_id = g.id AND u.user_id = ? "
                "ORDER BY g.id",
                {user_id})) {
    // Guards the division for average_time: 45 seconds over 3 plays gives 15, and no plays gives
    // 0. A game is open through the player's level or through its own unlocked mark, whichever
    // comes first.
    const auto plays = r.i64(15);
    list.push_back(json{
        {"id", r.i64(0)},
        {"name", r.text(1)},
        {"brain_type", r.i64(2)},
        {"mini_game_type", r.i64(3)},
        {"question_number", r.i64(4)},
        {"persian_name", r.text(5)},
        {"persian_title", r.text(6)},
        {"wrong_delay", r.f64(7)},
        {"color1", r.text(8)},
        {"color2", r.text(9)},
        {"unlock_level", r.i64(10)},
        {"answering_time", r.f64(11)},
        {"difficulty_level", r.text(12)},
        {"is_unlocked", level >= r.i64(10) || r.i64(13) != 0},
        {"trying_number", r.i64(14)},
        {"average_time", plays > 0 ? r.f64(16) / static_cast<double>(plays) : 0.0},
    });
  }
  return list;
}

}  // namespace norvane::server
