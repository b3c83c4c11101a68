/*
 * Turns the match side's view structs into the JSON the client reads, without touching the
 * database or changing its input. The larger replies are built from the smaller ones: the games
 * list holds matches, and a match holds its sets. Mini-game lists share one helper, and the record
 * list reuses the single-record form. Lists start as explicit arrays, so an empty one goes out as
 * [] and not as null.
 */
#include "server/api/match_views.hpp"

#include <string>

namespace norvane::server::api {

using nlohmann::json;

namespace {
json games_json(const std::vector<game::MiniGame>& games) {
  json out = json::array();
  for (const auto& g : games) out.push_back(game::mini_game_json(g, true));
  return out;
}
}  // namespace

json set_json(const game::SetView& v) {
  const auto& st = v.set;
  // g is null when the view carries no mini-games or the lookup finds none for this set.
  // Everything below that reads g must allow for that.
  const game::MiniGame* g = v.games ? game::find_mini_game(*v.games, st.mini_game_id) : nullptr;
  // The mini-games drawn for the set's starter, once drawn.
  json offered = json::array();
  // Offered ids with no mini-game in v.games are skipped, so the list can be shorter than the
  // offer. Without v.games it stays empty.
  if (v.games)
    for (auto id : game::offer_ids(st.offer))
      if (const game::MiniGame* o = game::find_mini_game(*v.games, id))
        offered.push_back(game::mini_game_json(*o, true));
  // Without a mini-game the set keeps all its keys: brain_type and mini_game_type are 0,
  // answering_time is 0.0 and both help flags are false. The difficulty goes out as text, so 2
  // becomes "2", while scoring_type is a number, 1 for QuestionCount and 0 otherwise. The
  // rival-time flag is the viewer's own, picked by v.viewer.
  return json{{"id", st.id},
              {"game_id", v.game_id},
              {"first_player_time", v.shown[0]},
              {"second_player_time", v.shown[1]},
              {"brain_type", g ? g->brain_type : 0},
              {"mini_game_type", g ? g->mini_game_type : 0},
              {"first_question_id", game::first_question_id(st.id)},
              // Both paid helps come with every set whose mini-game is chosen.
              {"can_use_help_wrong_time", g != nullptr},
              {"can_use_help_freeze_time", g != nullptr},
              {"reaction", json{{"first_player", st.reaction[0]}, {"second_player", st.reaction[1]}}},
              {"mini_games", offered},
              {"coin", v.coin},
              {"can_see_rival_time", st.see[v.viewer]},
              {"difficulty_level", std::to_string(st.difficulty)},
              {"scoring_type", st.scoring == game::Scoring::QuestionCount ? 1 : 0},
              {"answering_time", g ? g->answering_time : 0.0}};
}

json match_json(const game::MatchView& v) {
  const auto& m = v.match;
  json sets = json::array();
  for (const auto& s : v.sets) sets.push_back(set_json(s));
  // A seat nobody has taken gives a null avatar, though its username and colour are still sent
  // from the seat as they stand.
  auto avatar = [&](int i) { return v.seats[i].present ? v.seats[i].avatar : json(nullptr); };
  return json{{"game_id", m.id},
              {"turn", v.turn_second},
              {"is_finished", m.finished},
              {"finished_by_time", m.by_time},
              {"remind_time", v.remind},
              {"first_player", v.seats[0].username},
              {"second_player", v.seats[1].username},
              {"first_player_score", v.points.first},
              {"second_player_score", v.points.second},
              {"sets", sets},
              {"first_player_avatar_items", avatar(0)},
              {"second_player_avatar_items", avatar(1)},
              {"first_player_id", m.user[0]},
              {"second_player_id", m.user[1]},
              {"first_player_color", v.seats[0].color},
              {"second_player_color", v.seats[1].color},
              {"user_rewards", v.rewards},
              {"coin", v.coin},
              {"is_friendly", m.is_friendly},
              {"current_set", v.current_set},
              {"with_bot", m.with_bot}};
}

json lists_json(const game::GameLists& lists) {
  json running = json::array(), done = json::array();
  for (const auto& m : lists.running) running.push_back(match_json(m));
  for (const auto& m : lists.finished) done.push_back(match_json(m));
  // The client tells the two lists apart by position, not by key, so their order must stay. With
  // no matches at all the reply is [[],[]].
  return json::array({running, done});
}

json choice_json(const game::ChoiceOffer& offer) {
  return json{{"free_game", games_json(offer.free)}, {"available_game", games_json(offer.paid)}};
}

json suggestions_json(const game::Suggestions& s) {
  return json{{"mini_games", games_json(s.games)},
              {"current_step", s.step},
              {"can_change", s.can_change},
              {"coin", s.coin}};
}

json reactions_json(const game::Reactions& r) {
  return json{{"first_player", r.first}, {"second_player", r.second}};
}

json push_json(const std::vector<game::PushMessage>& messages) {
  json out = json::array();
  for (const auto& m : messages)
    out.push_back(json{{"id", m.id},
                       {"kind", m.kind},
                       {"game_id", m.game_id},
                       {"text", m.text},
                       {"created_at", m.created_at}});
  return out;
}

json record_json(const game::Record& r) {
  return json{{"time", r.time}, {"place", r.place}};
}

json records_json(const std::vector<game::Record>& records) {
  json out = json::array();
  for (const auto& r : records) out.push_back(record_json(r));
  return out;
}

// The status is fixed at "ok", so call this only once the prize is granted; a refusal has to leave
// as an exception before it.
json prize_json(const char* description, const std::string& prize) {
  return json{{"status", "ok"}, {"description", description}, {"prize", prize}};
}

}  // namespace norvane::server::api
