// For every mini-game and difficulty: a thousand seeded questions, each decoded the way the
// client decodes it and checked by an independent solver.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>

#include "checks.h"
#include "client_decode.h"
#include "client_records.h"
#include "server/questions/questions.h"

namespace q = norvane::questions;
using q::Difficulty;

namespace {

constexpr int kQuestions = 1000;

class EveryMiniGame : public testing::TestWithParam<std::tuple<std::string, Difficulty>> {};

std::string test_name(const testing::TestParamInfo<EveryMiniGame::ParamType>& info) {
  return std::get<0>(info.param) + "_" + std::string(q::difficulty_name(std::get<1>(info.param)));
}

}  // namespace

TEST_P(EveryMiniGame, ThousandQuestionsDecodeAndAgreeWithTheirSolver) {
  const auto& [game, difficulty] = GetParam();
  const std::uint64_t seed =
      q::mix_seed(20261222, q::hash_text(game)) + static_cast<std::uint64_t>(difficulty);
  const int first_id = 7001;
  const auto models = q::make_question_models(game, difficulty, seed, kQuestions, {.first_id = first_id});
  ASSERT_EQ(models.size(), static_cast<std::size_t>(kQuestions));

  qtest::Play play;
  play.meta = q::meta_of(game, difficulty);
  std::vector<std::string> faults;
  std::set<std::string> distinct_records;
  std::map<std::string, int> answers;  // how often each right answer occurs
  for (int i = 0; i < kQuestions; ++i) {
    try {
      const auto client = qtest::client_decode_error(game, models[static_cast<std::size_t>(i)]);
      qtest::expect(client.empty(), "the client cannot decode it: " + client);
      const qtest::QuestionModel model = qtest::decode_question_model(models[static_cast<std::size_t>(i)]);
      qtest::expect(model.id == first_id + i, "question ids not consecutive");
      qtest::expect(model.meta == play.meta, "meta changes within a play");
      qtest::expect(!model.isSpecial && !model.moverItem, "flags set without being asked for");
      if (model.record.contains("id")) qtest::expect(model.record["id"] == model.id, "record id differs");
      qtest::check_record(game, model.record, play);
      distinct_records.insert(model.data);
      for (const char* key : {"true_answer", "sign"})
        if (model.record.contains(key)) ++answers[model.record[key].dump()];
    } catch (const qtest::Fault& fault) {
      if (faults.size() < 5) faults.push_back("question " + std::to_string(i) + ": " + fault.what());
    }
  }
  EXPECT_TRUE(faults.empty()) << testing::PrintToString(faults);
  // A generator stuck on a few questions, or one that always puts the answer in one place,
  // would pass every solver and still be a poor game.
  EXPECT_GE(distinct_records.size(), 8u);
  for (const auto& [answer, times] : answers) EXPECT_LE(times, kQuestions * 3 / 4) << "answer " << answer;
}

INSTANTIATE_TEST_SUITE_P(Questions, EveryMiniGame,
                         testing::Combine(testing::ValuesIn(q::mini_game_names()),
                                          testing::Values(Difficulty::Easy, Difficulty::Normal,
                                                          Difficulty::Hard)),
                         test_name);

namespace {

std::vector<double> mean_figures(const std::string& game, Difficulty d) {
  constexpr int kSample = 300;
  qtest::Play play;
  play.meta = q::meta_of(game, d);
  std::vector<double> sum;
  for (const auto& record : q::generate(game, d, 4242, kSample)) {
    const auto figures = qtest::check_record(game, record, play);
    sum.resize(figures.size(), 0.0);
    for (std::size_t i = 0; i < figures.size(); ++i) sum[i] += figures[i] / kSample;
  }
  return sum;
}

}  // namespace

// Each figure (items, threads, operations, speed, closeness of the choices, ...) grows
// from Easy to Hard and never shrinks on the way.
TEST(Difficulty, HarderQuestionsAreBiggerOrFaster) {
  for (const auto& game : q::mini_game_names()) {
    const auto easy = mean_figures(game, Difficulty::Easy);
    const auto normal = mean_figures(game, Difficulty::Normal);
    const auto hard = mean_figures(game, Difficulty::Hard);
    for (std::size_t i = 0; i < easy.size(); ++i) {
      EXPECT_LE(easy[i], normal[i]) << game << " figure " << i;
      EXPECT_LE(normal[i], hard[i]) << game << " figure " << i;
      EXPECT_LT(easy[i], hard[i]) << game << " figure " << i;
    }
  }
}
