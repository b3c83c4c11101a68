#pragma once
// Question generators of every mini-game.
//
// Each mini-game has one generator that turns (difficulty, seed, question index) into the
// mini-game's own question record: the JSON object that travels, serialised to text, in the
// `data` member of a `QuestionModel`. The same seed always gives the same questions, on every
// platform, so both players of a set get identical questions when the server hands both the
// same seed (derive it from the set, e.g. mix_seed(server_secret, set_id)). Question i depends
// only on (mini-game, difficulty, seed, i): asking for fewer questions gives a prefix.
//
// Harder difficulties mean more items, more threads, more operations or a faster speed; the
// per-game numbers are listed in questions.cpp beside each generator's parameters.
//
// Typical server use:
//   auto models = make_question_models("Spider", Difficulty::Hard, seed, 8, {.first_id = 1201});
//   reply = nlohmann::json(models);   // the list of QuestionModel the client decodes
// and for the rock-paper-scissors quiz:
//   reply = nlohmann::json(generate_rps(seed, limit, first_question_id));
//
// Errors: an unknown mini-game name, a negative count or one above kMaxQuestionCount throw
// std::invalid_argument.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "server/questions/random.h"

namespace norvane::questions {

enum class Difficulty { Easy = 0, Normal = 1, Hard = 2 };

// "Easy", "Normal", "Hard".
std::string_view difficulty_name(Difficulty d);
// Accepts the member name ("Easy", "Normal", "Hard") or its number ("0", "1", "2"), as the
// client sends either; anything else gives no value.
std::optional<Difficulty> parse_difficulty(std::string_view text);

// How the client's mini-game walks its questions; decides what `meta` means.
enum class Flow {
  MultiItems,      // several items per question: meta = items per question
  MultiQuestions,  // one answer per question: meta is not read (we send 1)
  TargetPoint,     // points per question: meta = points per question
};

// The sixteen mini-games, by the client's template key, in catalogue order.
const std::vector<std::string>& mini_game_names();
bool is_known_mini_game(std::string_view name);
// Throw std::invalid_argument for an unknown name.
Flow flow_of(std::string_view name);
int meta_of(std::string_view name, Difficulty d);
// A sensible questions-per-play for the catalogue's `question_number` when none is configured.
int default_question_count(std::string_view name);

inline constexpr int kMaxQuestionCount = 1000;

// The question records of one play: element i is the record of question i, with its own `id`
// member (where the record has one) set to first_id + i.
std::vector<nlohmann::json> generate(std::string_view miniGame, Difficulty d, std::uint64_t seed, int count,
                                     int first_id = 1);

struct ModelOptions {
  int first_id = 1;          // id of the first question; the others follow one by one
  int special_count = 0;     // questions marked `is_special` (challenge plays); at most count
  int mover_item_count = 0;  // questions marked `mover_item`; at most count
};

// Whole `QuestionModel` objects: {"id", "data" (the record as JSON text), "is_special",
// "mover_item", "meta"}. Which questions are special or carry a mover item is drawn from the
// seed too, so both players see the same ones.
std::vector<nlohmann::json> make_question_models(std::string_view miniGame, Difficulty d, std::uint64_t seed,
                                                 int count, const ModelOptions& options = {});

// Rock-paper-scissors quiz records {"id", "hand_type" (0 rock, 1 paper, 2 scissors),
// "color" (true blue, false red)}; the quiz has no difficulty.
std::vector<nlohmann::json> generate_rps(std::uint64_t seed, int count, int first_id = 1);
// The hand that answers a shown hand: on blue the one that beats it, on red the one it beats.
int rps_right_answer(int hand_type, bool blue);

}  // namespace norvane::questions
