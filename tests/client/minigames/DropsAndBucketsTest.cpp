/*
 * Plays the falling-drops game frame by frame and checks where drops start, when they appear, how
 * a landing is judged and how questions change. Some tests call VerifyAnswer directly to test the
 * verdict without physics; others let drops fall, tap buckets or slide a finger through the input
 * queue. Game and recorder share one world, whose time moves only when a test steps it, so drop
 * times can be checked to within a frame or two. Random choices come from a seed that Load sets
 * before the game starts.
 */
#include <cmath>

#include "MiniGameTestSupport.h"
#include "client/minigames/moving/DropsAndBucketsController.h"
#include "engine/input/input.h"
#include "engine/physics/body2d.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"

namespace minigame_test {
namespace {

using namespace Zekora::Controllers;
using Game = DropsAndBucketsController;

TEST(DropsStart, DropsStartInsideTheAreaLessTheMargin) {
  struct Case {
    float width, r, x;
  };
  // The drop centre keeps 60 from either edge, so x = (r - 0.5) * (width - 120): for 900 and 0.25
  // that is -0.25 * 780 = -195. At a width of 120 no room is left and x is 0.
  for (const Case& c : {Case{720, 0, -300}, Case{720, 0.5f, 0}, Case{720, 0.999999f, 300},
                        Case{900, 0.25f, -195}, Case{120, 0.7f, 0}})
    EXPECT_NEAR(Game::DropStartX(c.width, c.r), c.x, 1e-3) << c.width << " " << c.r;
}

// Three buckets 7, 11, 4; the first drop belongs in bucket 2, the second in bucket 0.
const char* kQuestion =
    R"({"drops":["1 + 3","9 - 2","2 × 2"],"buckets":[2,0,2],"all_buckets":[7,11,4],"gravity":0.5,"time":2})";

class DropsPlay : public MiniGameTest {
 protected:
  // `meta` equals the number of drops in `data` in each call here.
  Game* Load(int questions, const std::string& data, int meta, unsigned seed = 1) {
    engine::Node* n = world->Instantiate("MiniGames/MainPrefabs/DropsAndBuckets", canvas);
    EXPECT_NE(n, nullptr);
    auto* g = Attach(n->GetComponent<Game>());
    // The first drop is already there when GoToGame and the zero step are done, so a later seed
    // would miss it.
    g->random.seed(seed);
    g->GoToGame(0, Questions(questions, meta, data), {}, 0, 0, 0);
    world->Step(0);
    return g;
  }
  // Frames until `done` holds, at most `seconds`.
  bool RunUntil(const std::function<bool()>& done, double seconds) {
    // The condition is tested before each frame and once more after the last, so a change made by
    // the final frame still counts.
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
      if (done()) return true;
      world->Step(1.f / 60.f);
    }
    return done();
  }
  size_t DropCount(Game* g) const { return g->obgDrops->childCount(); }
  // World y grows upwards while pointer y grows downwards from the top of a 1920 high screen:
  // world y 1800 becomes 120.
  static engine::Vec2 Screen(engine::Vec2 w) { return {w.x, 1920 - w.y}; }
};

TEST_F(DropsPlay, BucketsAreNumberedLeftToRightAndTheFirstDropFalls) {
  auto* g = Load(1, kQuestion, 3);
  ASSERT_EQ(g->obgBuckets->childCount(), 3u);
  std::vector<std::string> labels;
  float lastX = -1e9f;
  for (int a = 0; a < 3; ++a) {
    engine::Node* b = g->Bucket(a);
    ASSERT_NE(b, nullptr);
    labels.push_back(b->GetComponentInChildren<engine::Text>()->text());
    world->Step(0);
    EXPECT_GT(b->WorldPosition().x, lastX);
    lastX = b->WorldPosition().x;
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"7", "11", "4"}));
  ASSERT_EQ(DropCount(g), 1u);
  engine::Node* drop = g->Drop(0);
  EXPECT_EQ(drop->GetComponentInChildren<engine::Text>()->text(), "1 + 3");
  EXPECT_FLOAT_EQ(drop->GetComponent<engine::Body2D>()->gravityScale(), 0.5f);
  float y = drop->WorldPosition().y;
  Advance(0.5);
  EXPECT_LT(drop->WorldPosition().y, y - 20) << "it falls";
  // Three buckets and the one drop made so far.
  EXPECT_EQ(g->deletableObjects.size(), 4u) << "buckets and drops go when the question does";
}

