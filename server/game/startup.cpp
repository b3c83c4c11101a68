/*
 * Answers the client's start-up requests and stores the small things it reports back. version_for
 * weighs the client's version against the recorded releases through compare_versions, while
 * initial_data gathers the home-screen data inside one write transaction. That transaction stores
 * the device details first and books event prizes last, after the profile has been read, and this
 * order must stay. set_client_flag and add_analytics check their text input before they open a
 * transaction and refuse it with bad_value.
 */
#include "server/game/startup.hpp"

#include <charconv>
#include <cmath>

#include "server/game/accounts.hpp"
#include "server/game/wallet.hpp"

namespace norvane::server::game {

using nlohmann::json;

namespace {

DomainError bad_value(const char* field) {
  return DomainError(ErrorKind::invalid, std::string("مقدار ارسال شده معتبر نیست (") + field + ").");
}

// Runs one product query per shelf and keeps the id order on both levels. A shelf without products
// is still sent, with an empty array. price_type is true when price_in_coins is not zero.
json products_json(Tx& tx) {
  json shelves = json::array();
  for (const auto& list : tx.query("SELECT id, name FROM product_lists ORDER BY id")) {
    json products = json::array();
    for (const auto& p : tx.query("SELECT id, name, icon, items, price, price_in_coins FROM products WHERE "
                                  "list_id = ? ORDER BY id",
                                  {list.i64(0)})) {
      products.push_back(json{{"id", p.i64(0)},
                              {"name", p.text(1)},
                              // A path the client puts its own server address in front of.
                              {"icon", "/media/" + p.text(2)},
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
                "medal_total, medal_url FROM event_rewards WHERE user_id = ? AND delivered = 0 ORDER BY id",
                {user_id})) {
    // Delivered once, also when two start-ups of one player run at once.
    if (tx.exec("UPDATE event_rewards SET delivered = 1 WHERE id = ? AND delivered = 0", {r.i64(0)}) == 0)
      continue;
    // The medal stays JSON null unless medal_game is set; the other two medal columns are read
    // only in that case.
    json medal = nullptr;
    if (!r.is_null(9)) {
      medal = json{{"game", r.i64(9)}, {"total", r.i64(10)}, {"medal_url", r.text(11)}, {"extra_data", ""}};
    }
    out.push_back(json{{"score", r.f64(3)},
                       {"extra_data", r.text(4)},
                       {"type", r.i64(1)},
                       {"rank", r.i64(2)},
                       {"reward", reward_json(r.i64(5), r.i64(6), r.f64(7), r.text(8), medal)}});
    // The event row's id goes into the ledger as the reference, so a prize can be traced to its
    // result. A prize of zero coins changes nothing and leaves no ledger row.
    move_coins(tx, user_id, r.i64(5), "event_reward", std::to_string(r.i64(0)), app.now());
    if (r.i64(6) > 0) tx.exec("UPDATE users SET xp = xp + ? WHERE id = ?", {r.i64(6), user_id});
    // XP is added only when above zero, but score whenever it is not zero, so a negative reward
    // score is subtracted.
    if (r.f64(7) != 0.0) {
      tx.exec("UPDATE users SET score = score + ? WHERE id = ?", {r.f64(7), user_id});
    }
  }
  return out;
}

}  // namespace

namespace {

// Splits at the dots and gives nullopt as soon as one piece is unreadable: "0.10.2" becomes {0,
// 10, 2}, while "1..2" and "1." fail on their empty piece.
std::optional<std::vector<std::int64_t>> version_parts(const std::string& text) {
  std::vector<std::int64_t> parts;
  std::size_t start = 0;
  for (;;) {
    const auto dot = text.find('.', start);
    const auto piece = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    std::int64_t v = 0;
    auto [p, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), v);
    // The limit of nine characters keeps each part far inside int64. The end pointer must reach
    // the end of the piece, or "2b" would pass as 2.
    if (piece.empty() || piece.size() > 9 || ec != std::errc{} || p != piece.data() + piece.size()) {
      return std::nullopt;
    }
    parts.push_back(v);
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  while (parts.size() > 1 && parts.back() == 0) parts.pop_back();  // "1.0" is "1"
  return parts;
}

}  // namespace

std::optional<int> compare_versions(const std::string& a, const std::string& b) {
  const auto pa = version_parts(a);
  const auto pb = version_parts(b);
  if (!pa || !pb) return std::nullopt;
  // Vectors compare part by part as numbers, and a shorter one that matches so far is the smaller.
  // {0, 10, 2} beats {0, 9} because 10 > 9, where a text comparison would say the opposite.
  if (*pa == *pb) return 0;
  return *pa < *pb ? -1 : 1;
}

AppVersion version_for(App& app, const std::optional<std::string>& current) {
  const auto rows = app.store.read([&](Tx& tx) {
    return tx.query(
        "SELECT id, version_number, description, app_link, mandatory FROM app_versions ORDER BY released_at "
        "DESC, id DESC");
  });
  if (rows.empty()) {
    throw DomainError(ErrorKind::not_found, "صفحه مورد نظر پیدا نشد.", std::nullopt, "not_found");
  }
  // Newest means latest by release time, with the higher id winning a tie; the version number
  // plays no part in this choice.
  const auto& newest = rows.front();
  AppVersion out{newest.i64(0), newest.text(1), newest.text(2), newest.text(3), newest.i64(4) != 0};
  if (!current || current->empty()) return out;
  const auto against_newest = compare_versions(*current, out.number);
  // An unreadable number on either side leaves nothing to compare, so the newest release goes out
  // unchanged.
  if (!against_newest) return out;
  if (*against_newest >= 0) {
    // Up to date: the client compares the number with its own and shows nothing.
    out.number = *current;
    out.description.clear();
    out.mandatory = false;
    return out;
  }
  // Every release after the client's: mandatory when one of them is; their changes, newest first.
  out.mandatory = false;
  // Number and link stay those of the newest release; only the flag and the text are gathered
  // again. For a client on 1.0, with 1.2 optional and 1.1 mandatory, the answer is 1.2, mandatory,
  // with the text of 1.2 above that of 1.1.
  out.description.clear();
  for (const auto& r : rows) {
    const auto newer = compare_versions(r.text(1), *current);
    // Rows with an unreadable number are passed over, as are the client's own release and older
    // ones.
    if (!newer || *newer <= 0) continue;
    out.mandatory = out.mandatory || r.i64(4) != 0;
    if (!r.text(2).empty()) out.description += (out.description.empty() ? "" : "\n") + r.text(2);
  }
  return out;
}

InitialData initial_data(App& app, std::int64_t user, const std::optional<std::string>& pushe_id,
                         const std::optional<std::string>& device_id) {
  // A write transaction although most of the work is reading, because the device details and the
  // event prizes are stored here. If a step throws, no result stays marked as delivered without
  // having been sent.
  return app.store.write([&](Tx& tx) {
    if (pushe_id && !pushe_id->empty())
      tx.exec("UPDATE users SET pushe_id = ? WHERE id = ?", {*pushe_id, user});
    if (device_id && !device_id->empty())
      tx.exec("UPDATE users SET device_id = ? WHERE id = ?", {*device_id, user});
    InitialData d;
    d.mini_games = mini_games_json(tx, user);
    d.economy = app.opts.economy.values();
    // Must run before deliver_event_rewards. With 100 coins and a prize of 20, the profile says
    // 100 and the client adds 20; read afterwards, it would say 120 and the client would show 140.
    d.user_profile = user_json(tx, app, user, View::Own);
    d.info = info_json(tx, user, app.now());
    for (const auto& r : tx.query("SELECT body FROM game_rules ORDER BY position"))
      d.rules.push_back(r.text(0));
    d.products = products_json(tx);
    // The hook is optional; without one the challenge is sent as null.
    d.challenge = app.hooks.current_challenge ? app.hooks.current_challenge(tx, user) : json(nullptr);
    d.event_rewards = deliver_event_rewards(tx, app, user);
    return d;
  });
}

void set_client_flag(App& app, std::int64_t user, const std::string& key, const std::string& value) {
  // Only keys that client_flag accepts may be set, which keeps a request from writing flags that
  // belong to the server.
  if (!client_flag(key)) throw bad_value("key");
  std::string v = value;
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // non-ASCII bytes can have as plain char.
  for (auto& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (v != "true" && v != "false") throw bad_value("value");
  app.store.write([&](Tx& tx) { set_flag(tx, user, key, v == "true"); });
}

void add_analytics(App& app, std::int64_t user, const std::string& key, const std::string& text) {
  if (key.size() > 40) throw bad_value("key");
  for (char c : key) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) throw bad_value("key");
  }
  // The client writes the number in its own default form: "1", "-20", "2.5", maybe a Unicode minus.
  std::string t = text;
  // The Unicode minus takes three bytes in UTF-8 and from_chars knows only the ASCII one, so it is
  // swapped first.
  if (t.rfind("\xE2\x88\x92", 0) == 0) t.replace(0, 3, "-");
  double value = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  // from_chars also reads "inf" and "nan", which would spoil the running total for good, hence the
  // finite check. Trailing characters and numbers out of range are refused too.
  if (ec != std::errc{} || p != t.data() + t.size() || !std::isfinite(value)) throw bad_value("value");
  // A single upsert creates the counter or adds to it, so parallel reports do not overwrite each
  // other. Reports of 2.5 and -1 leave total 1.5 and times 2.
  app.store.write([&](Tx& tx) {
    tx.exec(
        "INSERT INTO analytics (user_id, name, total, times) VALUES (?, ?, ?, 1) "
        "ON CONFLICT (user_id, name) DO UPDATE SET total = analytics.total + excluded.total, "
        "times = analytics.times + 1",
        {user, key, value});
  });
}

}  // namespace norvane::server::game
