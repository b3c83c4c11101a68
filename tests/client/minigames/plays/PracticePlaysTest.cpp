// One practice play of each calculation and visual choice game against a real server:
// questions fetched, answered through the testing driver (some right, some wrong), the
// result recorded on the server and its records shown.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numeric>

#include "ServerProcess.h"
#include "client/core/store/DataManager.h"
#include "client/matches/GameController.h"
#include "client/minigames/MiniGameHintController.h"
#include "client/minigames/calculation/CalculationControllers.h"
#include "client/minigames/visual/VisualControllers.h"
#include "engine/core/node.h"
#include "engine/testing/driver.h"
#include "engine/ui/text.h"
#include "tests/client/support/PlayFixture.h"

namespace play_test {
namespace {

using namespace Zekora::Controllers;
using Project::Common::Controllers::DataManager;

// Answers the question on screen, rightly or not; false when it could not.
using Answerer = std::function<bool(engine::TestDriver&, MultiQuestions*, bool right)>;

// One row of the play table. The name opens the game, prefixes the screenshots, is looked up in
// the played list and names the generated test, so it must be unique and hold only letters, digits
// and underscores, as gtest requires.
struct Game {
  const char* name;
  const char* difficulty;
  Answerer answer;
};

// A missing hint controller, a missing text node and an empty hint all give an empty string, so a
// single comparison with "" catches the three cases.
std::string HintOf(MultiQuestions* g) {
  auto* h = g->hintController;
  return h != nullptr && h->txtHint != nullptr ? h->txtHint->text() : std::string();
}

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of Game;
// without it a failing parameter would be printed as raw bytes.
void PrintTo(const Game& g, std::ostream* os) {
  *os << g.name << " (" << g.difficulty << ")";
}

// Null when the play is of another type. The answerers turn that into false, so a row paired with
// the wrong answerer fails with its game and question named.
template <class T>
T* As(MultiQuestions* g) {
  return dynamic_cast<T*>(g);
}

// Time moves on a little even after a failed tap, so the game has handled the press before the
// caller looks at it or taps again.
bool TapNode(engine::TestDriver& d, engine::Node* n) {
  if (n == nullptr) return false;
  bool ok = d.Tap(n->Path());
  d.Advance(0.05);
  return ok;
}

bool AnswerChain(engine::TestDriver& d, MultiQuestions* g, bool right) {
  auto* c = As<SequentialCalculationsController>(g);
  if (c == nullptr || !c->question) return false;
  // A copy, because the taps below let game time pass and the loop bound and the right answer must
  // not depend on what the game does to its question meanwhile.
  const auto q = *c->question;
  EXPECT_EQ(HintOf(g), "در ذهنت حساب کن و «بعدی» را بزن.");
  // One press for each operand; only after the last one is the choices panel expected to be
  // active.
  for (size_t i = 0; i < q.operands.size(); ++i) {
    if (!TapNode(d, c->objNextButtonInstance)) return false;
    d.Advance(0.3);
  }
  if (!c->objChoicesPanelInstance->activeSelf()) return false;
  EXPECT_EQ(HintOf(g), "حاصل آخر کدام است؟ بزنش.") << "the second step's hint goes with the choices";
  const int n = static_cast<int>(q.answers.size());
  // The wrong choice is the next one, wrapping round: with 4 answers and the right one at 3, it is
  // 0. It takes at least two answers for this to be wrong.
  return TapNode(d, c->ChoiceButton(right ? q.trueAnswer : (q.trueAnswer + 1) % n));
}

bool AnswerComparison(engine::TestDriver& d, MultiQuestions* g, bool right) {
  auto* c = As<ComparisonController>(g);
  if (c == nullptr || !c->question) return false;
  // The sign is mapped to its button by the controller itself, so the order of the buttons is not
  // repeated here. A right button at 2 makes 0 the wrong one.
  const int holder = ComparisonController::ButtonOf(c->question->sign);
  return TapNode(d, c->objMatrixPanelInstance->Child(static_cast<size_t>(right ? holder : (holder + 1) % 3)));
}

// Right: notes that add up to the bill. Wrong: notes whose sum passes the bill only with
// the last one, so no earlier tap settles it.
bool AnswerChange(engine::TestDriver& d, MultiQuestions* g, bool right) {
  auto* c = As<ChangeMoneyController>(g);
  if (c == nullptr || !c->question) return false;
  const auto& coins = c->question->Coins;
  const int cash = c->question->Cash;
  const unsigned n = static_cast<unsigned>(coins.size());
  // Each mask is one choice of notes, bit i standing for Coins[i]: mask 5 picks notes 0 and 2.
  // Starting at 1 leaves out the empty choice, and the first one that fits is used.
  for (unsigned mask = 1; mask < (1u << n); ++mask) {
    std::vector<unsigned> picked;
    int total = 0;
    unsigned biggest = 0;
    for (unsigned i = 0; i < n; ++i)
      if (mask & (1u << i)) {
        picked.push_back(i);
        total += coins[i];
        // The index starts at 0, which may not be among the picked notes, so the first picked note
        // replaces it whatever its value. Among equal notes the earlier one stays.
        if (picked.size() == 1 || coins[i] > coins[biggest]) biggest = i;
      }
    // For a bill of 70 and notes 50, 20 and 10, all three make 80, and 80 - 50 = 30 is below 70,
    // so they serve as a wrong answer. The right answer would be 50 and 20.
    const bool fits = right ? total == cash : total > cash && total - coins[biggest] < cash;
    if (!fits) continue;
    // The biggest note goes to the end: tapped as 20, 10, 50 the sums are 20, 30, 80, and only the
    // last passes 70. With 50 and 20 first, the sum would hit 70 and settle the question as right.
    std::erase(picked, biggest);
    picked.push_back(biggest);
    for (unsigned i : picked)
      if (!TapNode(d, c->Pieces()[i])) return false;
    return true;
  }
  // No choice of notes fits, for instance when all of them together do not pass the bill; the test
  // then fails at this question.
  return false;
}

bool AnswerColors(engine::TestDriver& d, MultiQuestions* g, bool right) {
  auto* c = As<ColorsController>(g);
  if (c == nullptr || !c->question) return false;
  const int n = static_cast<int>(c->deletableObjects.size());
  const int i = right ? c->question->trueAnswer : (c->question->trueAnswer + 1) % n;
  return TapNode(d, c->deletableObjects[static_cast<size_t>(i)]);
}

bool AnswerChooseMore(engine::TestDriver& d, MultiQuestions* g, bool right) {
  auto* c = As<ChooseMoreController>(g);
  if (c == nullptr || !c->question) return false;
  // Comparing the match with the flag serves both cases: for cells 2, 2, 3 and the answer 3, right
  // taps cell 2 and wrong taps cell 0.
  for (size_t i = 0; i < c->question->matrix.size(); ++i)
    if ((c->question->matrix[i] == c->question->trueAnswer) == right)
      return TapNode(d, c->Cell(static_cast<int>(i)));
  return false;
}

bool AnswerSingleCard(engine::TestDriver& d, MultiQuestions* g, bool right) {
  auto* c = As<SingleCardController>(g);
  if (c == nullptr || !c->question) return false;
  const int n = static_cast<int>(c->deletableObjects.size());
  // Here the answer counts from 1 while the cards count from 0. With 4 cards, answer 2 gives card
  // 1 when right and card 2 when wrong; answer 4 gives 3 and 0.
  const int i = right ? c->question->trueAnswer - 1 : c->question->trueAnswer % n;
  return TapNode(d, c->deletableObjects[static_cast<size_t>(i)]);
}

bool AnswerMerge(engine::TestDriver& d, MultiQuestions* g, bool right) {
  auto* c = As<MergeController>(g);
  if (c == nullptr || !c->question) return false;
  const int n = static_cast<int>(c->answerTables.size());
  // The tables count from 0, so no shift is needed; the wrong one is the next, wrapping to the
  // first.
  const int i = right ? c->question->trueAnswer : (c->question->trueAnswer + 1) % n;
  return TapNode(d, c->answerTables[static_cast<size_t>(i)]);
}

// Swipes along the right direction, or straight against it.
bool AnswerArrow(engine::TestDriver& d, MultiQuestions* g, bool right) {
  auto* c = As<ArrowController>(g);
  if (c == nullptr || !c->question) return false;
  d.Advance(0.3);  // the board has slid into place
  // The answer is an angle in degrees. For 90 the right drag is 380 along positive y, and the
  // added 180 turns it into 380 along negative y.
  const float degrees = static_cast<float>(c->question->trueAnswer + (right ? 0 : 180));
  const float rad = degrees * engine::kPi / 180.f;
  bool ok = d.Drag(c->objArrowImageInstance->Path(), {std::cos(rad) * 380.f, std::sin(rad) * 380.f}, 0.15);
  d.Advance(0.05);
  return ok;
}

const Game kGames[] = {
    {"SequentialCalculations", "Normal", AnswerChain},
    {"Comparison", "Hard", AnswerComparison},
    {"ChangeMoney", "Hard", AnswerChange},
    {"Colors", "Normal", AnswerColors},
    {"ChooseMore", "Normal", AnswerChooseMore},
    {"SingleCard", "Hard", AnswerSingleCard},
    {"Merge", "Hard", AnswerMerge},
    {"Arrow", "Hard", AnswerArrow},
};

class PracticePlay : public PlayFixture<::testing::TestWithParam<Game>> {
 protected:
  void SetUp() override {
    // A fatal failure here skips the test body, yet TearDown still runs.
    ASSERT_TRUE(server.ready()) << "norvane-server did not start";
    OpenClient("practice", server.url());
  }
  void TearDown() override { CloseClient(); }