TEST_F(DropsPlay, VerdictAndMarksFollowTheBucketTheDropTouched) {
  struct Case {
    const char* name;
    int bucket;  // -1: the floor
    bool right;
    size_t marks, markedRight, markedWrong;
  };
  const Case cases[] = {
      {"its own bucket", 2, true, 0, 0, 0},
      {"another bucket marks both", 0, false, 1, 1, 1},
      {"the floor marks only the right bucket", -1, false, 1, 1, 0},
  };
  for (const Case& c : cases) {
    // A fresh recorder for each case also loses its world and holder, so both are set again before
    // the game is loaded.
    runner = RecordingRunner{};
    runner.world = world.get();
    runner.holder = canvas;
    auto* g = Load(1, kQuestion, 3);
    // A null bucket stands for the floor.
    g->VerifyAnswer(c.bucket < 0 ? nullptr : g->Bucket(c.bucket), g->Drop(0));
    EXPECT_EQ(runner.iconVerdicts, std::vector<bool>{c.right}) << c.name;
    ASSERT_EQ(runner.markTrueCounts.size(), c.marks) << c.name;
    if (c.marks > 0) {
      EXPECT_EQ(runner.markTrueCounts[0], c.markedRight) << c.name;
      EXPECT_EQ(runner.markFalseCounts[0], c.markedWrong) << c.name;
      EXPECT_EQ(runner.Count("AddDelay"), 1u) << c.name;
    }
    g->node()->Destroy();
    world->Step(0);
  }
}

TEST_F(DropsPlay, ADropIsJudgedOnceAndAContactBetweenItemsWaitsForTheNext) {
  auto* g = Load(1, kQuestion, 3);
  engine::Node* first = g->Drop(0);
  g->VerifyAnswer(g->Bucket(0), first);
  // Bucket 2 is the right one for this drop, yet the wrong verdict from bucket 0 stands.
  g->VerifyAnswer(g->Bucket(2), first);  // rolls on into a second bucket
  EXPECT_EQ(runner.iconVerdicts, std::vector<bool>{false}) << "only the first contact counts";
  EXPECT_EQ(g->answeredDrops.size(), 1u);

  ASSERT_TRUE(RunUntil([&] { return g->Drop(1) != nullptr; }, 3));
  engine::Node* second = g->Drop(1);
  g->isEnabled = false;  // as during an item change
  g->VerifyAnswer(g->Bucket(0), second);
  EXPECT_EQ(runner.iconVerdicts.size(), 1u) << "ignored while the game is between items";
  // An ignored contact must not enter `answeredDrops`, or the drop could not be judged later.
  EXPECT_EQ(g->answeredDrops.count(1), 0u);
  g->isEnabled = true;
  g->VerifyAnswer(g->Bucket(0), second);
  EXPECT_EQ(runner.iconVerdicts, (std::vector<bool>{false, true})) << "judged at its next contact";
}

TEST_F(DropsPlay, DropsComeEveryTimeSecondsAfterTheQuestionIsDrawn) {
  // The tiny gravity keeps the drops in the air, so only the timer decides when the next one
  // comes.
  const char* five =
      R"({"drops":["1","2","3","4","5"],"buckets":[0,0,0,0,0],"all_buckets":[1],"gravity":0.01,"time":2})";
  auto* g = Load(1, five, 5);
  double start = world->time();
  std::vector<double> made{0};
  size_t seen = DropCount(g);
  // The fifth drop is due at 8 seconds; the remaining 4 would be time for two more if the timer
  // did not stop.
  for (int i = 0; i < 60 * 12; ++i) {
    world->Step(1.f / 60.f);
    if (DropCount(g) != seen) {
      seen = DropCount(g);
      made.push_back(world->time() - start);
    }
  }
  ASSERT_EQ(made.size(), 5u) << "no drop after the last";
  for (size_t i = 0; i < made.size(); ++i) EXPECT_NEAR(made[i], 2.0 * static_cast<double>(i), 1.5 / 60) << i;
}

TEST_F(DropsPlay, RealFallsLandInTheBucketBelowOrOnTheFloor) {
  auto* g = Load(1, kQuestion, 3);
  engine::Node* drop = g->Drop(0);
  // Tapping bucket 2 sends the falling drop over it; it then lands inside.
  ASSERT_TRUE(g->Bucket(2)->GetComponent<engine::Button>()->Click());
  ASSERT_TRUE(RunUntil([&] { return !runner.iconVerdicts.empty(); }, 4));
  EXPECT_EQ(runner.iconVerdicts, std::vector<bool>{true});
  EXPECT_NEAR(drop->WorldPosition().x, g->Bucket(2)->WorldPosition().x, 1.0);
  Advance(0.6);
  EXPECT_FALSE(drop->activeSelf()) << "melted away after it was judged";
  EXPECT_FALSE(drop->destroyed()) << "kept until the question ends";

  // The next drop, pushed out beyond the last bucket, misses them all.
  ASSERT_TRUE(RunUntil([&] { return g->Drop(1) != nullptr; }, 3));
  engine::Node* second = g->Drop(1);
  second->SetWorldPosition({g->Bucket(2)->WorldPosition().x + 200, second->WorldPosition().y});
  ASSERT_TRUE(RunUntil([&] { return runner.iconVerdicts.size() == 2; }, 4));
  EXPECT_EQ(runner.iconVerdicts[1], false);
  ASSERT_EQ(runner.markTrueCounts.size(), 1u);
  EXPECT_EQ(runner.markFalseCounts[0], 0u) << "the floor marks no bucket";
}

