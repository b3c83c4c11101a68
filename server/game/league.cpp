#include "server/game/league.hpp"

#include <algorithm>

#include "server/game/accounts.hpp"
#include "server/game/calendar_rules.hpp"
#include "server/game/ranks.hpp"
#include "server/game/timed_work.hpp"

namespace norvane::server::game {

using nlohmann::json;

namespace {

json prize_table(const std::vector<Prize>& prizes) {
  json out = json::array();
  for (const auto& p : prizes) out.push_back(reward_json(p.coin, p.xp, p.score, p.sundry));
  return out;
}

json users_json(Tx& tx, const App& app, const std::vector<std::int64_t>& ids) {
  json out = json::array();
  for (auto id : ids) out.push_back(user_json(tx, app, id, View::Public));
  return out;
}

}  // namespace

void League::add_score(Tx& tx, std::int64_t user, double score) {
  if (score == 0) return;
  if (tx.one("SELECT 1 FROM bot_users WHERE user_id = ?", {user})) return;
  const auto now = app_.now();
  const auto week = week_of(now).start;
  tx.exec(
      "INSERT INTO league_scores (week_start, user_id, score, reached_at) VALUES (?, ?, ?, ?) "
      "ON CONFLICT (week_start, user_id) DO UPDATE SET score = league_scores.score + excluded.score, "
      "reached_at = excluded.reached_at",
      {week, user, score, now});
  tx.exec("UPDATE users SET weekly_score = weekly_score + ? WHERE id = ?", {score, user});
}

namespace {

// One board as SQL: its rows, their id, score and reach-time columns, and the
// filter; every query below is bounded by the index on the score.
struct Board {
  std::string from;  // "<table> WHERE <filter>"
  std::string id, score, at;
  Params params;

  // Rows better than (score, at, id): higher score, then earlier, then lower id.
  std::string better() const {
    return "(" + score + " > ? OR (" + score + " = ? AND (" + at + " < ? OR (" + at + " = ? AND " + id +
           " < ?))))";
  }
  std::string worse() const {
    return "(" + score + " < ? OR (" + score + " = ? AND (" + at + " > ? OR (" + at + " = ? AND " + id +
           " > ?))))";
  }
  std::string best_first() const { return score + " DESC, " + at + ", " + id; }
  std::string worst_first() const { return score + " ASC, " + at + " DESC, " + id + " DESC"; }

