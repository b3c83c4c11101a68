// The questions the server handed out, kept until their play is recorded, and
// the records it refused.
#pragma once

#include <cstdint>
#include <optional>

#include "server/game/play_checks.hpp"
#include "server/store/store.hpp"

namespace norvane::server::game {

struct Serving {
  std::int64_t id = 0;
  std::int64_t mini_game_id = 0;
  int questions = 0;
  std::int64_t served_at = 0;
};

// `ref` names the play: the set (Set, Restart), the mini-game (Practice) or
// the challenge (Challenge).
void serve(Tx& tx, std::int64_t user, PlayKind kind, std::int64_t ref, std::int64_t mini_game_id,
           int questions, std::int64_t now);

std::optional<Serving> newest_serving(Tx& tx, std::int64_t user, PlayKind kind, std::int64_t ref);

// A record spends its serving and any older one of the same play.
void spend_serving(Tx& tx, std::int64_t user, PlayKind kind, std::int64_t ref, const Serving& s);

// Keeps the refused value with its reason and logs it.
void refuse_record(Tx& tx, std::int64_t user, PlayKind kind, std::int64_t ref, double value, Implausible why,
                   std::int64_t now);

// Servings never recorded are dropped after two days.
void trim_servings(Tx& tx, std::int64_t now);

}  // namespace norvane::server::game
