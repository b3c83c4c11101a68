/*
 * Keeps a row for each set of questions handed out, so that a later result can be matched to what
 * was served and when. A play is identified by player, kind and ref together; serving adds a row,
 * the lookup picks the latest, and spending removes it with its predecessors. Row ids give the
 * order throughout, while the serving time only decides when leftovers expire. The functions work
 * inside the caller's transaction, so a lookup and the spending that follows can be committed
 * together.
 */
#include "server/game/servings.hpp"

#include <spdlog/spdlog.h>

namespace norvane::server::game {

// Adds a row even if the same play already has one, so serving twice leaves two rows until a
// record spends them or they expire.
void serve(Tx& tx, std::int64_t user, PlayKind kind, std::int64_t ref, std::int64_t mini_game_id,
           int questions, std::int64_t now) {
  // The kind is stored as the enum's number, here and in refused_records, so renumbering PlayKind
  // would change the meaning of rows already stored.
  tx.exec(
      "INSERT INTO servings (user_id, kind, ref, mini_game_id, questions, served_at) VALUES (?, ?, ?, ?, ?, "
      "?)",
      {user, std::int64_t{static_cast<int>(kind)}, ref, mini_game_id, std::int64_t{questions}, now});
}

// Orders by id rather than served_at, because two servings in the same second would tie on time.
std::optional<Serving> newest_serving(Tx& tx, std::int64_t user, PlayKind kind, std::int64_t ref) {
  auto r = tx.one(
      "SELECT id, mini_game_id, questions, served_at FROM servings WHERE user_id = ? AND kind = ? AND ref = "
      "? "
      "ORDER BY id DESC LIMIT 1",
      {user, std::int64_t{static_cast<int>(kind)}, ref});
  // Nothing is outstanding: the play was never served, was already spent or was trimmed.
  if (!r) return std::nullopt;
  // The values fill Serving by position, so the select list and the struct's fields must keep the
  // same order.
  return Serving{r->i64(0), r->i64(1), r->i32(2), r->i64(3)};
}

// Takes the serving found earlier instead of looking up the newest again. With ids 4, 7 and 9 for
// one play and s.id 7, rows 4 and 7 go and 9, served after the lookup, remains for its own record.
void spend_serving(Tx& tx, std::int64_t user, PlayKind kind, std::int64_t ref, const Serving& s) {
  tx.exec("DELETE FROM servings WHERE user_id = ? AND kind = ? AND ref = ? AND id <= ?",
          {user, std::int64_t{static_cast<int>(kind)}, ref, s.id});
}

// Leaves the serving itself in place; spending it is a separate call.
void refuse_record(Tx& tx, std::int64_t user, PlayKind kind, std::int64_t ref, double value, Implausible why,
                   std::int64_t now) {
  // The log line is written at once and stays even if the transaction rolls back, whereas the row
  // below is kept only on commit.
  spdlog::warn("refused the record of player {} (play kind {}, ref {}): value {} is {}", user,
               static_cast<int>(kind), ref, value, reason_text(why));
  tx.exec("INSERT INTO refused_records (user_id, kind, ref, value, reason, at) VALUES (?, ?, ?, ?, ?, ?)",
          {user, std::int64_t{static_cast<int>(kind)}, ref, value, std::string(reason_text(why)), now});
}

// Goes by age alone, across all players and kinds.
void trim_servings(Tx& tx, std::int64_t now) {
  // Two days are 172800 seconds: with now at 1000000, rows served before 827200 go and one served
  // exactly then stays.
  tx.exec("DELETE FROM servings WHERE served_at < ?", {now - 2 * 86400});
}

}  // namespace norvane::server::game
