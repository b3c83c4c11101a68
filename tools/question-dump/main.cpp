// Prints generated question records as JSON, for looking at what a mini-game will be sent.
//   norvane-question-dump NAME DIFFICULTY SEED COUNT [--models]
// NAME is a mini-game's template key (or RPS for the rock-paper-scissors quiz), DIFFICULTY
// Easy/Normal/Hard or 0/1/2. --models prints whole QuestionModel objects instead of records.

#include <charconv>
#include <cstdint>
#include <iostream>
#include <string>
#include <string_view>

#include "server/questions/questions.h"

namespace q = norvane::questions;

namespace {

template <class T>
bool parse_number(std::string_view text, T& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

int usage() {
  std::cerr << "usage: norvane-question-dump NAME DIFFICULTY SEED COUNT [--models]\nnames: RPS";
  for (const auto& name : q::mini_game_names()) std::cerr << ' ' << name;
  std::cerr << '\n';
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) return usage();
  const std::string_view name = argv[1];
  const auto difficulty = q::parse_difficulty(argv[2]);
  std::uint64_t seed = 0;
  int count = 0;
  const bool models = argc == 6 && std::string_view(argv[5]) == "--models";
  if (!difficulty || !parse_number(argv[3], seed) || !parse_number(argv[4], count) || (argc == 6 && !models))
    return usage();
  try {
    nlohmann::json out = nlohmann::json::array();
    if (name == "RPS") {
      for (auto& record : q::generate_rps(seed, count)) out.push_back(std::move(record));
    } else if (models) {
      for (auto& model : q::make_question_models(name, *difficulty, seed, count))
        out.push_back(std::move(model));
    } else {
      for (auto& record : q::generate(name, *difficulty, seed, count)) out.push_back(std::move(record));
    }
    std::cout << out.dump(2) << '\n';
  } catch (const std::invalid_argument& e) {
    std::cerr << e.what() << '\n';
    return usage();
  }
  return 0;
}