TEST_F(DropsPlay, AFingerSlidesTheDropSidewaysWhileItKeepsFalling) {
  auto* g = Load(1, kQuestion, 3);
  engine::Node* drop = g->Drop(0);
  Advance(0.6);  // out of the cloud
  engine::Vec2 from = drop->WorldPosition();
  auto& q = world->input().queue();
  q.PointerDown(Screen(from));
  world->Step(1.f / 60.f);
  // Sends the drop towards the other side of x 540: from 700 it goes to 460, from 400 to 640.
  float target = from.x > 540 ? from.x - 240 : from.x + 240;
  for (int i = 1; i <= 10; ++i) {
    // The finger takes the drop's current height in each frame, so the gesture itself is only
    // sideways and the loss of height comes from the fall.
    engine::Vec2 f = drop->WorldPosition();
    q.PointerMove(Screen({from.x + (target - from.x) * static_cast<float>(i) / 10.f, f.y}));
    world->Step(1.f / 60.f);
  }
  q.PointerUp(Screen(drop->WorldPosition()));
  world->Step(1.f / 60.f);
  EXPECT_NEAR(drop->WorldPosition().x, target, 25.0);
  EXPECT_LT(drop->WorldPosition().y, from.y - 10) << "the fall went on meanwhile";
}

TEST_F(DropsPlay, SameSeedSameClockSameFalls) {
  auto trace = [&](unsigned seed) {
    auto* g = Load(1, kQuestion, 3, seed);
    std::vector<float> xs;
    for (int i = 0; i < 5 * 60; ++i) {
      world->Step(1.f / 60.f);
      // Samples each drop on screen every half second, both coordinates, so a difference in start,
      // speed or timing shows up.
      if (i % 30 == 0)
        for (int d = 0; d < 3; ++d)
          if (engine::Node* n = g->Drop(d)) {
            xs.push_back(n->WorldPosition().x);
            xs.push_back(n->WorldPosition().y);
          }
    }
    g->node()->Destroy();
    world->Step(0);
    return xs;
  };
  // Both runs use one world, so the second starts at a later world time; equal traces show that
  // the falls don't depend on it.
  auto a = trace(5), b = trace(5);
  // Two empty traces would be equal as well, so there must be something to compare.
  ASSERT_GT(a.size(), 10u);
  EXPECT_EQ(a, b);
}

TEST_F(DropsPlay, ANewQuestionStartsItsOwnDropsAndTheLastDropEndsThePlay) {
  const char* two = R"({"drops":["1","2"],"buckets":[0,0],"all_buckets":[1],"gravity":0.01,"time":5})";
  auto* g = Load(2, two, 2);
  g->VerifyAnswer(g->Bucket(0), g->Drop(0));
  Advance(0.4);
  ASSERT_TRUE(RunUntil([&] { return g->Drop(1) != nullptr; }, 6));
  g->VerifyAnswer(g->Bucket(0), g->Drop(1));
  Advance(1.0);  // item and question change
  EXPECT_EQ(g->CurrentQuestionIndex(), 1);
  EXPECT_EQ(DropCount(g), 1u) << "the old buckets and drops are gone, one new drop";
  // The last question's timer would have brought a drop at 10 s; this question's comes at 10.25 s.
  Advance(4.1);
  // About 10.1 seconds have passed, between the time of the old timer and that of the new one.
  EXPECT_EQ(DropCount(g), 1u) << "the last question's timer was cancelled";
  Advance(0.5);
  EXPECT_EQ(DropCount(g), 2u);
  g->VerifyAnswer(g->Bucket(0), g->Drop(0));
  Advance(0.4);
  g->VerifyAnswer(g->Bucket(0), g->Drop(1));
  Advance(0.5);
  EXPECT_EQ(runner.finishes, 1);
  EXPECT_EQ(runner.finishCategory, "multi_items");
  // Two questions with two drops each, all put into the single bucket.
  EXPECT_EQ(PlaySettings::correctAnswerNumber, 4);
}

}  // namespace
}  // namespace minigame_test