  // gtest builds a new fixture for each row, so each game has its own server object. TearDown
  // closes the client before this member is destroyed.
  ServerProcess server;
};

TEST_P(PracticePlay, AnsweredSomeRightSomeWrongAndRecorded) {
  const Game& game = GetParam();
  const std::string name = game.name;
  GameController* screen = OpenPractice(name, game.difficulty);
  ASSERT_NE(screen, nullptr);
  d.Advance(1.2);
  Shot(name + "_training");
  ASSERT_TRUE(d.Tap("Canvas/objMinigameTraining/btnStart")) << d.lastError();
  ASSERT_TRUE(screen->started);
  auto* play = dynamic_cast<MultiQuestions*>(screen->miniGame);
  ASSERT_NE(play, nullptr) << name << " is not a one-answer-per-question game";
  EXPECT_NE(HintOf(play), "") << name << " has no hint";

  const int total = static_cast<int>(screen->questions.size());
  // Three questions are the least that give a right, a wrong and another right answer.
  ASSERT_GT(total, 2);
  int right = 0, wrong = 0;
  for (int q = 0; q < total; ++q) {
    // Both conditions are needed: being enabled alone could still refer to the question just
    // answered.
    ASSERT_TRUE(RunUntil([play, q] { return play->isEnabled && play->currentQuestionNumber == q; }, 10))
        << name << " question " << q;
    d.Advance(0.6);  // pieces and slides settle
    // Questions 1, 4, 7 and so on are answered wrongly. Of 7 questions that makes 5 right and 2
    // wrong.
    const bool answerRight = q % 3 != 1;
    if (q == 1) Shot(name + "_play");
    ASSERT_TRUE(game.answer(d, play, answerRight)) << name << " question " << q << ": " << d.lastError();
    if (q == 1) {
      d.Advance(0.3);
      Shot(name + "_wrong");
    }
    (answerRight ? right : wrong) += 1;
    // Checked after each answer, so a miscount is reported at the question where it arises and not
    // only in the final result.
    EXPECT_EQ(Zekora::Controllers::PlaySettings::correctAnswerNumber, right) << name << " question " << q;
    EXPECT_EQ(Zekora::Controllers::PlaySettings::mistakeAnswerNumber, wrong) << name << " question " << q;
  }
  ASSERT_TRUE(Recorded(screen)) << name << ": the result was not recorded";
  d.Advance(2.5);
  Shot(name + "_result");
  EXPECT_EQ(screen->ResultText("correct_number"), std::to_string(right));
  EXPECT_EQ(screen->ResultText("incorrect_number"), std::to_string(wrong));
  // Whole-number division drops the fraction: 5 right of 7 is 500 / 7, shown as 71%.
  EXPECT_EQ(screen->ResultText("accuracy"), std::to_string(right * 100 / total) + "%");
  // The server's records of this mini-game come back with the player's own, new row.
  engine::Node* rows = screen->scoresList->FindDescendant("rows");
  ASSERT_NE(rows, nullptr);
  size_t shown = 0;
  // Destroyed rows can still be among the children, so only the live ones are counted.
  for (size_t i = 0; i < rows->childCount(); ++i) shown += !rows->Child(i)->destroyed();
  EXPECT_EQ(shown, 1u);
  EXPECT_EQ(rows->Child(0)->tag(), "new_score_item");
  auto& played = DataManager::gameData->localData.playedMiniGames;
  EXPECT_EQ(std::count(played.begin(), played.end(), name), 1);
}

INSTANTIATE_TEST_SUITE_P(CalculationAndVisual, PracticePlay, ::testing::ValuesIn(kGames),
                         [](const ::testing::TestParamInfo<Game>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace play_test
