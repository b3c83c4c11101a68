#include "server/game/matches.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <random>

#include "server/game/accounts.hpp"
#include "server/game/bot_rules.hpp"
#include "server/game/domain_error.hpp"
#include "server/game/league.hpp"
#include "server/game/match_rules.hpp"
#include "server/game/players.hpp"
#include "server/game/servings.hpp"
#include "server/game/time_token.hpp"
#include "server/game/wallet.hpp"
#include "server/questions/questions.h"

namespace norvane::server::game {

using nlohmann::json;

namespace {

namespace msg {
inline constexpr const char* no_match = "بازی پیدا نشد.";
inline constexpr const char* no_set = "دست مورد نظر پیدا نشد.";
inline constexpr const char* not_your_turn = "الان نوبت شما نیست.";
inline constexpr const char* finished = "بازی تمام شده.";
inline constexpr const char* recorded = "نتیجه این دست قبلا ثبت شده است.";
inline constexpr const char* bad_token = "نتیجه ارسال شده معتبر نیست.";
inline constexpr const char* limit = "به حداکثر تعداد بازی های فعال رسیده ای.";
inline constexpr const char* no_rival = "کاربر مورد نظر پیدا نشد.";
inline constexpr const char* self_rival = "نمی‌توانی با خودت بازی دوستانه کنی.";
inline constexpr const char* bot_rival =
    "با این کاربر نمی‌توان بازی دوستانه کرد.";
inline constexpr const char* not_starter = "انتخاب بازی این دست با شما نیست.";
inline constexpr const char* bad_mini_game = "این بازی برای این دست پیشنهاد نشده است.";
inline constexpr const char* no_change = "امکان تغییر پیشنهادها وجود ندارد.";
inline constexpr const char* no_retry = "امکان تکرار این دست وجود ندارد.";
inline constexpr const char* retry_ok = "می‌توانی این دست را دوباره بازی کنی.";
inline constexpr const char* no_hidden = "نتیجه پنهانی برای دیدن وجود ندارد.";
inline constexpr const char* low_level = "برای دیدن زمان حریف باید به سطح بالاتری برسی.";
inline constexpr const char* no_double = "جایزه این بازی قابل دو برابر شدن نیست.";
inline constexpr const char* doubled = "سکه‌های جایزه دو برابر شد.";
inline constexpr const char* cannot_cancel = "این بازی دیگر قابل لغو نیست.";
inline constexpr const char* bad_reaction = "واکنش نامعتبر است.";
inline constexpr const char* not_played = "هنوز کسی این دست را بازی نکرده است.";
inline constexpr const char* rival_inbox_full =
    "این کاربر درخواست‌های بازی جواب‌نداده زیادی دارد. کمی بعد دوباره "
    "امتحان "
    "کن.";
inline constexpr const char* own_invites_full =
    "درخواست‌های بازی دوستانه جواب‌نداده‌ات زیاد است. صبر کن تا "
    "جواب "
    "بدهند.";
inline constexpr const char* invite = "درخواست بازی دوستانه از طرف ";
inline constexpr const char* your_turn = "نوبت توئه! حریفت بازیش رو کرد.";
inline constexpr const char* match_over = "بازی تمام شد. نتیجه رو ببین!";
inline constexpr const char* rival_found = "حریفت پیدا شد.";
inline constexpr const char* cancelled = "بازی دوستانه لغو شد.";
}  // namespace msg

struct SetRow {
  std::int64_t id = 0;
  int number = 0;
  std::int64_t mini_game_id = 0;
  int difficulty = 0;
  Scoring scoring = Scoring::Time;
  std::int64_t seed = 0;
  std::string offer;
  int offer_step = 0;
  double value[2] = {0, 0};
  bool done[2] = {false, false};
  int retry[2] = {0, 0};  // 0 unused, 1 bought and not yet played, 2 used
  bool see[2] = {false, false};
  std::string reaction[2];
};

struct MatchRow {
  std::int64_t id = 0;
  std::int64_t user[2] = {0, 0};  // second is 0 while no rival joined
  bool is_friendly = false;
  bool with_bot = false;
  std::string paid_kind;
  std::int64_t paid_coins = 0;
  std::int64_t created_at = 0;
  std::int64_t turn_started_at = 0;
  bool finished = false;
  bool by_time = false;
  int timed_out = 0;  // 1 first, 2 second
  std::string rewards[2];
  bool delivered[2] = {false, false};
  std::int64_t coin_reward[2] = {0, 0};
  bool doubled[2] = {false, false};
  std::int64_t version = 0;
  std::array<SetRow, kSetsPerMatch> sets;
};

constexpr const char* kMatchColumns =
    "id, first_user, second_user, is_friendly, with_bot, paid_kind, paid_coins, created_at, turn_started_at, "
    "finished, finished_by_time, timed_out_side, first_rewards, second_rewards, first_delivered, "
    "second_delivered, first_coin_reward, second_coin_reward, first_double, second_double, version";

constexpr const char* kSetColumns =
    "id, number, mini_game_id, difficulty, scoring, seed, offer, offer_step, first_value, second_value, "
    "first_done, second_done, first_retry, second_retry, first_see, second_see, first_reaction, "
    "second_reaction, "
    "match_id";

int idx(Side s) {
  return s == Side::First ? 0 : 1;
}
Side side_of(int i) {
  return i == 0 ? Side::First : Side::Second;
}

MatchRow match_from(const Row& r) {
  MatchRow m;
  m.id = r.i64(0);
  m.user[0] = r.i64(1);
  m.user[1] = r.opt_i64(2).value_or(0);
  m.is_friendly = r.i64(3) != 0;
  m.with_bot = r.i64(4) != 0;
  m.paid_kind = r.text(5);
  m.paid_coins = r.i64(6);
  m.created_at = r.i64(7);
  m.turn_started_at = r.i64(8);
  m.finished = r.i64(9) != 0;
  m.by_time = r.i64(10) != 0;
  m.timed_out = r.i32(11);
  m.rewards[0] = r.text(12);
  m.rewards[1] = r.text(13);
  m.delivered[0] = r.i64(14) != 0;
  m.delivered[1] = r.i64(15) != 0;
  m.coin_reward[0] = r.i64(16);
  m.coin_reward[1] = r.i64(17);
  m.doubled[0] = r.i64(18) != 0;
  m.doubled[1] = r.i64(19) != 0;
  m.version = r.i64(20);
  return m;
}

SetRow set_from(const Row& r) {
  SetRow s;
  s.id = r.i64(0);
  s.number = r.i32(1);
  s.mini_game_id = r.i64(2);
  s.difficulty = r.i32(3);
  s.scoring = r.i32(4) == 1 ? Scoring::QuestionCount : Scoring::Time;
  s.seed = r.i64(5);
  s.offer = r.text(6);
  s.offer_step = r.i32(7);
  s.value[0] = r.f64(8);
  s.value[1] = r.f64(9);
  s.done[0] = r.i64(10) != 0;
  s.done[1] = r.i64(11) != 0;
  s.retry[0] = r.i32(12);
  s.retry[1] = r.i32(13);
  s.see[0] = r.i64(14) != 0;
  s.see[1] = r.i64(15) != 0;
  s.reaction[0] = r.text(16);
  s.reaction[1] = r.text(17);
  return s;
}

// A write locks the match row first (PostgreSQL; SQLite's write transaction
// holds the whole database), so two requests on one match run one after the
// other and a set, a finish or a reward is never applied twice.
std::optional<MatchRow> load_match(Tx& tx, std::int64_t id, bool lock = true) {
  const char* tail = lock && tx.dialect() == Dialect::Postgres ? " FOR UPDATE" : "";
  auto r = tx.one(std::string("SELECT ") + kMatchColumns + " FROM matches WHERE id = ?" + tail, {id});
  if (!r) return std::nullopt;
  MatchRow m = match_from(*r);
  for (const auto& sr :
       tx.query(std::string("SELECT ") + kSetColumns + " FROM match_sets WHERE match_id = ? ORDER BY number",
                {id})) {
    SetRow s = set_from(sr);
    if (s.number >= 1 && s.number <= kSetsPerMatch) m.sets[static_cast<std::size_t>(s.number - 1)] = s;
  }
  return m;
}

// Many matches at once, with their sets in one query.
std::vector<MatchRow> load_matches(Tx& tx, const std::string& where, const Params& params) {
  std::vector<MatchRow> out;
  for (const auto& r :
       tx.query(std::string("SELECT ") + kMatchColumns + " FROM matches WHERE " + where, params))
    out.push_back(match_from(r));
  if (out.empty()) return out;
  std::string in;
  Params ids;
  for (const auto& m : out) {
    in += in.empty() ? "?" : ", ?";
    ids.emplace_back(m.id);
  }
  std::unordered_map<std::int64_t, std::size_t> at;
  for (std::size_t i = 0; i < out.size(); ++i) at[out[i].id] = i;
  for (const auto& sr : tx.query(
           std::string("SELECT ") + kSetColumns + " FROM match_sets WHERE match_id IN (" + in + ")", ids)) {
    SetRow s = set_from(sr);
    const auto it = at.find(sr.i64(18));
    if (it != at.end() && s.number >= 1 && s.number <= kSetsPerMatch)
      out[it->second].sets[static_cast<std::size_t>(s.number - 1)] = s;
  }
  return out;
}

std::array<SetState, kSetsPerMatch> states(const MatchRow& m) {
  std::array<SetState, kSetsPerMatch> st{};
  for (std::size_t i = 0; i < st.size(); ++i) {
    const auto& s = m.sets[i];
    st[i] = SetState{s.done[0], s.done[1], s.value[0], s.value[1], s.scoring};
  }
  return st;
}

// The side a player takes in a match; 404 for anyone else.
Side side_in(const MatchRow& m, std::int64_t user) {
  if (m.user[0] == user) return Side::First;
  if (m.user[1] == user && user != 0) return Side::Second;
  throw DomainError(ErrorKind::not_found, msg::no_match);
}

MatchRow need_match(Tx& tx, std::int64_t id, std::int64_t user, bool lock = true) {
  auto m = load_match(tx, id, lock);
  if (!m) throw DomainError(ErrorKind::not_found, msg::no_match);
  side_in(*m, user);
  return *m;
}

std::int64_t set_match_id(Tx& tx, std::int64_t set_id) {
  auto r = tx.one("SELECT match_id FROM match_sets WHERE id = ?", {set_id});
  if (!r) throw DomainError(ErrorKind::not_found, msg::no_set);
  return r->i64(0);
}

bool is_bot(Tx& tx, std::int64_t user) {
  return user != 0 && tx.one("SELECT 1 FROM bot_users WHERE user_id = ?", {user}).has_value();
}

constexpr std::int64_t kPushKeep = 200;

// A friendly match whose invited player has not played set 1 yet.
constexpr const char* kUnanswered =
    "EXISTS (SELECT 1 FROM match_sets s WHERE s.match_id = matches.id AND s.number = 1 AND s.first_done = 0)";

// A player's matches, running (0) or finished (1), found through the index of
// each side: a plain "first_user = ? OR second_user = ?" lets SQLite walk every
// match of that state instead. Parameters: user, state, user, state.
constexpr const char* kOfPlayer =
    "id IN (SELECT id FROM matches WHERE first_user = ? AND finished = ? UNION ALL SELECT id FROM matches "
    "WHERE "
    "second_user = ? AND finished = ?)";

// Question ids of a set: a block of a thousand that stays within the client's
// 32-bit integers however many sets there are (first play from 1, restart from 501).
int first_question_id(std::int64_t set_id) {
  return static_cast<int>((set_id % 2'000'000) * 1000 + 1);
}

void push(Tx& tx, const App& app, std::int64_t user, const std::string& kind, std::int64_t game,
          const std::string& text) {
  if (user == 0) return;
  const auto id = tx.insert_id(
      "INSERT INTO push_messages (user_id, kind, game_id, body, created_at) VALUES (?, ?, ?, ?, ?) RETURNING "
      "id",
      {user, kind, game, text, app.now()});
  // Only a player's newest messages are kept (trimmed now and then); a poller
  // that fell further behind reloads its lists anyway.
  if (id % 16 == 0)
    tx.exec(
        "DELETE FROM push_messages WHERE user_id = ? AND id < (SELECT MIN(id) FROM (SELECT id FROM "
        "push_messages "
        "WHERE user_id = ? ORDER BY id DESC LIMIT ?) newest)",
        {user, user, kPushKeep});
}

// The short answer of a paid action that went through: the text and the coins it concerns.
json done_model(const char* description, std::int64_t coin) {
  return json{{"status", "ok"}, {"description", description}, {"coin", coin}};
}

json ids_json(const std::string& text) {
  if (text.empty()) return json::array();
  try {
    auto j = json::parse(text);
    if (j.is_array()) return j;
  } catch (const json::exception&) {
  }
  return json::array();
}

// Draws `count` different mini-games from `pool`, avoiding `avoid` while possible.
std::vector<std::int64_t> draw_games(std::vector<std::int64_t> pool, std::size_t count,
                                     const std::vector<std::int64_t>& avoid, std::uint64_t seed) {
  SplitMix rng{seed};
  std::vector<std::int64_t> fresh, used;
  for (auto id : pool)
    (std::find(avoid.begin(), avoid.end(), id) == avoid.end() ? fresh : used).push_back(id);
  auto shuffle = [&](std::vector<std::int64_t>& v) {
    for (std::size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[rng.next() % i]);
  };
  shuffle(fresh);
  shuffle(used);
  fresh.insert(fresh.end(), used.begin(), used.end());
  if (fresh.size() > count) fresh.resize(count);
  return fresh;
}

}  // namespace

std::uint64_t fresh_seed() {
  static thread_local std::mt19937_64 gen{std::random_device{}()};
  return gen() >> 1;  // kept positive in a signed column
}

// Everything a match operation needs inside one transaction.
struct MatchOps {
  Tx& tx;
  App& app;
  const MatchSettings& s;
  League& league;
  std::shared_ptr<const std::vector<MiniGame>> catalogue;
  // Off in a read-only look: a reply that would hand over rewards marks
  // `needs_write` instead, and the caller runs it again as a write.
  bool may_deliver = true;
  bool needs_write = false;

