/*
 * Exercises the spider puzzle in two ways. The SpiderPath tests call static functions on plain
 * numbers and compare routes, angles and curve points. The SpiderPlay tests create the prefab
 * through Load, tap its buttons and advance a simulated clock, then read the outcome from the
 * controller's fields, runner's records and PlaySettings. Load has to come first, since the
 * threads and buttons the tests look up exist only after it.
 */
#include <cmath>

#include "MiniGameTestSupport.h"
#include "client/minigames/spider/SpiderController.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace minigame_test {
namespace {

using namespace Zekora::Controllers;
using P = SpiderController::PathPoint;

TEST(SpiderPath, WalksDownCrossingEveryWholeStrand) {
  struct Case {
    const char* name;
    int threads;
    // cobweb[i] lists the levels of the strands joining thread i to thread i + 1, so it has one
    // entry fewer than there are threads.
    std::vector<std::vector<int>> cobweb;
    int start, levels;
    std::vector<P> path;
  };
  // Path points are {thread, level}, with the level one above the strand's own number and the last
  // one at levels + 1. In the zigzag, level 0 of the first gap gives {0, 1} to {1, 1}, the second
  // gap leads to thread 2 at 2 and back at 3, and the walk ends at {1, 4}. Straight stretches add
  // no points.
  const Case cases[] = {
      {"two threads, no strands", 2, {{}}, 0, 3, {{0, 4}}},
      {"strands on both sides at one level: right wins", 3, {{1}, {1}}, 1, 3, {{1, 2}, {2, 2}, {2, 4}}},
      {"a strand to the left", 3, {{2}, {}}, 1, 4, {{1, 3}, {0, 3}, {0, 5}}},
      {"zigzag over three levels",
       3,
       {{0}, {1, 2}},
       0,
       3,
       {{0, 1}, {1, 1}, {1, 2}, {2, 2}, {2, 3}, {1, 3}, {1, 4}}},
      {"the last thread cannot go right", 2, {{0}}, 1, 1, {{1, 1}, {0, 1}, {0, 2}}},
      {"strands elsewhere are not met", 4, {{}, {}, {0, 1}}, 0, 2, {{0, 3}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SpiderController::FindTruePath(c.threads, c.cobweb, c.start, c.levels), c.path) << c.name;
}

TEST(SpiderPath, ThreadsFanOutFromMinusMaxAngle) {
  std::vector<float> five, two;
  for (int e = 0; e < 5; ++e) five.push_back(SpiderController::ThreadRotation(e, 5, 15));
  for (int e = 0; e < 2; ++e) two.push_back(SpiderController::ThreadRotation(e, 2, 15));
  // The step between threads is cut to a whole number: 30 / 4 = 7.5 becomes 7, so five threads end
  // at 13 and not at 15, while two threads use the full 30.
  EXPECT_EQ(five, (std::vector<float>{-15, -8, -1, 6, 13}));
  EXPECT_EQ(two, (std::vector<float>{-15, 15}));
  EXPECT_FLOAT_EQ(SpiderController::ThreadX(2, 5, -400, 400), 0);
  EXPECT_FLOAT_EQ(SpiderController::ThreadX(4, 5, -400, 400), 400);
}

TEST(SpiderPath, BrokenStrandMissesOneFifthRaisedLikeTheBow) {
  engine::Vec2 p1{0, 100}, p2{100, 100};
  struct Case {
    int a;
    float x0, x1, lift;
  };
  // The strand is 100 wide and `a` picks which fifth is the gap: a = 2 gives x from 40 to 60. Both
  // ends of the gap get the same lift, which depends on `a`.
  for (const Case& c : {Case{0, 0, 20, 100.f / 24.5f}, Case{2, 40, 60, 100.f / 10.5f},
                        Case{3, 60, 80, 100.f / 10.5f}, Case{4, 80, 100, 100.f / 17.5f}}) {
    auto g = SpiderController::FakePoints(p1, p2, c.a);
    EXPECT_FLOAT_EQ(g[0].x, c.x0) << c.a;
    EXPECT_FLOAT_EQ(g[1].x, c.x1) << c.a;
    EXPECT_NEAR(g[0].y, 100 + c.lift, 1e-4) << c.a;
    EXPECT_NEAR(g[1].y, 100 + c.lift, 1e-4) << c.a;
  }
  auto mid = SpiderController::StrandMiddle(p1, p2);
  EXPECT_FLOAT_EQ(mid.x, 50);
  EXPECT_FLOAT_EQ(mid.y, 110);  // bows up by a tenth of its width
}

class SpiderPlay : public MiniGameTest {
 protected:
  SpiderController* Load(const std::vector<std::string>& datas) {
    engine::Node* n = world->Instantiate("MiniGames/MainPrefabs/Spider", canvas);
    EXPECT_NE(n, nullptr);
    auto* s = Attach(n->GetComponent<SpiderController>());
    std::vector<QuestionModel> qs;
    for (size_t i = 0; i < datas.size(); ++i)
      qs.push_back({static_cast<int>(i) + 1, datas[i], false, false, 0});
    s->GoToGame(0, qs, {}, 0, 0, 0);
    world->Step(0);
    return s;
  }
  static size_t Curves(SpiderController* s) {
    size_t n = 0;
    for (auto* i : s->allInstances) n += i->name() == "curve";
    return n;
  }
};

// Whole strands lead from thread 0 to 1 at level 0 and from 1 to 2 at level 1, so the walk ends on
// thread 2, the true answer. The broken strand lies between 0 and 1 at level 2.
const char* kThreeThreads =
    R"({"id":1,"max_positions":3,"cobweb_position":[[0],[1]],"fake_cobweb_position":[[2],[]],"spider_position":0,"true_answer":2})";

TEST_F(SpiderPlay, DrawsNumberedThreadsStrandsAndBrokenStubs) {
  auto* s = Load({kThreeThreads});
  ASSERT_EQ(s->allVertLines.size(), 3u);
  float lastX = -1e9f;
  for (int e = 0; e < 3; ++e) {
    engine::Node* button = s->ThreadButton(e);
    EXPECT_EQ(button->GetComponentInChildren<engine::Text>()->text(), std::to_string(e + 1));
    EXPECT_GT(s->allVertLines[static_cast<size_t>(e)]->WorldPosition().x, lastX)
        << "labels read left to right";
    lastX = s->allVertLines[static_cast<size_t>(e)]->WorldPosition().x;
    EXPECT_EQ(s->allVertLines[static_cast<size_t>(e)]->Child(0)->childCount(), 5u) << "L + 2 markers";
    EXPECT_FLOAT_EQ(button->rect.rotation + s->allVertLines[static_cast<size_t>(e)]->rect.rotation, 0)
        << "labels stay upright";
  }
  EXPECT_EQ(Curves(s), 2u + 2u) << "two whole strands and the two stubs of the broken one";
  EXPECT_EQ(s->allInstances.size(), 3u + 3u + 4u);
  EXPECT_NEAR(s->spider->WorldPosition().x, s->allVertLines[0]->WorldPosition().x, 0.01);
}

TEST_F(SpiderPlay, RightTapWalksTheTruePathThenTheNextQuestionFollows) {
  auto* s = Load({kThreeThreads, kThreeThreads});
  // Taken before the tap, because the next question replaces these threads; level 4 is the bottom
  // when there are three levels.
  engine::Vec2 end = s->MarkerPosition(2, 4);
  // The id is kept because the node itself is destroyed later, and a stored pointer could not be
  // checked then.
  uint64_t firstThread = s->allVertLines[0]->id();
  ASSERT_TRUE(s->ThreadButton(2)->GetComponent<engine::Button>()->Click());
  EXPECT_EQ(runner.iconVerdicts, std::vector<bool>{true});
  s->VerifyAnswer(1);  // a second tap while the spider walks is dropped
  EXPECT_EQ(runner.iconVerdicts.size(), 1u);
  Advance(1.55);
  EXPECT_NEAR(s->spider->WorldPosition().x, end.x, 1.0);
  EXPECT_NEAR(s->spider->WorldPosition().y, end.y, 1.0);
  EXPECT_NE(world->FindById(firstThread), nullptr) << "still shown during the pause";
  Advance(0.3);
  EXPECT_EQ(world->FindById(firstThread), nullptr);
  EXPECT_EQ(s->allVertLines.size(), 3u);
  Advance(0.25);
  EXPECT_TRUE(s->isEnabled);
}

TEST_F(SpiderPlay, WrongTapMarksBothButtonsAndAddsAPenalty) {
  auto* s = Load({kThreeThreads});
  ASSERT_TRUE(s->ThreadButton(0)->GetComponent<engine::Button>()->Click());
  EXPECT_EQ(runner.iconVerdicts, std::vector<bool>{false});
  EXPECT_EQ(runner.Count("AddDelay"), 1u);
  // Thread 0 was tapped and 2 is right, so a single marking call gets one button of each kind.
  ASSERT_EQ(runner.markPauses.size(), 1u);
  EXPECT_EQ(runner.markPauses[0], std::optional<float>(1.5f));
  EXPECT_EQ(runner.markTrueCounts[0], 1u);
  EXPECT_EQ(runner.markFalseCounts[0], 1u);
  Advance(2.0);
  EXPECT_EQ(runner.finishCategory, "multi_questions");
  EXPECT_EQ(PlaySettings::mistakeAnswerNumber, 1);
}

}  // namespace
}  // namespace minigame_test
