// Push messages: what a player is told when a turn, a rival, an invitation,
// a cancellation or the end of a match comes to them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "server/app/app.hpp"
#include "server/store/store.hpp"

namespace norvane::server::game {

namespace push_text {
inline constexpr const char* invite = "درخواست بازی دوستانه از طرف ";
inline constexpr const char* your_turn = "نوبت توئه! حریفت بازیش رو کرد.";
inline constexpr const char* match_over = "بازی تمام شد. نتیجه رو ببین!";
inline constexpr const char* rival_found = "حریفت پیدا شد.";
inline constexpr const char* cancelled = "بازی دوستانه لغو شد.";
}  // namespace push_text

struct PushMessage {
  std::int64_t id = 0;
  std::string kind;  // "turn", "rival", "invite", "cancel", "finished"
  std::int64_t game_id = 0;
  std::string text;
  std::int64_t created_at = 0;
};

// Records a message for the player (none for user 0, a seat still empty).
void push(Tx& tx, const App& app, std::int64_t user, const std::string& kind, std::int64_t game,
          const std::string& text);

// The player's messages after `since`, oldest first, at most 100.
std::vector<PushMessage> messages_after(Tx& tx, std::int64_t user, std::int64_t since);

}  // namespace norvane::server::game
