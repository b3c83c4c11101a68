/*
 * Turns a mini-game name, difficulty and seed into question records by looking the name up in one
 * constant table and calling the generator found there. generate() checks its arguments, then
 * gives each question a fresh random stream and a consecutive id. make_question_models() runs it
 * first, then wraps each record as text with its flags and meta. generate_rps() follows the same
 * loop without the table. The names in the table also feed the seeds, so renaming a game changes
 * its questions.
 */
#include "server/questions/questions.h"

#include <algorithm>
#include <array>
#include <limits>

#include "server/questions/generators.h"

namespace norvane::questions {

namespace {

using Generator = gen::Record (*)(Rng&, Difficulty, int);
using MetaOf = int (*)(Difficulty);

struct MiniGame {
  std::string_view name;
  Flow flow;
  Generator generate;
  MetaOf meta;  // none: one per question
  int default_count;
};

// Question counts are per play: for item and point games each question holds `meta` of them.
const std::array<MiniGame, 16> kMiniGames = {{
    {"Spider", Flow::MultiQuestions, gen::spider, nullptr, 6},
    {"Trash", Flow::MultiItems, gen::trash, gen::trash_pieces, 2},
    {"Hamburger", Flow::MultiItems, gen::hamburger, gen::hamburger_layers, 2},
    {"FindWinner", Flow::MultiQuestions, gen::find_winner, nullptr, 4},
    {"Pairs", Flow::TargetPoint, gen::pairs, gen::pairs_per_grid, 2},
    {"SortNumbers", Flow::MultiQuestions, gen::sort_numbers, nullptr, 6},
    {"DropsAndBuckets", Flow::MultiItems, gen::drops_and_buckets, gen::drops_per_question, 2},
    {"Switch", Flow::TargetPoint, gen::switch_lanes, gen::switch_stars, 2},
    {"SequentialCalculations", Flow::MultiQuestions, gen::sequential_calculations, nullptr, 6},
    {"Comparison", Flow::MultiQuestions, gen::comparison, nullptr, 10},
    {"ChangeMoney", Flow::MultiQuestions, gen::change_money, nullptr, 6},
    {"Colors", Flow::MultiQuestions, gen::colors, nullptr, 10},
    {"ChooseMore", Flow::MultiQuestions, gen::choose_more, nullptr, 10},
    {"SingleCard", Flow::MultiQuestions, gen::single_card, nullptr, 8},
    {"Merge", Flow::MultiQuestions, gen::merge, nullptr, 6},
    {"Arrow", Flow::MultiQuestions, gen::arrow, nullptr, 15},
}};

// Scans for an exact, case-sensitive match; the returned reference points into the constant table,
// so callers may keep it.
const MiniGame& find(std::string_view name) {
  for (const auto& game : kMiniGames)
    if (game.name == name) return game;
  throw std::invalid_argument("unknown mini-game: " + std::string(name));
}

// The count is checked first, so subtracting it from the maximum cannot overflow, whereas first_id
// + count could. With a count of 10 the highest first_id let through is 2147483637.
void check_count(int count, int first_id) {
  if (count < 0 || count > kMaxQuestionCount)
    throw std::invalid_argument("question count out of range: " + std::to_string(count));
  // Ids are 32-bit on the client; the last one must still fit.
  if (first_id > std::numeric_limits<int>::max() - count)
    throw std::invalid_argument("question ids out of range");
}

// Each question has its own stream, so question i never depends on how many came before it.
std::uint64_t question_seed(std::uint64_t seed, std::string_view name, Difficulty d, int index) {
  // Name, difficulty and index go in one after another, so Easy question 1 and Normal question 0
  // do not fall together as they would in a sum.
  std::uint64_t s = mix_seed(seed, hash_text(name));
  s = mix_seed(s, static_cast<std::uint64_t>(d));
  return mix_seed(s, static_cast<std::uint64_t>(index));
}

// Uses a stream of its own per label, so changing the marks never alters the records. With the
// same count, more marks only add to those already set; a different count can move them.
std::vector<bool> marked(std::uint64_t seed, std::string_view what, int count, int marks) {
  if (marks < 0 || marks > count) throw std::invalid_argument(std::string(what) + " count out of range");
  Rng rng(mix_seed(seed, hash_text(what)));
  std::vector<bool> out(static_cast<std::size_t>(count), false);
  for (int i : rng.sample(count, marks)) out[static_cast<std::size_t>(i)] = true;
  return out;
}

}  // namespace

std::string_view difficulty_name(Difficulty d) {
  switch (d) {
    case Difficulty::Easy:
      return "Easy";
    case Difficulty::Normal:
      return "Normal";
    case Difficulty::Hard:
      return "Hard";
  }
  // Reached only by a value outside the enum, such as a cast integer.
  return "Easy";
}

std::optional<Difficulty> parse_difficulty(std::string_view text) {
  for (auto d : {Difficulty::Easy, Difficulty::Normal, Difficulty::Hard}) {
    if (text == difficulty_name(d) || text == std::to_string(static_cast<int>(d))) return d;
  }
  return std::nullopt;
}

const std::vector<std::string>& mini_game_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const auto& game : kMiniGames) out.emplace_back(game.name);
    return out;
  }();
  return names;
}

