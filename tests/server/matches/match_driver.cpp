/*
 * Plays match turns over HTTP so that tests can speak in terms of whole turns. A turn reads the
 * match afresh, takes the current set from it, starts that set, fetches its questions and sends
 * the value under a token tied to the set id. Nothing is kept between calls: the caller holds the
 * player and the match id. A refused step on the way throws, while the answer to the value itself
 * is handed back for the test to judge.
 */
#include "match_driver.hpp"

#include <stdexcept>

#include "server/game/catalogue.hpp"
#include "server/game/time_token.hpp"

namespace norvane::test {

Player new_player(TestServer& srv, int coins) {
  Player p;
  p.token = srv.guest(coins);
  p.id = srv.user_id(p.token);
  return p;
}

json game_of(TestServer& srv, const Player& p, std::int64_t game) {
  auto a =
      srv.get("/competition/game-handler/?action=get_game_details&game_id=" + std::to_string(game), p.token);
  if (a.status != 200) throw std::runtime_error("game details: " + a.raw);
  return a.body;
}

json games_of(TestServer& srv, const Player& p) {
  auto a = srv.get("/competition/game-handler/?action=get_user_games&method=2", p.token);
  if (a.status != 200) throw std::runtime_error("games list: " + a.raw);
  return a.body;
}

bool my_turn(const json& game, const Player& p) {
  // A match lost by time keeps its turn flag, so the end has to be checked first.
  if (game.at("is_finished").get<bool>()) return false;
  const bool second = game.at("turn").get<bool>();
  return second ? game.at("second_player_id") == p.id : game.at("first_player_id") == p.id;
}

json current_set(const json& game) {
  // current_set counts from 1 and the array from 0: set 4 is at index 3.
  const int n = game.at("current_set").get<int>();
  return game.at("sets").at(static_cast<std::size_t>(n - 1));
}

std::string token_for(double value, const std::string& id_text) {
  return server::game::encode_time_token(server::game::general_number_text(value), id_text);
}

std::string mini_game_name(int brain_type, int mini_game_type) {
  for (const auto& g : server::mini_game_seeds())
    if (g.brain_type == brain_type && g.mini_game_type == mini_game_type) return g.name;
  return "";
}

int fetch_set_questions(TestServer& srv, const Player& p, std::int64_t set_id) {
  return srv
      .get("/minigame/get_question/?question_mode=Competition&set_id=" + std::to_string(set_id), p.token)
      .status;
}

TurnResult play_turn(TestServer& srv, const Player& p, std::int64_t game, double value,
                     std::optional<std::int64_t> mini_game, const std::string& extra_query) {
  TurnResult out;
  const auto g = game_of(srv, p, game);
  const auto set = current_set(g);
  out.set_id = set.at("id").get<std::int64_t>();
  httplib::Params start{{"game_id", std::to_string(game)}};
  // brain_type 0 marks a set without a mini-game. If the rival started the set, the choice stands
  // and the mini_game argument is ignored.
  if (set.at("brain_type").get<int>() == 0) {
    // This player starts the set: pick from the free offer.
    auto choose = srv.get("/competition/choose/?game_id=" + std::to_string(game), p.token);
    if (choose.status != 200) throw std::runtime_error("choose: " + choose.raw);
    // The fallback is evaluated even when a mini-game is named, so the offer must hold at least
    // one entry.
    const auto pick = mini_game.value_or(choose.body.at("free_game").at(0).at("id").get<std::int64_t>());
    start.emplace("mini_game_id", std::to_string(pick));
  }
  auto started = srv.put("/competition/start/", start, p.token);
  if (started.status != 200) throw std::runtime_error("start: " + started.raw);
  out.mini_game =
      mini_game_name(started.body.at("brain_type").get<int>(), started.body.at("mini_game_type").get<int>());
  auto q = srv.get("/minigame/get_question/?question_mode=Competition&set_id=" + std::to_string(out.set_id) +
                       "&mini_game=" + out.mini_game,
                   p.token);
  if (q.status != 200) throw std::runtime_error("questions: " + q.raw);
  out.questions = q.body;
  // The token is built from the same set id that goes into set_id. extra_query is appended as it
  // is, so it must begin with "&".
  auto t = srv.get("/competition/set-handler/?action=set_time&game_id=" + std::to_string(game) +
                       "&token=" + token_for(value, std::to_string(out.set_id)) + "&set_id=" +
                       std::to_string(out.set_id) + "&special_questions=0&mover_item=0" + extra_query,
                   p.token);
  out.status = t.status;
  out.reply = t.body;
  return out;
}

}  // namespace norvane::test
