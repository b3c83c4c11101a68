/*
 * Runs practice records, the coin shop, the video reward, the daily prize and the timed
 * challenges. Each action that changes data does its checks and updates inside one store write,
 * and refuses with a DomainError carrying a Persian text. A challenge try goes through two calls:
 * challenge_questions takes the fee, opens a try and notes what was served, then challenge_record
 * uses up that try and judges the value against the serving. Opening and settling challenges is
 * background work, which the challenge_info and challenge_questions requests hand to
 * run_timed_work before they look for a current challenge.
 */
#include "server/game/extras.hpp"

#include <algorithm>
#include <cmath>

#include "server/game/accounts.hpp"
#include "server/game/calendar_rules.hpp"
#include "server/game/domain_error.hpp"
#include "server/game/players.hpp"
#include "server/game/servings.hpp"
#include "server/game/time_token.hpp"
#include "server/game/timed_work.hpp"
#include "server/game/wallet.hpp"
#include "server/questions/questions.h"

namespace norvane::server::game {

using nlohmann::json;

namespace {

namespace msg {
// Texts the player reads, passed to DomainError. Some cover two cases: no_product also answers for
// a product whose items cannot be parsed, and video_early also for a claim lost to a simultaneous
// one.
inline constexpr const char* bad_token = "نتیجه ارسال شده معتبر نیست.";
inline constexpr const char* no_mini_game = "این بازی پیدا نشد.";
inline constexpr const char* no_product = "این محصول پیدا نشد.";
inline constexpr const char* not_for_coins = "این محصول با سکه خریدنی نیست.";
inline constexpr const char* video_early = "هنوز زمان جایزه ویدیوی بعدی نرسیده است.";
inline constexpr const char* prize_taken =
    "جایزه روزانه امروز را قبلا گرفته‌ای. فردا دوباره سر بزن!";
inline constexpr const char* no_challenge = "در حال حاضر چالشی برگزار نمی‌شود.";
inline constexpr const char* locked = "این بازی برای شما قفل است.";
inline constexpr const char* busy = "درخواست دیگری در حال انجام است. لطفا دوباره امتحان کن.";
}  // namespace msg

// Counts improve upwards and times downwards. The comparison is strict, so equalling an old best
// changes nothing and keeps the earlier reached_at, which decides ties.
bool better(double a, double b, bool count) {
  return count ? a > b : a < b;
}

// The value of a reward text "coin:50,xp:10" for one key.
std::int64_t reward_part(const std::string& text, const std::string& key) {
  // Walks the comma-separated parts and returns the number of the first one whose key matches
  // exactly. For "coin:50,xp:10" and "xp", the first part ends at index 7, the search resumes at
  // 8, and the result is 10. Spaces are not trimmed, and a missing key or an empty text gives 0.
  std::size_t pos = 0;
  while (pos <= text.size()) {
    const auto comma = text.find(',', pos);
    const auto part = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    const auto colon = part.find(':');
    if (colon != std::string::npos && part.substr(0, colon) == key) {
      try {
        return std::stoll(part.substr(colon + 1));
      } catch (const std::exception&) {
        // stoll throws on text without a leading number and on values out of range; both then
        // count as no reward of this kind.
        return 0;
      }
    }
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  return 0;
}

struct Ranked {
  std::vector<RankEntry> entries;
  // Gives the zero-based index, so callers add 1 to get the rank. Nothing is returned for a user
  // without a ranked best.
  std::optional<std::size_t> at(std::int64_t user) const {
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (entries[i].user_id == user) return i;
    return std::nullopt;
  }
};

// Entries whose has_best is not 1 are left out, so a player who opened a try but has no accepted
// value holds no rank. The query needs no ORDER BY because rank_entries gives the full order, with
// ties settled by time and then user id.
Ranked rank_challenge(Tx& tx, std::int64_t challenge, bool count) {
  Ranked r;
  for (const auto& row :
       tx.query("SELECT user_id, best, reached_at FROM challenge_entries WHERE challenge_id = ? AND "
                "has_best = 1",
                {challenge}))
    r.entries.push_back({row.i64(0), row.f64(1), row.i64(2)});
  rank_entries(r.entries, count);
  return r;
}

}  // namespace

// The setting must be the string "1". A missing key, the number 1 or any other string selects time
// scoring, where lower values win.
bool Extras::count_scoring() const {
  const auto it = app_.opts.remote_config.find("scoring_type");
  return it != app_.opts.remote_config.end() && it->is_string() && it->get<std::string>() == "1";
}

std::vector<Record> Extras::practice_record(std::int64_t user, std::int64_t mini_game,
                                            const std::string& token) {
  // The token is checked against the mini-game id, and a bad or too large value is refused before
  // the write begins. The upper limit depends on the scoring mode, since a count and a time have
  // different ranges.
  const auto value = verify_time_token(token, std::to_string(mini_game));
  const bool count = count_scoring();
  if (!value || *value > (count ? s_.max_count_value : s_.max_time_value))
    throw DomainError(ErrorKind::invalid, msg::bad_token);
  return app_.store.write([&](Tx& tx) {
    const auto games = load_mini_games(tx);
    const MiniGame* g = find_mini_game(games, mini_game);
    if (!g) throw DomainError(ErrorKind::not_found, msg::no_mini_game);
    const auto now = app_.now();
    // Judged against the newest practice questions handed out for the
    // mini-game. A refused value is not kept; the reply shows the standing
    // records, so the client shows its board and asks nothing again.
    const auto served = newest_serving(tx, user, PlayKind::Practice, mini_game);
    // Starts as a refusal and is replaced only when a serving exists. From then on an empty value
    // means judge_play found nothing against the play.
    std::optional<Implausible> why = Implausible::not_served;
    if (served)
      why = judge_play({*value, count ? Scoring::QuestionCount : Scoring::Time, g->name, served->questions,
                        g->wrong_delay, g->answering_time, served->served_at, now},
                       PlayLimits{s_.play_slack_seconds});
    // The serving is spent whether the value was accepted or refused, so one set of questions is
    // judged for one result. A refusal does not throw here, which lets this change and the refusal
    // record be stored with the reply.
    if (served) spend_serving(tx, user, PlayKind::Practice, mini_game, *served);
    if (why) {
      refuse_record(tx, user, PlayKind::Practice, mini_game, *value, *why, now);
    } else {
      // One row per player and mini-game holds the best value. A first result is inserted as it
      // is; a later one replaces it, together with its time, only when strictly better.
      auto old = tx.one("SELECT best FROM exercise_records WHERE user_id = ? AND mini_game_id = ?",
                        {user, mini_game});
      if (!old) {
        tx.exec("INSERT INTO exercise_records (user_id, mini_game_id, best, reached_at) VALUES (?, ?, ?, ?)",
                {user, mini_game, *value, now});
      } else if (better(*value, old->f64(0), count)) {
        tx.exec("UPDATE exercise_records SET best = ?, reached_at = ? WHERE user_id = ? AND mini_game_id = ?",
                {*value, now, user, mini_game});
      }
      // The insert makes sure a row exists for the update that follows. Refused plays do not reach
      // this point, so trying_number counts accepted results, including those that did not improve
      // the record.
      tx.exec("INSERT INTO user_mini_games (user_id, mini_game_id) VALUES (?, ?) ON CONFLICT DO NOTHING",
              {user, mini_game});
      tx.exec(
          "UPDATE user_mini_games SET trying_number = trying_number + 1 WHERE user_id = ? AND mini_game_id = "
          "?",
          {user, mini_game});
    }
    // The direction has to be part of the SQL text because it cannot be bound as a parameter. Both
    // possible texts are constants, so no request data enters the query.
    const std::string order = count ? "best DESC" : "best ASC";
    std::vector<Record> out;
    std::int64_t place = 0;
    for (const auto& r : tx.query("SELECT best FROM exercise_records WHERE mini_game_id = ? ORDER BY " +
                                      order + ", reached_at, user_id LIMIT 3",
                                  {mini_game}))
      out.push_back(Record{r.f64(0), ++place});
    const auto mine =
        tx.one("SELECT best, reached_at FROM exercise_records WHERE user_id = ? AND mini_game_id = ?",
               {user, mini_game});
    // No record of one's own yet: place 0, which the board shows as no row.
    if (!mine) {
      out.push_back(Record{0, 0});
      return out;
    }
    // Counts the records ahead of the player's own, with the same order as the top three: value,
    // then reached_at, then user id. A change to one query must be made in the other too. With
    // four records ahead the place is 5. The own row is appended even when it is already among the
    // top three, so the reply has up to four rows.
    const auto ahead =
        tx.one(std::string("SELECT COUNT(*) FROM exercise_records WHERE mini_game_id = ? AND (best ") +
                   (count ? ">" : "<") +
                   " ? OR (best = ? AND (reached_at < ? OR (reached_at = ? AND "
                   "user_id < ?))))",
               {mini_game, mine->f64(0), mine->f64(0), mine->i64(1), mine->i64(1), user});
    out.push_back(Record{mine->f64(0), ahead->i64(0) + 1});
    return out;
  });
}

json Extras::buy_product(std::int64_t user, std::int64_t product) {
  return app_.store.write([&](Tx& tx) {
    auto p = tx.one("SELECT items, price, price_in_coins FROM products WHERE id = ?", {product});
    if (!p) throw DomainError(ErrorKind::invalid, msg::no_product);
    if (p->i64(2) == 0) throw DomainError(ErrorKind::invalid, msg::not_for_coins);
    json items;
    try {
      items = json::parse(p->text(0));
    } catch (const json::exception&) {
      // Thrown before pay, so a product with unreadable items costs nothing.
      throw DomainError(ErrorKind::invalid, msg::no_product);
    }
    const auto ref = std::to_string(product);
    pay(tx, app_, user, p->i64(1), "product", ref);
    const auto coin = items.value("coin", std::int64_t{0});
    if (coin > 0) earn(tx, app_, user, coin, "product_coin", ref);
    const double amount = items.value("acc_amount", 0.0);
    const auto days = items.value("acc_period", std::int64_t{0});
    if (amount > 0 && days > 0) {
      // A new accelerator starts now; buying while one runs extends it at the new rate.
      const auto now = app_.now();
      auto u = tx.one("SELECT acc_until FROM users WHERE id = ?", {user});
      // Time left on a running accelerator is kept: with one hour left, a three-day product ends
      // 3600 + 259200 seconds from now. If the old end has passed, max picks now instead. The new
      // amount then applies to the remaining hour as well, because a user holds a single rate.
      const auto from = std::max(now, u ? u->i64(0) : now);
      tx.exec("UPDATE users SET acc_until = ?, acc_amount = ? WHERE id = ?",
              {from + days * 86400, amount, user});
    }
    return user_json(tx, app_, user, View::Own);
  });
}

std::string Extras::video_reward(std::int64_t user) {
  return app_.store.write([&](Tx& tx) {
    const auto now = app_.now();
    const auto& eco = app_.opts.economy;
    const int hours = eco.integer("coin_earning_with_video_time");
    auto last = tx.one("SELECT last_paid FROM video_rewards WHERE user_id = ?", {user});
    if (last && !video_reward_due(last->i64(0), now, hours))
      throw DomainError(ErrorKind::invalid, msg::video_early);
    // The claim row is the guard: of two claims at once only one changes it.
    const auto claimed =
        last ? tx.exec("UPDATE video_rewards SET last_paid = ? WHERE user_id = ? AND last_paid = ?",
                       {now, user, last->i64(0)})
             : tx.exec("INSERT INTO video_rewards (user_id, last_paid) VALUES (?, ?) ON CONFLICT DO NOTHING",
                       {user, now});
    if (claimed != 1) throw DomainError(ErrorKind::invalid, msg::video_early);
    const auto amount = eco.integer("coin_earning_with_video_amount");
    earn(tx, app_, user, amount, "video_reward", std::to_string(now));
    return "coin:" + std::to_string(amount);
  });
}

std::string Extras::daily_prize(std::int64_t user) {
  return app_.store.write([&](Tx& tx) {
    const auto now = app_.now();
    if (!daily_prize_due(tx, user, now)) throw DomainError(ErrorKind::invalid, msg::prize_taken);
    // The row for this user and day is the claim. If it exists already, the insert changes nothing
    // and the request is refused before coins or experience are given.
    if (tx.exec("INSERT INTO daily_prizes (user_id, day) VALUES (?, ?) ON CONFLICT DO NOTHING",
                {user, utc_day(now)}) != 1)
      throw DomainError(ErrorKind::invalid, msg::prize_taken);
    const auto prize = app_.opts.economy.text("prize_daily");
    const auto coin = reward_part(prize, "coin");
    const auto xp = reward_part(prize, "xp");
    // The ledger row marks the day as taken, also when the prize holds no coins
    // (the wallet writes no row for a move of nothing).
    const auto ref = std::to_string(utc_day(now));
    if (coin > 0) {
      move_coins(tx, user, coin, "daily_prize", ref, now);
    } else {
      tx.exec(
          "INSERT INTO ledger (user_id, delta, balance, reason, ref, at) SELECT id, 0, coin, 'daily_prize', "
          "?, "
          "? FROM users WHERE id = ?",
          {ref, now, user});
    }
    if (xp > 0) add_xp(tx, user, xp, now);
    return prize;
  });
}

// The end is exclusive: a challenge with end_at equal to now is no longer current. When several
// overlap, the one that started last is chosen. With none the result is a JSON null, which callers
// must test for.
json Extras::challenge_json(Tx& tx, std::int64_t user) {
  const auto now = app_.now();
  auto c = tx.one(
      "SELECT id FROM challenges WHERE start_at <= ? AND end_at > ? AND settled = 0 ORDER BY start_at "
      "DESC LIMIT 1",
      {now, now});
  if (!c) return nullptr;
  return challenge_card(tx, c->i64(0), user);
}

// Finds the challenge by id alone, without looking at its dates or at settled, so it also works
// for one that has ended.
json Extras::challenge_card(Tx& tx, std::int64_t challenge, std::int64_t user) {
  auto c = tx.one(
      "SELECT id, game, type, name, end_at, coin_required, rewards, help, score_text, main_icon, back_icon, "
      "front_color, back_color1, back_color2 FROM challenges WHERE id = ?",
      {challenge});
  if (!c) return nullptr;
  const auto id = c->i64(0);
  const bool count = c->i64(2) == 1 && count_scoring();
  const auto ranked = rank_challenge(tx, id, count);
  json records = json::array();
  // Cuts the list to the configured number of best players. The ranking itself stays complete, so
  // user_rank below can be larger than the number of records shown.
  for (std::size_t i = 0; i < ranked.entries.size() && static_cast<int>(i) < s_.challenge_best; ++i) {
    auto u = user_json(tx, app_, ranked.entries[i].user_id, View::Public);
    u["score"] = ranked.entries[i].score;
    records.push_back(u);
  }
  auto entry =
      tx.one("SELECT tries FROM challenge_entries WHERE challenge_id = ? AND user_id = ?", {id, user});
  const int tries = entry ? entry->i32(0) : 0;
  const auto at = ranked.at(user);
  // This is the fee of the next try, not of the last one. With three free tries, the card shows 0
  // after two tries and the challenge's own fee after three.
  const int fee = challenge_fee(tries, app_.opts.economy.integer("max_free_try_challenge"), c->i32(5));
  json rewards = json::array();
  // If the stored rewards do not parse, the empty array above remains and the card is still
  // returned.
  try {
    rewards = json::parse(c->text(6));
  } catch (const json::exception&) {
  }
  return json{{"id", id},
              {"game", c->i64(1)},
              {"end_date", utc_seconds_z_text(c->i64(4))},
              {"main_icon", c->text(9)},
              {"help", c->text(7)},
              {"back_icon", c->text(10)},
              {"rewards", rewards},
              {"name", c->text(3)},
              {"score_text", c->text(8)},
              {"type", c->i64(2)},
              {"user_rank", at ? static_cast<std::int64_t>(*at + 1) : 0},
              {"user_score", at ? ranked.entries[*at].score : 0.0},
              {"records", records},
              {"coin_required", fee},
              {"num_of_try", tries},
              {"front_color", c->text(11)},
              {"back_color1", c->text(12)},
              {"change_menu_style", false},
              {"back_color2", c->text(13)}};
}

json Extras::challenge_info(std::int64_t user) {
  // Background work is offered first and outside the read below, because settling and opening
  // challenges need a write.
  run_timed_work("challenges", [&] { challenges_background(); });
  return app_.store.read([&](Tx& tx) {
    auto c = challenge_json(tx, user);
    if (c.is_null()) throw DomainError(ErrorKind::not_found, msg::no_challenge);
    return c;
  });
}

json Extras::challenge_questions(std::int64_t user, const std::string& mini_game) {
  run_timed_work("challenges", [&] { challenges_background(); });
  return app_.store.write([&](Tx& tx) {
    const auto now = app_.now();
    const auto games = load_mini_games(tx);
    const MiniGame* g = find_mini_game(games, mini_game);
    if (!g) throw DomainError(ErrorKind::invalid, msg::no_mini_game);
    auto c = tx.one(
        "SELECT id, coin_required, questions, difficulty FROM challenges WHERE start_at <= ? AND end_at > ? "
        "AND settled = 0 AND "
        "type = 1 AND game = ? ORDER BY start_at DESC LIMIT 1",
        {now, now, g->id});
    if (!c) throw DomainError(ErrorKind::not_found, msg::no_challenge);
    const auto me = load_player(tx, app_, user);
    const auto unlocked = unlocked_mini_games(tx, games, *me);
    if (std::find(unlocked.begin(), unlocked.end(), g->id) == unlocked.end())
      throw DomainError(ErrorKind::invalid, msg::locked);
    const auto id = c->i64(0);
    // Creates the player's entry on the first try and leaves an existing one alone. The query
    // below relies on this row, since it uses the result without testing for one.
    tx.exec("INSERT INTO challenge_entries (challenge_id, user_id) VALUES (?, ?) ON CONFLICT DO NOTHING",
            {id, user});
    const auto tries =
        tx.one("SELECT tries FROM challenge_entries WHERE challenge_id = ? AND user_id = ?", {id, user})
            ->i32(0);
    // The number read here counts earlier tries, so the fee is that of the try being opened. The
    // same number guards the update further down, which ties the price paid to the try it was
    // computed for.
    const int fee = challenge_fee(tries, app_.opts.economy.integer("max_free_try_challenge"), c->i32(1));
    pay(tx, app_, user, fee, "challenge_fee", std::to_string(id));
    // Two tries opened at once: only one counts, the other is refused and pays nothing.
    if (tx.exec("UPDATE challenge_entries SET tries = tries + 1, open_tries = open_tries + 1 WHERE "
                "challenge_id = ? AND "
                "user_id = ? AND tries = ?",
                {id, user, std::int64_t{tries}}) != 1)
      throw DomainError(ErrorKind::invalid, msg::busy);
    // Every try plays the challenge's own number of questions at its own
    // difficulty, whatever the request names.
    const auto d = static_cast<questions::Difficulty>(std::clamp(c->i32(3), 0, 2));
    // A challenge without a positive question count uses the mini-game's own. The result is then
    // held between 1 and the practice limit: 0 with a mini-game default of 6 gives 6.
    const int count =
        std::clamp(c->i32(2) > 0 ? c->i32(2) : g->question_number, 1, s_.max_practice_questions);
    // Notes the number of questions and the time they were handed out. challenge_record later
    // judges the value against exactly this serving.
    serve(tx, user, PlayKind::Challenge, id, g->id, count, now);
    questions::ModelOptions o;
    o.first_id = 1;
    // Every try of every player gets other questions.
    const auto seed =
        questions::mix_seed(static_cast<std::uint64_t>(id) * 1000003ULL + static_cast<std::uint64_t>(user),
                            static_cast<std::uint64_t>(tries));
    return json(questions::make_question_models(g->name, d, seed, count, o));
  });
}

Record Extras::challenge_record(std::int64_t user, std::int64_t challenge, const std::string& token) {
  // Here the token is checked against the user id, where practice_record uses the mini-game id.
  // The result is acted on only after the challenge is found, so an ended challenge is reported as
  // such even when the token is bad.
  const auto value = verify_time_token(token, std::to_string(user));
  return app_.store.write([&](Tx& tx) {
    const auto now = app_.now();
    auto c = tx.one(
        "SELECT type, game FROM challenges WHERE id = ? AND start_at <= ? AND end_at > ? AND settled = 0",
        {challenge, now, now});
    if (!c) throw DomainError(ErrorKind::not_found, msg::no_challenge);
    const bool count = count_scoring();
    if (!value || *value > (count ? s_.max_count_value : s_.max_time_value))
      throw DomainError(ErrorKind::invalid, msg::bad_token);
    // Only a try that was opened (and paid for) may be recorded, once, and
    // its value is judged against the questions the try was handed. A
    // refused value is not ranked; the reply is the standing best, so the
    // client shows it and sends nothing again.
    const auto games = load_mini_games(tx);
    const MiniGame* g = find_mini_game(games, c->i64(1));
    const auto served = newest_serving(tx, user, PlayKind::Challenge, challenge);
    std::optional<Implausible> why = Implausible::not_served;
    // The order of the conditions matters: the open try is taken only when there is a serving and
    // a known mini-game. The update needs open_tries above 0, so the counter cannot go below zero
    // here, and without an open try the value stays refused as not served. Once taken, the try is
    // used up even if judge_play then rejects the value.
    if (served && g &&
        tx.exec("UPDATE challenge_entries SET open_tries = open_tries - 1 WHERE challenge_id = ? AND user_id "
                "= ? AND open_tries > 0",
                {challenge, user}) == 1)
      why = judge_play({*value, count ? Scoring::QuestionCount : Scoring::Time, g->name, served->questions,
                        g->wrong_delay, g->answering_time, served->served_at, now},
                       PlayLimits{s_.play_slack_seconds});
    if (served) spend_serving(tx, user, PlayKind::Challenge, challenge, *served);
    if (why) {
      refuse_record(tx, user, PlayKind::Challenge, challenge, *value, *why, now);
    } else {
      // The entry must exist at this point, because the update above changed exactly one row for
      // it. While has_best is 0 the stored best is no real result, so the first accepted value is
      // taken without comparing.
      auto e = tx.one("SELECT best, has_best FROM challenge_entries WHERE challenge_id = ? AND user_id = ?",
                      {challenge, user});
      if (e->i64(1) == 0 || better(*value, e->f64(0), count))
        tx.exec(
            "UPDATE challenge_entries SET best = ?, has_best = 1, reached_at = ? WHERE challenge_id = ? AND "
            "user_id = ?",
            {*value, now, challenge, user});
    }
    const auto ranked = rank_challenge(tx, challenge, count);
    const auto at = ranked.at(user);
    // Place 0 tells the client that the player has no ranked value yet, as when a first try was
    // refused.
    if (!at) return Record{0, 0};
    return Record{ranked.entries[*at].score, static_cast<std::int64_t>(*at + 1)};
  });
}

// Looks in a read first, so a write is opened only when an ended challenge awaits settling or this
// week's automatic one is missing. The answer may be outdated by the time the write runs, which is
// why the second overload checks everything again.
void Extras::challenges_background() {
  const auto now = app_.now();
  const auto week = week_of(now);
  const bool due = app_.store.read([&](Tx& tx) {
    return tx.one("SELECT 1 FROM challenges WHERE end_at <= ? AND settled = 0 LIMIT 1", {now}).has_value() ||
           (s_.auto_challenges &&
            !tx.one("SELECT 1 FROM challenges WHERE start_at = ? AND type = 1", {week.start}));
  });
  if (due) app_.store.write([&](Tx& tx) { challenges_background(tx); });
}

void Extras::challenges_background(Tx& tx) {
  const auto now = app_.now();
  // The ids are collected before the loop, so the updates below do not run while the query's rows
  // are still being walked.
  std::vector<std::int64_t> ended;
  for (const auto& r :
       tx.query("SELECT id FROM challenges WHERE end_at <= ? AND settled = 0 ORDER BY id", {now}))
    ended.push_back(r.i64(0));
  for (auto id : ended) {
    // The claim: of several servers only the one whose update lands settles the challenge.
    if (tx.exec("UPDATE challenges SET settled = 1 WHERE id = ? AND settled = 0", {id}) != 1) continue;
    auto c = tx.one("SELECT type FROM challenges WHERE id = ?", {id});
    const bool count = c && c->i64(0) == 1 && count_scoring();
    const auto ranked = rank_challenge(tx, id, count);
    // Prizes go by rank, and the shorter of the two lists ends the loop: five prizes and three
    // ranked players make three rows. Players beyond the last prize get no row.
    for (std::size_t i = 0; i < ranked.entries.size() && i < s_.challenge_prizes.size(); ++i) {
      const auto& p = s_.challenge_prizes[i];
      const auto user = ranked.entries[i].user_id;
      // The challenge as it stood at its end, for the player's result card.
      const auto card = challenge_card(tx, id, user);
      // The prize is written as a reward row; no coins or experience are added to the player here.
      // The rank is stored counting from 1.
      tx.exec(
          "INSERT INTO event_rewards (user_id, type, rank, score, extra_data, coin, xp, reward_score, "
          "sundry, "
          "created_at) VALUES (?, 1, ?, ?, ?, ?, ?, ?, ?, ?)",
          {user, static_cast<std::int64_t>(i + 1), ranked.entries[i].score, card.dump(), std::int64_t{p.coin},
           std::int64_t{p.xp}, p.score, p.sundry, now});
    }
  }
  if (!s_.auto_challenges) return;
  // One mini-game challenge per league week, on a mini-game picked by the week.
  const auto week = week_of(now);
  // The week's start identifies its challenge, so one that already exists ends the work here. A
  // challenge first created in midweek still gets the start of the week as its start_at.
  if (tx.one("SELECT 1 FROM challenges WHERE start_at = ? AND type = 1", {week.start})) return;
  const auto games = load_mini_games(tx);
  if (games.empty()) return;
  // Week starts lie exactly 604800 seconds apart, so the quotient grows by one each week and the
  // choice moves through the list in order. A start of 160200 gives 0 and the next, 765000, gives
  // 1; after the last mini-game it returns to the first. Adding or removing mini-games shifts the
  // sequence.
  const auto& g =
      games[static_cast<std::size_t>((week.start / (7 * 86400)) % static_cast<std::int64_t>(games.size()))];
  json rewards = json::array();
  for (const auto& p : s_.challenge_prizes) rewards.push_back(reward_json(p.coin, p.xp, p.score, p.sundry));
  // The prizes are copied into the challenge as JSON for its card, while settling reads the prizes
  // configured at that time. The conflict clause lets a simultaneous insert of the same challenge
  // pass without an error.
  tx.exec(
      "INSERT INTO challenges (game, type, name, start_at, end_at, coin_required, rewards) VALUES (?, 1, '', "
      "?, ?, ?, "
      "?) ON CONFLICT DO NOTHING",
      {g.id, week.start, week.end, std::int64_t{s_.challenge_fee}, rewards.dump()});
}

}  // namespace norvane::server::game