bool is_known_mini_game(std::string_view name) {
  return std::any_of(kMiniGames.begin(), kMiniGames.end(), [&](const MiniGame& g) { return g.name == name; });
}

Flow flow_of(std::string_view name) {
  return find(name).flow;
}

int meta_of(std::string_view name, Difficulty d) {
  const MiniGame& game = find(name);
  // The meta function reads the same level table as the generator, so the number matches the
  // record: Hamburger on Hard gives 6, while Spider has no function and gives 1.
  return game.meta ? game.meta(d) : 1;
}

int default_question_count(std::string_view name) {
  return find(name).default_count;
}

std::vector<nlohmann::json> generate(std::string_view miniGame, Difficulty d, std::uint64_t seed, int count,
                                     int first_id) {
  const MiniGame& game = find(miniGame);
  // Must come before the reserve, where a negative count would turn into a huge size.
  check_count(count, first_id);
  std::vector<nlohmann::json> out;
  out.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    Rng rng(question_seed(seed, game.name, d, i));
    out.push_back(game.generate(rng, d, first_id + i));
  }
  return out;
}

std::vector<nlohmann::json> make_question_models(std::string_view miniGame, Difficulty d, std::uint64_t seed,
                                                 int count, const ModelOptions& options) {
  const std::vector<nlohmann::json> records = generate(miniGame, d, seed, count, options.first_id);
  // Difficulty is left out, so the same seed, game, count and options mark the same positions at
  // every difficulty. The two labels draw separately, so one question can carry both flags.
  const std::uint64_t flags_seed = mix_seed(seed, hash_text(miniGame));
  const std::vector<bool> special = marked(flags_seed, "special", count, options.special_count);
  const std::vector<bool> mover = marked(flags_seed, "mover_item", count, options.mover_item_count);
  const int meta = meta_of(miniGame, d);
  std::vector<nlohmann::json> out;
  out.reserve(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    out.push_back({{"id", options.first_id + static_cast<int>(i)},
                   {"data", records[i].dump()},
                   {"is_special", static_cast<bool>(special[i])},
                   {"mover_item", static_cast<bool>(mover[i])},
                   {"meta", meta}});
  }
  return out;
}

std::vector<nlohmann::json> generate_rps(std::uint64_t seed, int count, int first_id) {
  check_count(count, first_id);
  std::vector<nlohmann::json> out;
  out.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    // The quiz has no table entry, so a fixed label and Easy take the place of name and
    // difficulty; changing either changes the quiz a seed gives.
    Rng rng(question_seed(seed, "RPS", Difficulty::Easy, i));
    out.push_back(gen::rps(rng, first_id + i));
  }
  return out;
}

}  // namespace norvane::questions