  const std::vector<MiniGame>& games() const { return *catalogue; }

  std::int64_t now() const { return app.now(); }
  std::int64_t turn_seconds() const { return app.opts.economy.integer("max_alive_time"); }

  void create_sets(std::int64_t match_id) {
    for (int n = 1; n <= kSetsPerMatch; ++n) {
      tx.exec("INSERT INTO match_sets (match_id, number, difficulty, seed) VALUES (?, ?, ?, ?)",
              {match_id, std::int64_t{n}, std::int64_t{s.difficulty_by_set[n - 1]},
               static_cast<std::int64_t>(fresh_seed())});
    }
  }

  // Saves what a play changed in a set.
  void save_set(const SetRow& st) {
    tx.exec(
        "UPDATE match_sets SET mini_game_id = ?, scoring = ?, offer = ?, offer_step = ?, first_value = ?, "
        "second_value = ?, first_done = ?, second_done = ?, first_retry = ?, second_retry = ?, first_see = "
        "?, "
        "second_see = ?, first_reaction = ?, second_reaction = ? WHERE id = ?",
        {st.mini_game_id, std::int64_t{st.scoring == Scoring::QuestionCount ? 1 : 0}, st.offer,
         std::int64_t{st.offer_step}, st.value[0], st.value[1], std::int64_t{st.done[0]},
         std::int64_t{st.done[1]}, std::int64_t{st.retry[0]}, std::int64_t{st.retry[1]},
         std::int64_t{st.see[0]}, std::int64_t{st.see[1]}, st.reaction[0], st.reaction[1], st.id});
  }

