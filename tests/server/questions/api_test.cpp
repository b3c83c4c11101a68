/*
 * Exercises the question generators from the outside: the list of games, difficulty names,
 * argument limits, repeatability by seed, the model wrapper around a record, and
 * rock-paper-scissors. Expected values are written out as tables or compared between two calls,
 * and some records pass through the qtest helpers, which decode or solve them again. The last
 * tests turn on those helpers: they damage valid records and expect a qtest::Fault, so a solver
 * that accepts too much is noticed. The tests share no state, and those that need a qtest::Play
 * create their own.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <set>
#include <string>

#include "checks.h"
#include "client_decode.h"
#include "client_records.h"
#include "server/questions/questions.h"

namespace q = norvane::questions;
using nlohmann::json;
using q::Difficulty;

// Adding or renaming a game must be matched in this table, because the sizes are compared first
// and then each generated name is looked up here. The lookup is an ASSERT since expected.at(name)
// would throw for a name that is not in the table.
TEST(MiniGames, AreTheSixteenTemplateKeysWithTheirFlow) {
  const std::map<std::string, q::Flow> expected = {
      {"Spider", q::Flow::MultiQuestions},
      {"Trash", q::Flow::MultiItems},
      {"Hamburger", q::Flow::MultiItems},
      {"FindWinner", q::Flow::MultiQuestions},
      {"Pairs", q::Flow::TargetPoint},
      {"SortNumbers", q::Flow::MultiQuestions},
      {"DropsAndBuckets", q::Flow::MultiItems},
      {"Switch", q::Flow::TargetPoint},
      {"SequentialCalculations", q::Flow::MultiQuestions},
      {"Comparison", q::Flow::MultiQuestions},
      {"ChangeMoney", q::Flow::MultiQuestions},
      {"Colors", q::Flow::MultiQuestions},
      {"ChooseMore", q::Flow::MultiQuestions},
      {"SingleCard", q::Flow::MultiQuestions},
      {"Merge", q::Flow::MultiQuestions},
      {"Arrow", q::Flow::MultiQuestions},
  };
  const auto& names = q::mini_game_names();
  ASSERT_EQ(names.size(), expected.size());
  for (const auto& name : names) {
    ASSERT_TRUE(expected.count(name)) << name;
    EXPECT_EQ(q::flow_of(name), expected.at(name)) << name;
    EXPECT_TRUE(q::is_known_mini_game(name));
    EXPECT_GT(q::default_question_count(name), 0);
    for (auto d : {Difficulty::Easy, Difficulty::Normal, Difficulty::Hard})
      EXPECT_GE(q::meta_of(name, d), 1) << name;
  }
  // Names are matched with their exact case, so the lower-case form of a real game is unknown.
  EXPECT_FALSE(q::is_known_mini_game("spider"));
}

// Accepts exactly the three capitalised names and the single digits 0 to 2. " Hard" and "01" are
// in the table because a parser that trims blanks or converts to an integer first would let them
// through.
TEST(Difficulty, ParsesTheNameOrTheNumberOnly) {
  const std::pair<const char*, std::optional<Difficulty>> cases[] = {
      {"Easy", Difficulty::Easy}, {"Normal", Difficulty::Normal},
      {"Hard", Difficulty::Hard}, {"0", Difficulty::Easy},
      {"1", Difficulty::Normal},  {"2", Difficulty::Hard},
      {"easy", std::nullopt},     {"3", std::nullopt},
      {"", std::nullopt},         {" Hard", std::nullopt},
      {"-1", std::nullopt},       {"01", std::nullopt},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(q::parse_difficulty(text), expected) << '"' << text << '"';
  EXPECT_EQ(q::difficulty_name(Difficulty::Normal), "Normal");
}

// Bad input must surface as std::invalid_argument rather than as an empty or shortened list. A
// count of zero is not bad input and gives an empty result.
TEST(Generate, RefusesUnknownGamesAndUnsafeCounts) {
  EXPECT_THROW(q::generate("Chess", Difficulty::Easy, 1, 1), std::invalid_argument);
  EXPECT_THROW(q::make_question_models("", Difficulty::Easy, 1, 1), std::invalid_argument);
  EXPECT_THROW(q::meta_of("Chess", Difficulty::Easy), std::invalid_argument);
  EXPECT_THROW(q::generate("Spider", Difficulty::Easy, 1, -1), std::invalid_argument);
  EXPECT_THROW(q::generate("Spider", Difficulty::Easy, 1, q::kMaxQuestionCount + 1), std::invalid_argument);
  EXPECT_THROW(q::generate_rps(1, -1), std::invalid_argument);
  // The last id must still fit the client's 32-bit int.
  EXPECT_THROW(q::generate("Spider", Difficulty::Easy, 1, 2, INT_MAX), std::invalid_argument);
  // The accepted side of the id limit: one question starting at INT_MAX - 1 keeps that id, while
  // two questions starting at INT_MAX would need an id one past the largest int.
  EXPECT_EQ(q::generate("Spider", Difficulty::Easy, 1, 1, INT_MAX - 1).at(0)["id"], INT_MAX - 1);
  EXPECT_TRUE(q::generate("Spider", Difficulty::Easy, 1, 0).empty());
  // Flags are spread over the questions of one call, so four special ones cannot fit into three
  // questions.
  EXPECT_THROW(q::make_question_models("Colors", Difficulty::Easy, 1, 3, {.special_count = 4}),
               std::invalid_argument);
  EXPECT_THROW(q::make_question_models("Colors", Difficulty::Easy, 1, 3, {.mover_item_count = -1}),
               std::invalid_argument);
}

// Both players of a set must get the same questions from the same seed, and a restart
// that asks for fewer must see the same first ones.
TEST(Generate, SameSeedSameQuestionsOtherSeedOthers) {
  for (const auto& game : q::mini_game_names()) {
    for (auto d : {Difficulty::Easy, Difficulty::Hard}) {
      const auto a = q::generate(game, d, 123456789, 20);
      EXPECT_EQ(a, q::generate(game, d, 123456789, 20)) << game;
      // The seeds differ by one only, so a generator that ignores the low bits of the seed or maps
      // neighbours to the same sequence fails here.
      EXPECT_NE(a, q::generate(game, d, 123456790, 20)) << game;
      // The count must not influence the records: the five asked for here have to equal the first
      // five of the twenty above. Drawing something from the seed that depends on the count before
      // the first question would break this.
      const auto prefix = q::generate(game, d, 123456789, 5);
      EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), a.begin())) << game;
      // Questions of one play differ from each other too (an easy arrow has only
      // eight possible records, four directions on two backgrounds).
      EXPECT_GE(std::set<json>(a.begin(), a.end()).size(), 6u) << game;
    }
    // Difficulty has to change the output even when seed and count are equal.
    EXPECT_NE(q::generate(game, Difficulty::Easy, 5, 10), q::generate(game, Difficulty::Hard, 5, 10)) << game;
  }
}

// A model wraps the record that generate() gives for the same game, difficulty, seed and first id,
// so drawing the flags must not disturb the random sequence behind the records.
TEST(QuestionModels, CarryTheRecordAsTextAndDrawTheFlagsFromTheSeed) {
  const q::ModelOptions options{.first_id = 300, .special_count = 3, .mover_item_count = 2};
  for (const std::string game : {"Colors", "Trash", "Pairs"}) {
    const auto models = q::make_question_models(game, Difficulty::Normal, 77, 10, options);
    // The first id is passed here as well, because it is part of the record; with 300 and ten
    // questions the ids run from 300 to 309.
    const auto records = q::generate(game, Difficulty::Normal, 77, 10, 300);
    ASSERT_EQ(models.size(), 10u);
    int special = 0, mover = 0;
    for (std::size_t i = 0; i < models.size(); ++i) {
      const auto model = qtest::decode_question_model(models[i]);
      EXPECT_EQ(model.id, 300 + static_cast<int>(i));
      EXPECT_EQ(model.record, records[i]) << game;
      EXPECT_EQ(model.meta, q::meta_of(game, Difficulty::Normal));
      // Both flags are added up as 0 or 1, so the sums count the marked questions and must hit the
      // requested numbers exactly, not just on average.
      special += model.isSpecial;
      mover += model.moverItem;
    }
    EXPECT_EQ(special, 3) << game;
    EXPECT_EQ(mover, 2) << game;
    EXPECT_EQ(models, q::make_question_models(game, Difficulty::Normal, 77, 10, options)) << game;
  }
  // Where the special questions fall depends on the seed.
  std::set<std::vector<bool>> placements;
  // Two flags among ten questions can fall in 45 ways. Twenty seeds must show at least six of
  // them, which rules out a fixed position without demanding a particular distribution.
  for (std::uint64_t seed = 0; seed < 20; ++seed) {
    std::vector<bool> marks;
    for (const auto& m : q::make_question_models("Colors", Difficulty::Easy, seed, 10, {.special_count = 2}))
      marks.push_back(m["is_special"].get<bool>());
    placements.insert(marks);
  }
  EXPECT_GT(placements.size(), 5u);
}

// With the hands numbered 0 to 2, the right answer is (shown + 1) % 3 on blue and (shown + 2) % 3
// on red. Scissors on blue, for example, gives (2 + 1) % 3 = 0, which is Rock.
TEST(RockPaperScissors, RightAnswerBeatsOnBlueAndLosesOnRed) {
  enum { Rock, Paper, Scissors };
  struct Case {
    bool blue;
    int shown;
    int right;
  };
  const Case cases[] = {{true, Rock, Paper},     {true, Paper, Scissors}, {true, Scissors, Rock},
                        {false, Rock, Scissors}, {false, Paper, Rock},    {false, Scissors, Paper}};
  for (const auto& c : cases) EXPECT_EQ(q::rps_right_answer(c.shown, c.blue), c.right) << c.blue << c.shown;
  EXPECT_THROW(q::rps_right_answer(3, true), std::invalid_argument);
  EXPECT_THROW(q::rps_right_answer(-1, false), std::invalid_argument);
}

// Three hands on two backgrounds make six combinations, and 200 records from a fixed seed must
// contain them all. The seed is fixed, so the result is the same on each run.
TEST(RockPaperScissors, RecordsDecodeAndCoverEveryHandAndBackground) {
  const auto records = q::generate_rps(31, 200, 50);
  ASSERT_EQ(records.size(), 200u);
  std::set<std::pair<int, bool>> seen;
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(qtest::client_decode_rps_error(records[i]), "");
    qtest::Fields f(records[i]);
    EXPECT_EQ(f.Int("id"), 50 + static_cast<int>(i));
    const int hand = f.Short("hand_type");
    const bool blue = f.Bool("color");
    ASSERT_GE(hand, 0);
    ASSERT_LE(hand, 2);
    seen.emplace(hand, blue);
  }
  EXPECT_EQ(seen.size(), 6u);
  EXPECT_EQ(records, q::generate_rps(31, 200, 50));
  EXPECT_NE(records, q::generate_rps(32, 200, 50));
}

// The solvers must reject a record with the usual faults, or the big test proves nothing.
TEST(Solvers, RejectBrokenRecords) {
  // One way to damage a record: spoil edits a valid record in place, and fault only labels the
  // failure message.
  struct Case {
    const char* game;
    const char* fault;
    std::function<void(json&)> spoil;
  };
  // The edits mostly keep the record well formed, so that the solver's reasoning has to catch them
  // and not a simple shape check. A trash picture 32 becomes (3 + 1) % 6 * 10 + 1 = 41, a
  // plausible picture whose category no longer agrees with the list beside it.
  const Case cases[] = {
      {"Spider", "answer off by one",
       [](json& r) {
         // The modulus is the number of threads, one more than the gaps, so the wrong answer stays
         // a valid thread index and only walking the ladder exposes it.
         r["true_answer"] = (r["true_answer"].get<int>() + 1) % (int(r["cobweb_position"].size()) + 1);
       }},
      {"Spider", "a gap list missing", [](json& r) { r["fake_cobweb_position"].erase(0); }},
      {"Trash", "a piece without a bin", [](json& r) { r["categories"].erase(r["categories"].size() - 1); }},
      {"Trash", "category disagrees with the picture",
       [](json& r) { r["trashes"][0] = (r["trashes"][0].get<int>() / 10 + 1) % 6 * 10 + 1; }},
      {"Hamburger", "right plate not offered",
       [](json& r) {
         // Overwrites the right plate of the second row with the bottom bread, so the row keeps
         // its length but no longer offers the layer it needs.
         auto& row = r["burger"][1];
         for (std::size_t i = 0; i < row.size(); ++i)
           if (row[i] == r["true_answers"][1]) row[i] = r["true_answers"][0];
       }},
      {"FindWinner", "wrong winner",
       [](json& r) { r["true_answer"] = (r["true_answer"].get<int>() + 1) % 2; }},
      {"Pairs", "a picture three times",
       [](json& r) { r["matrix"] = r["matrix"].get<std::string>() + " 1"; }},
      {"Pairs", "double space", [](json& r) { r["matrix"] = "1  1"; }},
      {"SortNumbers", "out of order", [](json& r) { std::swap(r["random_cards"][0], r["random_cards"][1]); }},
      {"DropsAndBuckets", "drop sent elsewhere",
       [](json& r) { r["buckets"][0] = (r["buckets"][0].get<int>() + 1) % int(r["all_buckets"].size()); }},
      {"Switch", "star on an obstacle row", [](json& r) { r["stars"][0] = r["line_pos"][0]; }},
      {"Switch", "star after the last row",
       [](json& r) { r["stars"].back() = r["line_pos"].back().get<int>() + 1; }},
      {"SequentialCalculations", "wrong choice marked",
       [](json& r) { r["true_answer"] = (r["true_answer"].get<int>() + 1) % 4; }},
      {"Comparison", "sign flipped", [](json& r) { r["sign"] = r["sign"] == "<" ? ">" : "<"; }},
      {"Comparison", "sign of two characters", [](json& r) { r["sign"] = "<="; }},
      {"ChangeMoney", "amount cannot be paid", [](json& r) { r["cash"] = r["cash"].get<int>() + 100; }},
      {"Colors", "odd label names its patch",
       [](json& r) { r["different_color"] = r["colors"][r["true_answer"].get<int>()]; }},
      {"ChooseMore", "not the most frequent",
       [](json& r) { r["true_answer"] = (r["true_answer"].get<int>() + 1) % 3; }},
      {"SingleCard", "points at a twin",
       [](json& r) { r["true_answer"] = r["true_answer"].get<int>() % int(r["matrix"].size()) + 1; }},
      {"Merge", "wrong grid", [](json& r) { r["true_answer"] = (r["true_answer"].get<int>() + 1) % 3; }},
      {"Arrow", "red swipe along the arrow", [](json& r) { r["color"] = !r["color"].get<bool>(); }},
      {"Arrow", "an extra key", [](json& r) { r["speed"] = 1; }},
      {"Arrow", "angle sent as text", [](json& r) { r["direction"] = "90"; }},
  };
  for (const auto& c : cases) {
    json record = q::generate(c.game, Difficulty::Easy, 11, 1).at(0);
    qtest::Play play;
    play.meta = q::meta_of(c.game, Difficulty::Easy);
    // The untouched record must pass first; otherwise the throw expected below could come from the
    // generator and not from the damage.
    ASSERT_NO_THROW(qtest::check_record(c.game, record, play)) << c.game;
    c.spoil(record);
    // A second Play keeps anything the first check stored, such as the grid shape, out of the
    // check of the damaged record. Only meta is carried over, because several solvers compare it.
    qtest::Play fresh;
    fresh.meta = play.meta;
    EXPECT_THROW(qtest::check_record(c.game, record, fresh), qtest::Fault) << c.game << ": " << c.fault;
  }
}

// The same Play goes to both calls on purpose: the easy record fixes the grid shape and the hard
// one must then be refused. Meta stays unset because this solver does not read it.
TEST(Solvers, ChooseMoreRejectsAPlayWhoseGridChangesShape) {
  qtest::Play play;
  const auto easy = q::generate("ChooseMore", Difficulty::Easy, 1, 1).at(0);
  const auto hard = q::generate("ChooseMore", Difficulty::Hard, 1, 1).at(0);
  qtest::check_record("ChooseMore", easy, play);
  EXPECT_THROW(qtest::check_record("ChooseMore", hard, play), qtest::Fault);
}

TEST(Solvers, ArithmeticAndSpiderWalkOnKnownCases) {
  const std::pair<const char*, long> phrases[] = {{"7", 7},          {"3 + 4", 7},      {"12 - 5", 7},
                                                  {"6 × 3 - 4", 14}, {"2 + 3 × 4", 14}, {"9 - 2 + 5", 12},
                                                  {"8 ÷ 2 × 3", 12}};
  for (const auto& [text, value] : phrases) EXPECT_EQ(qtest::evaluate(text), value) << text;
  // The two phrases fail for different reasons: "3 +" has an even number of tokens, while "3 ^ 2"
  // has the right shape but an unknown operator.
  EXPECT_THROW(qtest::evaluate("3 +"), qtest::Fault);
  EXPECT_THROW(qtest::evaluate("3 ^ 2"), qtest::Fault);

  // Threads 0..2; a strand right of thread 0 at level 0, left and right of thread 1 at level 2.
  const std::vector<std::vector<int>> strands = {{0, 2}, {2}};
  EXPECT_EQ(qtest::spider_end({{}}, 0, 3), 0);     // nothing to cross
  EXPECT_EQ(qtest::spider_end(strands, 0, 3), 2);  // 0 -> 1 at level 0, then right wins at level 2
  EXPECT_EQ(qtest::spider_end(strands, 2, 3), 1);  // only the strand at level 2 on its left
  EXPECT_EQ(qtest::spider_end(strands, 0, 1), 1);  // levels below the ladder are not walked
}
