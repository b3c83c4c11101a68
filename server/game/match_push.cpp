/*
 * Stores short messages per player and hands them out to a reader who asks for what came after the
 * last id it saw. Ids rise with each insert, so they serve as both the order and the reading
 * position.
 */
#include "server/game/match_push.hpp"

namespace norvane::server::game {

namespace {
constexpr std::int64_t kPushKeep = 200;
}  // namespace

void push(Tx& tx, const App& app, std::int64_t user, const std::string& kind, std::int64_t game,
          const std::string& text) {
  if (user == 0) return;
  // The id counts messages of all players together, so a trim runs when this player's message
  // happens to land on a multiple of 16, and more than 200 rows can pile up in between. With fewer
  // than 200 rows the delete finds nothing older.
  const auto id = tx.insert_id(
      "INSERT INTO push_messages (user_id, kind, game_id, body, created_at) VALUES (?, ?, ?, ?, ?) RETURNING "
      "id",
      {user, kind, game, text, app.now()});
  // Only a player's newest messages are kept (trimmed now and then); a poller
  // that fell further behind reloads its lists anyway.
  if (id % 16 == 0)
    tx.exec(
        "DELETE FROM push_messages WHERE user_id = ? AND id < (SELECT MIN(id) FROM (SELECT id FROM "
        "push_messages WHERE user_id = ? ORDER BY id DESC LIMIT ?) newest)",
        {user, user, kPushKeep});
}

std::vector<PushMessage> messages_after(Tx& tx, std::int64_t user, std::int64_t since) {
  std::vector<PushMessage> out;
  for (const auto& r : tx.query("SELECT id, kind, game_id, body, created_at FROM push_messages WHERE "
                                "user_id = ? AND id > ? ORDER BY id LIMIT 100",
                                {user, since}))
    out.push_back(PushMessage{r.i64(0), r.text(1), r.i64(2), r.text(3), r.i64(4)});
  return out;
}

}  // namespace norvane::server::game