  // The scoring of a set follows the server's A/B value: a count of right answers
  // when it says so, else the time.
  Scoring scoring_for(const MiniGame& g) const {
    const auto it = app.opts.remote_config.find("scoring_type");
    const bool count = it != app.opts.remote_config.end() && it->is_string() && it->get<std::string>() == "1";
    return count && g.answering_time > 0 ? Scoring::QuestionCount : Scoring::Time;
  }

  void fix_mini_game(SetRow& st, std::int64_t mini_game_id) {
    const MiniGame* g = find_mini_game(games(), mini_game_id);
    if (!g) throw DomainError(ErrorKind::invalid, msg::bad_mini_game);
    st.mini_game_id = g->id;
    st.scoring = scoring_for(*g);
  }

  // The offered mini-games of a starter's set, drawn once and kept.
  // Drawn from the set's seed, so a look gives the same offer as the start
  // that follows it; kept with the set once it starts or changes.
  std::vector<std::int64_t> offer_of(SetRow& st, const Player& starter, bool keep = true) {
    auto offered = ids_json(st.offer).get<std::vector<std::int64_t>>();
    if (!offered.empty()) return offered;
    const auto pool = unlocked_mini_games(tx, games(), starter);
    offered = draw_games(pool, static_cast<std::size_t>(std::max(s.offered_free, s.suggestions)), {},
                         static_cast<std::uint64_t>(st.seed));
    if (keep) {
      st.offer = json(offered).dump();
      save_set(st);
    }
    return offered;
  }

  json set_json(const MatchRow& m, const SetRow& st, int viewer, std::int64_t viewer_coin) {
    const MiniGame* g = find_mini_game(games(), st.mini_game_id);
    double shown[2] = {st.value[0], st.value[1]};
    const int rival = 1 - viewer;
    // A rival's value stays hidden until the viewer has played the set or paid to see it.
    if (!m.finished && st.done[rival] && !st.done[viewer] && !st.see[viewer]) shown[rival] = -1;
    if (!st.done[0]) shown[0] = 0;
    if (!st.done[1]) shown[1] = 0;
    // The mini-games drawn for the set's starter, once drawn.
    json offered = json::array();
    for (auto id : ids_json(st.offer).get<std::vector<std::int64_t>>())
      if (const MiniGame* o = find_mini_game(games(), id)) offered.push_back(mini_game_json(*o, true));
    return json{{"id", st.id},
                {"game_id", m.id},
                {"first_player_time", shown[0]},
                {"second_player_time", shown[1]},
                {"brain_type", g ? g->brain_type : 0},
                {"mini_game_type", g ? g->mini_game_type : 0},
                {"first_question_id", first_question_id(st.id)},
                // Both paid helps come with every set whose mini-game is chosen.
                {"can_use_help_wrong_time", g != nullptr},
                {"can_use_help_freeze_time", g != nullptr},
                {"reaction", json{{"first_player", st.reaction[0]}, {"second_player", st.reaction[1]}}},
                {"mini_games", offered},
                {"coin", viewer_coin},
                {"can_see_rival_time", st.see[viewer]},
                {"difficulty_level", std::to_string(st.difficulty)},
                {"scoring_type", st.scoring == Scoring::QuestionCount ? 1 : 0},
                {"answering_time", g ? g->answering_time : 0.0}};
  }

  // The match as one player sees it. The first reply that carries a finished
  // match to a player also carries that player's rewards, once.
  json game_json(MatchRow& m, std::int64_t viewer_id) {
    const int viewer = idx(side_in(m, viewer_id));
    const auto st = states(m);
    const auto turn = turn_state(st);
    const auto points = match_points(st);
    std::optional<Player> players[2];
    for (int i = 0; i < 2; ++i)
      if (m.user[i] != 0) players[i] = load_player(tx, app, m.user[i]);
    const std::int64_t coin = players[viewer] ? players[viewer]->coin : 0;

    std::string rewards;
    if (m.finished && !m.delivered[viewer] && !m.rewards[viewer].empty() && !may_deliver) {
      needs_write = true;
    } else if (m.finished && !m.delivered[viewer] && !m.rewards[viewer].empty()) {
      const char* col = viewer == 0 ? "first_delivered" : "second_delivered";
      if (tx.exec(std::string("UPDATE matches SET ") + col + " = 1 WHERE id = ? AND " + col + " = 0",
                  {m.id}) == 1) {
        rewards = m.rewards[viewer];
        m.delivered[viewer] = true;
      }
    }
    bool turn_second = turn.on_turn == Side::Second;
    if (m.finished && m.by_time) turn_second = m.timed_out == 2;
    std::string remind;
    if (!m.finished && m.user[1] != 0)
      remind = format_remind_time(m.turn_started_at + turn_seconds() - now());

    json sets = json::array();
    for (const auto& x : m.sets) sets.push_back(set_json(m, x, viewer, coin));
    auto name = [&](int i) { return players[i] ? players[i]->username : std::string(); };
    auto avatar = [&](int i) { return players[i] ? players[i]->avatar : json(nullptr); };
    auto color = [&](int i) { return players[i] ? players[i]->color : std::string(); };
    return json{{"game_id", m.id},
                {"turn", turn_second},
                {"is_finished", m.finished},
                {"finished_by_time", m.by_time},
                {"remind_time", remind},
                {"first_player", name(0)},
                {"second_player", name(1)},
                {"first_player_score", points.first},
                {"second_player_score", points.second},
                {"sets", sets},
                {"first_player_avatar_items", avatar(0)},
                {"second_player_avatar_items", avatar(1)},
                {"first_player_id", m.user[0]},
                {"second_player_id", m.user[1]},
                {"first_player_color", color(0)},
                {"second_player_color", color(1)},
                {"user_rewards", rewards},
                {"coin", coin},
                {"is_friendly", m.is_friendly},
                {"current_set", std::min(turn.current_set, kSetsPerMatch)},
                {"with_bot", m.with_bot}};
  }

  json lists_json(std::int64_t user) {
    json running = json::array();
    for (auto& m : load_matches(tx, std::string(kOfPlayer) + " ORDER BY id DESC",
                                {user, std::int64_t{0}, user, std::int64_t{0}}))
      running.push_back(game_json(m, user));
    json done = json::array();
    for (auto& m : load_matches(tx,
                                std::string(kOfPlayer) + " ORDER BY finished_at DESC, id DESC LIMIT " +
                                    std::to_string(std::max(0, s.history_count)),
                                {user, std::int64_t{1}, user, std::int64_t{1}}))
      done.push_back(game_json(m, user));
    return json::array({running, done});
  }

