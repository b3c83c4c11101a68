// The match side's replies on the wire: GameModel, SetModel, the games list,
// the mini-game offers, reactions and push messages, from what the rules give.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

#include "server/game/extras.hpp"
#include "server/game/match_push.hpp"
#include "server/game/match_view.hpp"

namespace norvane::server::api {

nlohmann::json set_json(const game::SetView& v);
nlohmann::json match_json(const game::MatchView& v);
// The two lists of the games list: running, then finished.
nlohmann::json lists_json(const game::GameLists& lists);
nlohmann::json choice_json(const game::ChoiceOffer& offer);
nlohmann::json suggestions_json(const game::Suggestions& s);
nlohmann::json reactions_json(const game::Reactions& r);
nlohmann::json push_json(const std::vector<game::PushMessage>& messages);
// RecordModel and its list.
nlohmann::json record_json(const game::Record& r);
nlohmann::json records_json(const std::vector<game::Record>& records);
// A prize paid: its text in `prize` ("coin:50,xp:10").
nlohmann::json prize_json(const char* description, const std::string& prize);

}  // namespace norvane::server::api