  std::vector<std::int64_t> ids(Tx& tx, const std::string& extra, const Params& extra_params,
                                const std::string& order, int limit) const {
    Params all = params;
    all.insert(all.end(), extra_params.begin(), extra_params.end());
    std::vector<std::int64_t> out;
    for (const auto& r : tx.query("SELECT " + id + " FROM " + from + extra + " ORDER BY " + order +
                                      " LIMIT " + std::to_string(std::max(0, limit)),
                                  all))
      out.push_back(r.i64(0));
    return out;
  }
};

}  // namespace

json League::ranking(std::int64_t user, bool weekly) {
  run_timed_work("league", [&] { rollover(); });
  return app_.store.read([&](Tx& tx) {
    const auto now = app_.now();
    const auto week = week_of(now);
    Board b = weekly ? Board{"league_scores WHERE week_start = ? AND score > 0 AND user_id NOT IN (SELECT user_id FROM "
                             "bot_users)",
                             "user_id", "score", "reached_at", {week.start}}
                     : Board{"users WHERE score > 0 AND id NOT IN (SELECT user_id FROM bot_users)", "id", "score",
                             "created_at", {}};
    // A row shows its score and place on this board: on the weekly board the
    // week's score and place, not the all-time ones of the player's record.
    auto rows = [&](const std::vector<std::int64_t>& ids) {
      json out = users_json(tx, app_, ids);
      if (!weekly) return out;
      for (std::size_t i = 0; i < ids.size(); ++i) {
        Params p = b.params;
        p.emplace_back(ids[i]);
        const auto row =
            tx.one("SELECT " + b.score + ", " + b.at + " FROM " + b.from + " AND " + b.id + " = ?", p);
        // Those with more score come from the counts per score; of those
        // with the same score, the ones who reached it first are counted.
        const double score = row ? row->f64(0) : 0.0;
        std::int64_t ahead = players_above(tx, week.start, score);
        if (row)
          ahead +=
              tx.one(
                    "SELECT COUNT(*) FROM league_scores WHERE week_start = ? AND score = ? AND (reached_at "
                    "< ? OR (reached_at = ? AND user_id < ?))",
                    {week.start, score, row->i64(1), row->i64(1), ids[i]})
                  ->i64(0);
        out[i]["score"] = score;
        out[i]["rank"] = ahead + 1;
      }
      return out;
    };
    // The best and the bottom rows are the same for everyone: kept for the
    // clock second while no score moved (each score change appends a move).
    const auto moves = tx.one("SELECT MAX(id) FROM score_moves");
    const std::int64_t moved = moves && moves->opt_i64(0) ? *moves->opt_i64(0) : 0;
    std::shared_ptr<const SharedRows> shared;
    {
      std::lock_guard lock(cache_mu_);
      auto& c = cache_[weekly ? 1 : 0];
      if (!c || c->second != now || c->week != week.start || c->moved != moved) {
        auto fresh = std::make_shared<SharedRows>();
        fresh->second = now;
        fresh->week = week.start;
        fresh->moved = moved;
        fresh->best = rows(b.ids(tx, "", {}, b.best_first(), s_.league_best));
        fresh->bottom_ids = b.ids(tx, "", {}, b.worst_first(), s_.league_around);
        std::reverse(fresh->bottom_ids.begin(), fresh->bottom_ids.end());
        fresh->bottom = rows(fresh->bottom_ids);
        c = std::move(fresh);
      }
      shared = c;
    }
    Params mine_params = b.params;
    mine_params.emplace_back(user);
    auto mine =
        tx.one("SELECT " + b.score + ", " + b.at + " FROM " + b.from + " AND " + b.id + " = ?", mine_params);
    json around_me;
    if (mine) {
      const Params at{mine->f64(0), mine->f64(0), mine->i64(1), mine->i64(1), user};
      auto around = b.ids(tx, " AND " + b.better(), at, b.worst_first(), s_.league_around);
      std::reverse(around.begin(), around.end());
      around.push_back(user);
      const auto below = b.ids(tx, " AND " + b.worse(), at, b.best_first(), s_.league_around);
      around.insert(around.end(), below.begin(), below.end());
      around_me = rows(around);
    } else {
      // A player without score stands below everyone who has some.
      around_me = shared->bottom;
      around_me.push_back(rows({user})[0]);
    }
    return json{{"best", shared->best},
                {"around_me", around_me},
                // Only the weekly board counts down to the week's end.
                {"date_of_weekend", weekly ? utc_minutes_text(week.end) : std::string()},
                {"rewards", weekly ? prize_table(s_.league_prizes) : json::array()}};
  });
}

json League::history() {
  run_timed_work("league", [&] { rollover(); });
  return app_.store.read([&](Tx& tx) {
    json out = json::array();
    for (const auto& r :
         tx.query("SELECT week_start, winners, settled_at FROM league_weeks ORDER BY week_start DESC "
                  "LIMIT " +
                  std::to_string(std::max(0, s_.history_weeks)))) {
      std::vector<std::int64_t> ids;
      try {
        ids = json::parse(r.text(1)).get<std::vector<std::int64_t>>();
      } catch (const json::exception&) {
      }
      // Each winner shows that week's score and the prize of their place, as booked when the week ended.
      json users = users_json(tx, app_, ids);
      for (std::size_t i = 0; i < ids.size(); ++i) {
        const auto score = tx.one("SELECT score FROM league_scores WHERE week_start = ? AND user_id = ?",
                                  {r.i64(0), ids[i]});
        users[i]["score"] = score ? score->f64(0) : 0.0;
        users[i]["rank"] = static_cast<std::int64_t>(i + 1);
        const auto prize = tx.one(
            "SELECT coin, xp, reward_score, sundry FROM event_rewards WHERE user_id = ? AND type = 0 AND "
            "rank = ? AND "
            "created_at = ? ORDER BY id LIMIT 1",
            {ids[i], static_cast<std::int64_t>(i + 1), r.i64(2)});
        if (prize)
          users[i]["reward"] = reward_json(prize->i64(0), prize->i64(1), prize->f64(2), prize->text(3));
      }
      // The date of a past week is its end, when its winners were known.
      out.push_back(json{{"date", utc_seconds_text(r.i64(0) + 7 * 86400)}, {"users", users}});
    }
    return out;
  });
}

int League::rollover() {
  const auto current = week_of(app_.now()).start;
  const bool due = app_.store.read([&](Tx& tx) {
    return tx
        .one(
            "SELECT 1 FROM league_scores WHERE week_start < ? AND week_start > COALESCE((SELECT "
            "MAX(week_start) FROM league_weeks), -1) LIMIT 1",
            {current})
        .has_value();
  });
  if (!due) return 0;
  return app_.store.write([&](Tx& tx) { return rollover(tx); });
}

int League::rollover(Tx& tx) {
  const auto now = app_.now();
  const auto current = week_of(now).start;
  std::vector<std::int64_t> weeks;
  // Weeks are settled in order, so only those after the last settled one can be due.
  for (const auto& r :
       tx.query("SELECT DISTINCT week_start FROM league_scores WHERE week_start < ? AND week_start > "
                "COALESCE((SELECT MAX(week_start) FROM league_weeks), -1) ORDER BY week_start",
                {current}))
    weeks.push_back(r.i64(0));
  int settled = 0;
  for (auto week : weeks) {
    // The claim row: of several servers only the one whose row lands settles the week.
    if (tx.exec("INSERT INTO league_weeks (week_start, settled_at) VALUES (?, ?) ON CONFLICT (week_start) DO "
                "NOTHING",
                {week, now}) != 1)
      continue;
    std::vector<RankEntry> entries;
    for (const auto& r :
         tx.query("SELECT user_id, score, reached_at FROM league_scores WHERE week_start = ? AND "
                  "score > 0 AND user_id NOT IN (SELECT user_id FROM bot_users)",
                  {week}))
      entries.push_back({r.i64(0), r.f64(1), r.i64(2)});
    rank_entries(entries);
    std::vector<std::int64_t> winners;
    for (std::size_t i = 0; i < entries.size() && i < s_.league_prizes.size(); ++i) {
      const auto& p = s_.league_prizes[i];
      winners.push_back(entries[i].user_id);
      // Booked now, paid when the initial data hands it over.
      tx.exec(
          "INSERT INTO event_rewards (user_id, type, rank, score, extra_data, coin, xp, reward_score, "
          "sundry, "
          "created_at) VALUES (?, 0, ?, ?, '', ?, ?, ?, ?, ?)",
          {entries[i].user_id, static_cast<std::int64_t>(i + 1), entries[i].score, std::int64_t{p.coin},
           std::int64_t{p.xp}, p.score, p.sundry, now});
    }
    tx.exec("UPDATE league_weeks SET winners = ? WHERE week_start = ?", {json(winners).dump(), week});
    ++settled;
  }
  if (settled > 0) {
    // The weekly column shows the running week again.
    tx.exec(
        "UPDATE users SET weekly_score = COALESCE((SELECT score FROM league_scores WHERE week_start = ? AND "
        "user_id = users.id), 0) WHERE weekly_score <> COALESCE((SELECT score FROM league_scores WHERE "
        "week_start = ? AND user_id = users.id), 0)",
        {current, current});
  }
  return settled;
}

}  // namespace norvane::server::game