  // Turn changes move the turn clock; a bot on turn plays after its delay.
  void after_turn_change(MatchRow& m, std::optional<Side> before) {
    const auto t = turn_state(states(m));
    if (t.on_turn == before) return;
    m.turn_started_at = now();
    std::optional<std::int64_t> bot_play;
    if (t.on_turn && m.with_bot && *t.on_turn == Side::Second) bot_play = now() + s.bot_delay_seconds;
    tx.exec("UPDATE matches SET turn_started_at = ?, bot_play_at = ?, version = version + 1 WHERE id = ?",
            {m.turn_started_at, opt_value(bot_play), m.id});
    if (t.on_turn && !(m.with_bot && *t.on_turn == Side::Second))
      push(tx, app, m.user[idx(*t.on_turn)], "turn", m.id, msg::your_turn);
  }

  void finish(MatchRow& m, std::optional<Side> timed_out) {
    const auto points = match_points(states(m));
    const auto outcome = match_outcome(points, timed_out);
    m.finished = true;
    m.by_time = timed_out.has_value();
    m.timed_out = timed_out ? idx(*timed_out) + 1 : 0;
    for (int i = 0; i < 2; ++i) {
      if (m.user[i] == 0 || (i == 1 && m.with_bot)) continue;
      const auto p = load_player(tx, app, m.user[i]);
      if (!p) continue;
      const auto result = result_for(outcome, side_of(i), timed_out);
      Reward r = reward_for(result, s.rewards, 1.0);
      earn(tx, app, m.user[i], r.coin, "match_reward", std::to_string(m.id));
      r.xp = static_cast<int>(add_progress(tx, app, m.user[i], r.xp, r.score));
      league.add_score(tx, m.user[i], r.score);
      const char* stat = result == PlayerResult::Win    ? "wins"
                         : result == PlayerResult::Draw ? "draws"
                                                        : "losses";
      tx.exec(std::string("UPDATE users SET ") + stat + " = " + stat + " + 1 WHERE id = ?", {m.user[i]});
      m.rewards[i] = rewards_text(r, r.coin > 0);
      m.coin_reward[i] = r.coin;
      push(tx, app, m.user[i], "finished", m.id, msg::match_over);
    }
    tx.exec(
        "UPDATE matches SET finished = 1, finished_by_time = ?, timed_out_side = ?, finished_at = ?, "
        "first_points = ?, second_points = ?, first_rewards = ?, second_rewards = ?, first_coin_reward = ?, "
        "second_coin_reward = ?, bot_play_at = NULL, bot_join_at = NULL, version = version + 1 WHERE id = ?",
        {std::int64_t{m.by_time}, std::int64_t{m.timed_out}, now(), std::int64_t{points.first},
         std::int64_t{points.second}, m.rewards[0], m.rewards[1], m.coin_reward[0], m.coin_reward[1], m.id});
  }

  // Records a value; completes the set and the match when it was the last one.
  void record(MatchRow& m, SetRow& st, int side, double value) {
    const auto before = turn_state(states(m)).on_turn;
    st.value[side] = value;
    st.done[side] = true;
    if (st.retry[side] == 1) st.retry[side] = 2;
    m.sets[static_cast<std::size_t>(st.number - 1)] = st;
    save_set(st);
    // The per-mini-game averages of the personal pages move only once both
    // have played the set: earlier, a rival's average would give away the value
    // that stays hidden from the player still to play.
    const MiniGame* g = find_mini_game(games(), st.mini_game_id);
    if (g && st.scoring == Scoring::Time && st.done[0] && st.done[1]) {
      for (int i = 0; i < 2; ++i) {
        if (m.user[i] == 0 || (i == 1 && m.with_bot)) continue;
        tx.exec(
            "INSERT INTO user_mini_games (user_id, mini_game_id, plays, total_time) VALUES (?, ?, 1, ?) "
            "ON CONFLICT (user_id, mini_game_id) DO UPDATE SET plays = user_mini_games.plays + 1, "
            "total_time = user_mini_games.total_time + excluded.total_time",
            {m.user[i], g->id, st.value[i]});
      }
    }
    if (!turn_state(states(m)).on_turn) {
      finish(m, std::nullopt);
      return;
    }
    after_turn_change(m, before);
  }

  // A bot takes every turn that is its own: it chooses the starter's mini-game
  // and records a value drawn for that mini-game and difficulty.
  void bot_plays(MatchRow& m) {
    for (int guard = 0; guard < 2 * kSetsPerMatch && !m.finished; ++guard) {
      const auto t = turn_state(states(m));
      if (!t.on_turn || *t.on_turn != Side::Second) return;
      SetRow st = m.sets[static_cast<std::size_t>(t.current_set - 1)];
      if (st.mini_game_id == 0) {
        auto bot = load_player(tx, app, m.user[1]);
        if (!bot) return;
        const auto offered = offer_of(st, *bot);
        if (offered.empty()) return;
        fix_mini_game(st, offered[static_cast<std::size_t>(bot_choice(static_cast<int>(offered.size()),
                                                                      static_cast<std::uint64_t>(st.seed)))]);
      }
      const MiniGame* g = find_mini_game(games(), st.mini_game_id);
      BotPlayInput in;
      if (g) {
        in.question_count = g->question_number;
        in.answering_time = g->answering_time;
        in.wrong_delay = g->wrong_delay;
      }
      in.difficulty = st.difficulty;
      in.scoring = st.scoring;
      in.human_median = human_median(st);
      record(m, st, 1, bot_value(in, static_cast<std::uint64_t>(st.seed) ^ 0xb07b07ULL));
    }
  }

  // What people recorded lately on this mini-game and difficulty, when enough did.
  // Only the last few thousand sets are looked at, so a rarely played
  // mini-game never makes a bot read the whole table.
  std::optional<double> human_median(const SetRow& st) {
    auto rows = tx.query(
        "SELECT s.first_value FROM match_sets s WHERE s.id > ? AND s.mini_game_id = ? AND s.difficulty = ? "
        "AND "
        "s.scoring = ? AND s.first_done = 1 ORDER BY s.id DESC LIMIT 41",
        {st.id - 8000, st.mini_game_id, std::int64_t{st.difficulty},
         std::int64_t{st.scoring == Scoring::QuestionCount}});
    if (rows.size() < 15) return std::nullopt;
    std::vector<double> v;
    for (const auto& r : rows) v.push_back(r.f64(0));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  }

  bool unlimited(std::int64_t user) {
    auto r = tx.one("SELECT unlimited_until FROM users WHERE id = ?", {user});
    return r && r->i64(0) > now();
  }

  // Running matches towards the limit; invitations the player has not
  // answered yet are not theirs until they play set 1.
  std::int64_t running_count(std::int64_t user) {
    auto r = tx.one(std::string("SELECT COUNT(*) FROM matches WHERE ") + kOfPlayer +
                        " AND NOT (is_friendly = 1 AND first_user = ? AND " + kUnanswered + ")",
                    {user, std::int64_t{0}, user, std::int64_t{0}, user});
    return r ? r->i64(0) : 0;
  }

  // Friendly invitations not answered yet, received (the player is first) or sent.
  std::int64_t open_invitations(std::int64_t user, bool received) {
    auto r = tx.one(std::string("SELECT COUNT(*) FROM matches WHERE ") +
                        (received ? "first_user" : "second_user") +
                        " = ? AND finished = 0 AND is_friendly = 1 AND " + kUnanswered,
                    {user});
    return r ? r->i64(0) : 0;
  }

  void delete_match(const MatchRow& m) {
    tx.exec("DELETE FROM match_sets WHERE match_id = ?", {m.id});
    tx.exec("DELETE FROM matches WHERE id = ?", {m.id});
    // The inviter gets back what the invitation cost.
    if (m.paid_coins > 0) earn(tx, app, m.user[1], m.paid_coins, "friendly_refund", std::to_string(m.id));
  }
};

Matches::Matches(App& app, const MatchSettings& settings, League& league)
    : app_(app), s_(settings), league_(league) {}

// The catalogue is seeded once and never changes while the server runs: read it once.
std::shared_ptr<const std::vector<MiniGame>> Matches::catalogue(Tx& tx) {
  std::lock_guard lock(catalogue_mu_);
  if (!catalogue_) catalogue_ = std::make_shared<const std::vector<MiniGame>>(load_mini_games(tx));
  return catalogue_;
}

// Looks are read-only unless they hand over rewards: then they run again as a write.
json Matches::user_games(std::int64_t user) {
  auto out = app_.store.read([&](Tx& tx) {
    MatchOps ops{tx, app_, s_, league_, catalogue(tx)};
    ops.may_deliver = false;
    auto lists = ops.lists_json(user);
    return ops.needs_write ? json(nullptr) : lists;
  });
  if (!out.is_null()) return out;
  return app_.store.write([&](Tx& tx) {
    MatchOps ops{tx, app_, s_, league_, catalogue(tx)};
    return ops.lists_json(user);
  });
}

json Matches::game_details(std::int64_t user, std::int64_t game) {
  auto out = app_.store.read([&](Tx& tx) {
    MatchOps ops{tx, app_, s_, league_, catalogue(tx)};
    ops.may_deliver = false;
    auto m = need_match(tx, game, user, false);
    auto g = ops.game_json(m, user);
    return ops.needs_write ? json(nullptr) : g;
  });
  if (!out.is_null()) return out;
  return app_.store.write([&](Tx& tx) {
    MatchOps ops{tx, app_, s_, league_, catalogue(tx)};
    auto m = need_match(tx, game, user);
    return ops.game_json(m, user);
  });
}

json Matches::start_game(std::int64_t user, bool extra, bool extra_with_video,
                         std::optional<std::int64_t> rival) {
  return app_.store.write([&](Tx& tx) {
    MatchOps ops{tx, app_, s_, league_, catalogue(tx)};
    const auto& eco = app_.opts.economy;
    const auto now = ops.now();
    if (rival) {
      if (*rival == user) throw DomainError(ErrorKind::forbidden, msg::self_rival);
      if (!tx.one("SELECT 1 FROM users WHERE id = ?", {*rival}))
        throw DomainError(ErrorKind::not_found, msg::no_rival);
      if (is_bot(tx, *rival)) throw DomainError(ErrorKind::forbidden, msg::bot_rival);
      if (ops.open_invitations(*rival, true) >= s_.max_invitations_received)
        throw DomainError(ErrorKind::forbidden, msg::rival_inbox_full);
      if (ops.open_invitations(user, false) >= s_.max_invitations_sent)
        throw DomainError(ErrorKind::forbidden, msg::own_invites_full);
    }
    // The limit text promises one match more than max_active_games.
    const auto limit = static_cast<std::int64_t>(eco.integer("max_active_games")) + 1;
    if (!extra && !ops.unlimited(user) && ops.running_count(user) >= limit)
      throw DomainError(ErrorKind::not_acceptable, msg::limit);
    std::int64_t paid = 0;
    std::string kind;
    if (extra && !extra_with_video) {
      paid = eco.integer("cost_extra_game");
      kind = "extra_game";
    }
    if (rival) {
      paid += eco.integer("cost_friendly_game");
      kind = kind.empty() ? "friendly_game" : kind + "+friendly_game";
    }
    if (extra_with_video) kind = kind.empty() ? "extra_video" : kind + "+extra_video";
    pay(tx, app_, user, paid, "start_game", kind);

    std::int64_t id = 0;
    if (rival) {
      // The invited player is the first player and starts set 1 by accepting.
      id = tx.insert_id(
          "INSERT INTO matches (first_user, second_user, is_friendly, paid_kind, paid_coins, created_at, "
          "turn_started_at) VALUES (?, ?, 1, ?, ?, ?, ?) RETURNING id",
          {*rival, user, kind, rival ? std::int64_t{eco.integer("cost_friendly_game")} : 0, now, now});
      ops.create_sets(id);
      auto me = load_player(tx, app_, user);
      push(tx, app_, *rival, "invite", id, std::string(msg::invite) + (me ? me->username : std::string()));
    } else {
      // The oldest match waiting for a rival from someone else is taken first.
      for (int attempt = 0; attempt < 3 && id == 0; ++attempt) {
        auto waiting = tx.one(
            "SELECT id FROM matches WHERE finished = 0 AND is_friendly = 0 AND second_user IS NULL AND "
            "first_user <> ? ORDER BY created_at, id LIMIT 1",
            {user});
        if (!waiting) break;
        const auto wid = waiting->i64(0);
        if (tx.exec(
                "UPDATE matches SET second_user = ?, bot_join_at = NULL, version = version + 1 WHERE id = ? "
                "AND second_user IS NULL",
                {user, wid}) == 1) {
          id = wid;
          auto m = load_match(tx, id);
          // When the first player already played set 1 the turn clock starts now.
          if (m && turn_state(states(*m)).on_turn == Side::Second)
            tx.exec("UPDATE matches SET turn_started_at = ? WHERE id = ?", {now, id});
          push(tx, app_, m ? m->user[0] : 0, "rival", id, msg::rival_found);
        }
      }
      if (id == 0) {
        id = tx.insert_id(
            "INSERT INTO matches (first_user, paid_kind, paid_coins, created_at, turn_started_at, "
            "bot_join_at) "
            "VALUES (?, ?, ?, ?, ?, ?) RETURNING id",
            {user, kind, paid, now, now, now + s_.bot_wait_seconds});
        ops.create_sets(id);
      }
    }
    auto m = load_match(tx, id);
    return ops.game_json(*m, user);
  });
}

json Matches::cancel_friendly(std::int64_t user, std::int64_t game) {
  return app_.store.write([&](Tx& tx) {
    MatchOps ops{tx, app_, s_, league_, catalogue(tx)};
    auto m = need_match(tx, game, user);
    // Either side may cancel until the invited player has played set 1.
    if (!m.is_friendly || m.finished || m.sets[0].done[0])
      throw DomainError(ErrorKind::invalid, msg::cannot_cancel);
    const auto other = m.user[0] == user ? m.user[1] : m.user[0];
    ops.delete_match(m);
    push(tx, app_, other, "cancel", game, msg::cancelled);
    return ops.lists_json(user);
  });
}

namespace {

// The set the player is to play now: their turn in a running match with a rival.
struct TurnSet {
  Side side;
  int index;
};

TurnSet need_turn(const MatchRow& m, std::int64_t user) {
  const Side side = side_in(m, user);
  if (m.finished) throw DomainError(ErrorKind::invalid, msg::finished);
  const auto t = turn_state(states(m));
  if (!t.on_turn || *t.on_turn != side) throw DomainError(ErrorKind::invalid, msg::not_your_turn);
  return TurnSet{side, t.current_set - 1};
}

// The set whose mini-game this player, as its starter on turn, still has to choose.
SetRow& need_set_to_choose(MatchRow& m, std::int64_t user) {
  const auto t = need_turn(m, user);
  SetRow& st = m.sets[static_cast<std::size_t>(t.index)];
  if (set_starter(st.number) != t.side || st.mini_game_id != 0)
    throw DomainError(ErrorKind::invalid, msg::not_starter);
  return st;
}

}  // namespace

json Matches::choose(std::int64_t user, std::int64_t game) {
  return app_.store.read([&](Tx& tx) {
    MatchOps ops{tx, app_, s_, league_, catalogue(tx)};
    auto m = need_match(tx, game, user, false);
    SetRow& st = need_set_to_choose(m, user);
    auto me = load_player(tx, app_, user);
    auto offered = ops.offer_of(st, *me, false);
    if (offered.size() > static_cast<std::size_t>(s_.offered_free))
      offered.resize(static_cast<std::size_t>(s_.offered_free));
    json free = json::array(), paid = json::array();
    for (auto id : offered)
      if (auto g = find_mini_game(ops.games(), id)) free.push_back(mini_game_json(*g, true));
    for (auto id : unlocked_mini_games(tx, ops.games(), *me)) {
      if (std::find(offered.begin(), offered.end(), id) != offered.end()) continue;
      if (auto g = find_mini_game(ops.games(), id)) paid.push_back(mini_game_json(*g, true));
    }
    return json{{"free_game", free}, {"available_game", paid}};
  });
}

namespace {
json suggestion_json(MatchOps& ops, SetRow& st, const Player& me, bool keep) {
  auto offered = ops.offer_of(st, me, keep);
  if (offered.size() > static_cast<std::size_t>(ops.s.suggestions))
    offered.resize(static_cast<std::size_t>(ops.s.suggestions));
  json list = json::array();
  for (auto id : offered)
    if (auto g = find_mini_game(ops.games(), id)) list.push_back(mini_game_json(*g, true));
  const auto prices = ops.app.opts.economy.values().at("cost_of_changing_mini_game_suggestion");
  const bool can_change = static_cast<std::size_t>(st.offer_step) < prices.size();
  return json{{"mini_games", list},
              {"current_step", st.offer_step},
              {"can_change", can_change},
              {"coin", coin_balance(ops.tx, me.id)}};
}
}  // namespace

json Matches::choose_multistage(std::int64_t user, std::int64_t game) {
  return app_.store.read([&](Tx& tx) {
    MatchOps ops{tx, app_, s_, league_, catalogue(tx)};
    auto m = need_match(tx, game, user, false);
    SetRow& st = need_set_to_choose(m, user);
    auto me = load_player(tx, app_, user);
    return suggestion_json(ops, st, *me, false);
  });
}

json Matches::change_suggestions(std::int64_t user, std::int64_t game, const std::string& method) {
  if (method != "coin" && method != "video") throw DomainError(ErrorKind::invalid, msg::no_change);
  return app_.store.write([&](Tx& tx) {
    MatchOps ops{tx, app_, s_, league_, catalogue(tx)};
    auto m = need_match(tx, game, user);
    SetRow& st = need_set_to_choose(m, user);
    auto me = load_player(tx, app_, user);
    const auto old = ops.offer_of(st, *me);
    const auto prices = app_.opts.economy.values().at("cost_of_changing_mini_game_suggestion");
    if (static_cast<std::size_t>(st.offer_step) >= prices.size())
      throw DomainError(ErrorKind::invalid, msg::no_change);
    // A video pays only for the first change.
    if (method == "video" && st.offer_step != 0) throw DomainError(ErrorKind::invalid, msg::no_change);
    if (method == "coin")
      pay(tx, app_, user, prices.at(static_cast<std::size_t>(st.offer_step)).get<std::int64_t>(),
          "change_suggestions", std::to_string(st.id));
    const auto pool = unlocked_mini_games(tx, ops.games(), *me);
    const auto fresh =
        draw_games(pool, static_cast<std::size_t>(std::max(s_.offered_free, s_.suggestions)), old,
                   static_cast<std::uint64_t>(st.seed) + static_cast<std::uint64_t>(st.offer_step) + 1);
    st.offer = json(fresh).dump();
    st.offer_step += 1;
    ops.save_set(st);
    return suggestion_json(ops, st, *me, true);
  });
}

json Matches::start_set(std::int64_t user, std::int64_t game, std::optional<std::int64_t> mini_game,
                        bool multistage) {
  // Starting opens the play: its questions are served from here on, and the
  // recorded value is judged against this moment. The starter also fixes the
  // mini-game; the second player plays the one chosen.
  return app_.store.write([&](Tx& tx) {
    MatchOps ops{tx, app_, s_, league_, catalogue(tx)};
    auto m = need_match(tx, game, user);
    const auto t = need_turn(m, user);
    SetRow& st = m.sets[static_cast<std::size_t>(t.index)];
    if (st.mini_game_id == 0) {
      if (set_starter(st.number) != t.side) throw DomainError(ErrorKind::invalid, msg::not_starter);
      auto me = load_player(tx, app_, user);
      auto offered = ops.offer_of(st, *me, false);
      if (st.offer.empty()) st.offer = json(offered).dump();  // kept by the save below
      const auto free_count = static_cast<std::size_t>(multistage ? s_.suggestions : s_.offered_free);
      if (offered.size() > free_count) offered.resize(free_count);
      std::int64_t chosen = offered.empty() ? 0 : offered.front();
      if (mini_game) {
        const bool is_free = std::find(offered.begin(), offered.end(), *mini_game) != offered.end();
        if (!is_free) {
          const auto unlocked = unlocked_mini_games(tx, ops.games(), *me);
          // Any other unlocked mini-game may be bought in the free-or-paid choice.
          if (multistage || std::find(unlocked.begin(), unlocked.end(), *mini_game) == unlocked.end())
            throw DomainError(ErrorKind::invalid, msg::bad_mini_game);
          pay(tx, app_, user, app_.opts.economy.integer("change_offer_game"), "paid_mini_game",
              std::to_string(st.id));
        }
        chosen = *mini_game;
      }
      ops.fix_mini_game(st, chosen);
      ops.save_set(st);
    }
    if (const MiniGame* g = find_mini_game(ops.games(), st.mini_game_id))
      serve(tx, user, PlayKind::Set, st.id, g->id, g->question_number, app_.now());
    const auto coin = coin_balance(tx, user);
    return ops.set_json(m, st, idx(t.side), coin);
  });
}

namespace {
json question_models(const MiniGame& g, int difficulty, std::uint64_t seed, int count, int first_id) {
  const auto d = static_cast<questions::Difficulty>(std::clamp(difficulty, 0, 2));
  questions::ModelOptions o;
  o.first_id = first_id;
  return json(questions::make_question_models(g.name, d, seed, count, o));
}
}  // namespace

json Matches::set_questions(std::int64_t user, std::int64_t set_id, const std::string& mini_game) {
  return app_.store.read([&](Tx& tx) {
    MatchOps ops{tx, app_, s_, league_, catalogue(tx)};
    auto m = need_match(tx, set_match_id(tx, set_id), user, false);
    // Only the player on turn sees a set's questions: the rival cannot study
    // them before playing, nor the player after recording.
    const auto t = need_turn(m, user);
    for (const auto& st : m.sets) {
      if (st.id != set_id) continue;
      if (st.number != t.index + 1) throw DomainError(ErrorKind::invalid, msg::not_your_turn);
      const MiniGame* g = find_mini_game(ops.games(), st.mini_game_id);
      if (!g || (!mini_game.empty() && g->name != mini_game))
        throw DomainError(ErrorKind::invalid, msg::bad_mini_game);
      return question_models(*g, st.difficulty, static_cast<std::uint64_t>(st.seed), g->question_number,
                             first_question_id(st.id));
    }
    throw DomainError(ErrorKind::not_found, msg::no_set);
  });
}

json Matches::retry_questions(std::int64_t user, const std::string& mini_game) {
  std::int64_t set_id = 0, mini_game_id = 0;
  int count = 0;
  auto questions = app_.store.read([&](Tx& tx) {
    MatchOps ops{tx, app_, s_, league_, catalogue(tx)};
    const MiniGame* g = find_mini_game(ops.games(), mini_game);
    if (!g) throw DomainError(ErrorKind::invalid, msg::bad_mini_game);
    auto r = tx.one(
        "SELECT s.id, s.difficulty, s.seed FROM match_sets s JOIN matches m ON m.id = s.match_id WHERE m.id "
        "IN "
        "(SELECT id FROM matches WHERE first_user = ? AND finished = 0 UNION ALL SELECT id FROM matches "
        "WHERE "
        "second_user = ? AND finished = 0) AND s.mini_game_id = ? AND ((m.first_user = ? AND s.first_retry = "
        "1) OR "
        "(m.second_user = ? AND s.second_retry = 1)) ORDER BY s.id DESC LIMIT 1",
        {user, user, g->id, user, user});
    if (!r) throw DomainError(ErrorKind::invalid, msg::no_retry);
    set_id = r->i64(0);
    mini_game_id = g->id;
    count = g->question_number;
    // A restart gets other questions of the same mini-game and difficulty.
    return question_models(*g, r->i32(1), static_cast<std::uint64_t>(r->i64(2)) ^ 0x7e7e7e7eULL,
                           g->question_number, first_question_id(r->i64(0)) + 500);
  });
  app_.store.write_shared(
      [&](Tx& tx) { serve(tx, user, PlayKind::Restart, set_id, mini_game_id, count, app_.now()); });
  return questions;
}

json Matches::practice_questions(std::int64_t user, const std::string& mini_game, int count, int difficulty) {
  const auto games = app_.store.read([&](Tx& tx) { return catalogue(tx); });
  const MiniGame* g = find_mini_game(*games, mini_game);
  if (!g) throw DomainError(ErrorKind::invalid, msg::bad_mini_game);
  const int n = std::clamp(count, 1, s_.max_practice_questions);
  auto questions = question_models(*g, difficulty, fresh_seed(), n, 1);
  app_.store.write_shared([&](Tx& tx) { serve(tx, user, PlayKind::Practice, g->id, g->id, n, app_.now()); });
  return questions;
}

void Matches::ensure_bots() {
  app_.store.write([&](Tx& tx) {
    auto have = tx.one("SELECT COUNT(*) FROM bot_users")->i64(0);
    for (; have < s_.bot_accounts; ++have) {
      const auto id = create_guest(tx, app_, 0);
      // A bot looks like any other player: a registered-looking name, not a guest one.
      tx.exec("UPDATE users SET username = ?, username_lower = ?, isguest = 0 WHERE id = ?",
              {"player" + std::to_string(1000 + id), "player" + std::to_string(1000 + id), id});
      tx.exec("INSERT INTO bot_users (user_id) VALUES (?)", {id});
    }
  });
}

SetTimeResult Matches::set_time(std::int64_t user, std::int64_t game, std::int64_t set_id,
                                const std::string& token, bool help_freeze, bool help_wrong) {
  return app_.store.write([&](Tx& tx) {
    MatchOps ops{tx, app_, s_, league_, catalogue(tx)};
    auto m = need_match(tx, game, user);
    const int side = idx(side_in(m, user));
    SetRow* found = nullptr;
    for (auto& st : m.sets)
      if (st.id == set_id) found = &st;
    if (!found) throw DomainError(ErrorKind::not_found, msg::no_set);
    SetRow st = *found;
    const bool retry = st.done[side] && st.retry[side] == 1;
    if (m.finished || (st.done[side] && !retry)) throw DomainError(ErrorKind::conflict, msg::recorded);
    if (retry && st.done[1 - side]) {
      // The rival completed the set before the restart was recorded: the restart is void and repaid.
      st.retry[side] = 2;
      ops.save_set(st);
      earn(tx, app_, user, app_.opts.economy.integer("cost_try_again"), "try_again_refund",
           std::to_string(st.id));
      throw DomainError(ErrorKind::conflict, msg::recorded);
    }
    if (!retry) {
      const auto t = need_turn(m, user);
      if (t.index != st.number - 1) throw DomainError(ErrorKind::invalid, msg::not_your_turn);
    }
    if (st.mini_game_id == 0) throw DomainError(ErrorKind::invalid, msg::bad_mini_game);
    const auto value = verify_time_token(token, std::to_string(set_id));
    const double limit = st.scoring == Scoring::Time ? s_.max_time_value : s_.max_count_value;
    if (!value || *value > limit) throw DomainError(ErrorKind::invalid, msg::bad_token);
    // The value is judged against the play this player opened (the set's
    // start, or a restart's questions); a refused value records nothing,
    // costs nothing and spends the opening, so the player starts again.
    const auto kind = retry ? PlayKind::Restart : PlayKind::Set;
    const MiniGame* g = find_mini_game(ops.games(), st.mini_game_id);
    const auto served = newest_serving(tx, user, kind, st.id);
    std::optional<Implausible> why;
    if (!served || !g || served->mini_game_id != st.mini_game_id) {
      why = Implausible::not_served;
    } else {
      why = judge_play({*value, st.scoring, g->name, served->questions, g->wrong_delay, g->answering_time,
                        served->served_at, app_.now()});
    }
    if (served) spend_serving(tx, user, kind, st.id, *served);
    if (why) {
      refuse_record(tx, user, kind, st.id, *value, *why, app_.now());
      return SetTimeResult{why, false};
    }
    const auto& eco = app_.opts.economy;
    // The helps were used in the play already and the game takes their price
    // as the play ends: the play is recorded whatever the balance, and a help
    // is charged when the balance covers it (the client checked it before
    // offering the help; a reply other than 200 here would read as recorded).
    auto charge = [&](bool used, const char* cost, const char* reason) {
      const auto price = eco.integer(cost);
      if (used && price > 0) move_coins(tx, user, -price, reason, std::to_string(st.id), app_.now());
    };
    charge(help_freeze, "cost_help_freeze_time", "help_freeze_time");
    charge(help_wrong, "cost_help_decrease_wrong_time", "help_wrong_time");
    ops.record(m, st, side, *value);
    const bool can_retry = !m.finished && !st.done[1 - side] && st.retry[side] == 0;
    return SetTimeResult{std::nullopt, can_retry};
  });
}

json Matches::try_again(std::int64_t user, std::int64_t set_id) {
  return app_.store.write([&](Tx& tx) {
    MatchOps ops{tx, app_, s_, league_, catalogue(tx)};
    auto m = need_match(tx, set_match_id(tx, set_id), user);
    const int side = idx(side_in(m, user));
    SetRow st;
    for (const auto& x : m.sets)
      if (x.id == set_id) st = x;
    // One restart per set, bought after playing it and before the rival has.
    if (m.finished || !st.done[side] || st.done[1 - side] || st.retry[side] != 0)
      throw DomainError(ErrorKind::invalid, msg::no_retry);
    const auto balance =
        pay(tx, app_, user, app_.opts.economy.integer("cost_try_again"), "try_again", std::to_string(st.id));
    st.retry[side] = 1;
    ops.save_set(st);
    return done_model(msg::retry_ok, balance);
  });
}

json Matches::reaction(std::int64_t user, std::int64_t set_id, const std::string& emoji) {
  const bool valid =
      !emoji.empty() && emoji.size() <= 16 &&
      std::all_of(emoji.begin(), emoji.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; });
  if (!valid) throw DomainError(ErrorKind::invalid, msg::bad_reaction);
  return app_.store.write([&](Tx& tx) {
    MatchOps ops{tx, app_, s_, league_, catalogue(tx)};
    auto m = need_match(tx, set_match_id(tx, set_id), user);
    const int side = idx(side_in(m, user));
    SetRow st;
    for (const auto& x : m.sets)
      if (x.id == set_id) st = x;
    if (!st.done[0] && !st.done[1]) throw DomainError(ErrorKind::invalid, msg::not_played);
    st.reaction[side] = emoji == "0" ? std::string() : emoji;
    ops.save_set(st);
    return json{{"first_player", st.reaction[0]}, {"second_player", st.reaction[1]}};
  });
}

json Matches::see_rival_time(std::int64_t user, std::int64_t game) {
  return app_.store.write([&](Tx& tx) {
    MatchOps ops{tx, app_, s_, league_, catalogue(tx)};
    auto m = need_match(tx, game, user);
    const int side = idx(side_in(m, user));
    if (m.finished) throw DomainError(ErrorKind::invalid, msg::finished);
    auto me = load_player(tx, app_, user);
    if (me->level < app_.opts.economy.integer("rival_time_level"))
      throw DomainError(ErrorKind::invalid, msg::low_level);
    SetRow* hidden = nullptr;
    for (auto& st : m.sets)
      if (!hidden && st.done[1 - side] && !st.done[side] && !st.see[side]) hidden = &st;
    if (!hidden) throw DomainError(ErrorKind::invalid, msg::no_hidden);
    pay(tx, app_, user, app_.opts.economy.integer("cost_rival_time"), "see_rival_time",
        std::to_string(hidden->id));
    hidden->see[side] = true;
    ops.save_set(*hidden);
    return ops.game_json(m, user);
  });
}

json Matches::double_coin(std::int64_t user, std::int64_t game) {
  return app_.store.write([&](Tx& tx) {
    auto m = need_match(tx, game, user);
    const int side = idx(side_in(m, user));
    if (!m.finished || m.coin_reward[side] <= 0 || m.doubled[side])
      throw DomainError(ErrorKind::invalid, msg::no_double);
    const char* col = side == 0 ? "first_double" : "second_double";
    if (tx.exec(std::string("UPDATE matches SET ") + col + " = 1 WHERE id = ? AND " + col + " = 0", {m.id}) !=
        1)
      throw DomainError(ErrorKind::invalid, msg::no_double);
    earn(tx, app_, user, m.coin_reward[side], "double_coin", std::to_string(m.id));
    return done_model(msg::doubled, m.coin_reward[side]);
  });
}

json Matches::push_poll(std::int64_t user, std::int64_t since) {
  return app_.store.read([&](Tx& tx) {
    json out = json::array();
    for (const auto& r : tx.query("SELECT id, kind, game_id, body, created_at FROM push_messages WHERE "
                                  "user_id = ? AND id > ? ORDER BY id "
                                  "LIMIT 100",
                                  {user, since}))
      out.push_back(json{{"id", r.i64(0)},
                         {"kind", r.text(1)},
                         {"game_id", r.i64(2)},
                         {"text", r.text(3)},
                         {"created_at", r.i64(4)}});
    return out;
  });
}

void Matches::background() {
  const auto now = app_.now();
  const auto turn_seconds = app_.opts.economy.integer("max_alive_time");
  // Each piece of work is claimed with a conditional update inside its own
  // transaction, so of several servers exactly one applies it.
  std::vector<std::int64_t> ids;
  app_.store.read([&](Tx& tx) {
    for (const auto& r :
         tx.query("SELECT id FROM matches WHERE bot_join_at IS NOT NULL AND bot_join_at <= ? AND "
                  "second_user IS NULL AND finished = 0 ORDER BY id LIMIT 200",
                  {now}))
      ids.push_back(r.i64(0));
  });
  for (auto id : ids) {
    app_.store.write([&](Tx& tx) {
      const auto bot = pick_bot(tx, app_, static_cast<std::uint64_t>(id) * 2654435761ULL);
      if (tx.exec("UPDATE matches SET second_user = ?, with_bot = 1, bot_join_at = NULL, bot_play_at = ?, "
                  "version = version + 1 WHERE id = ? AND second_user IS NULL AND finished = 0",
                  {bot, now + s_.bot_delay_seconds, id}) != 1)
        return;
      auto m = load_match(tx, id);
      if (!m) return;
      // With the first set still unplayed the bot waits for its turn.
      if (turn_state(states(*m)).on_turn != Side::Second) {
        tx.exec("UPDATE matches SET bot_play_at = NULL WHERE id = ?", {id});
      } else {
        tx.exec("UPDATE matches SET turn_started_at = ? WHERE id = ?", {now, id});
      }
      push(tx, app_, m->user[0], "rival", id, msg::rival_found);
    });
  }

  ids.clear();
  app_.store.read([&](Tx& tx) {
    for (const auto& r :
         tx.query("SELECT id FROM matches WHERE bot_play_at IS NOT NULL AND bot_play_at <= ? AND "
                  "finished = 0 ORDER BY id LIMIT 200",
                  {now}))
      ids.push_back(r.i64(0));
  });
  for (auto id : ids) {
    app_.store.write([&](Tx& tx) {
      if (tx.exec("UPDATE matches SET bot_play_at = NULL, version = version + 1 WHERE id = ? AND bot_play_at "
                  "IS NOT "
                  "NULL AND bot_play_at <= ? AND finished = 0",
                  {id, now}) != 1)
        return;
      MatchOps ops{tx, app_, s_, league_, catalogue(tx)};
      auto m = load_match(tx, id);
      if (m) ops.bot_plays(*m);
    });
  }

  ids.clear();
  app_.store.read([&](Tx& tx) {
    for (const auto& r :
         tx.query("SELECT id FROM matches WHERE finished = 0 AND turn_started_at <= ? ORDER BY id "
                  "LIMIT 200",
                  {now - turn_seconds}))
      ids.push_back(r.i64(0));
  });
  for (auto id : ids) {
    app_.store.write([&](Tx& tx) {
      MatchOps ops{tx, app_, s_, league_, catalogue(tx)};
      auto m = load_match(tx, id);
      if (!m || m->finished || m->turn_started_at > now - turn_seconds) return;
      if (tx.exec("UPDATE matches SET version = version + 1 WHERE id = ? AND version = ? AND finished = 0",
                  {id, m->version}) != 1)
        return;
      const auto t = turn_state(states(*m));
      if (m->is_friendly && !m->sets[0].done[0]) {
        // An invitation nobody answered lapses; nobody wins or loses.
        ops.delete_match(*m);
        push(tx, app_, m->user[1], "cancel", id, msg::cancelled);
        return;
      }
      if (m->user[1] == 0 || !t.on_turn) return;  // still waiting for a rival: a bot comes first
      ops.finish(*m, *t.on_turn);
    });
  }
}

}  // namespace norvane::server::game
