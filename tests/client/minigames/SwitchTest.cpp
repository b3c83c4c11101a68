/*
 * Tests the two-lane ball game: first the row planning on its own, then the loaded prefab under
 * simulated frames. Load starts the game from a JSON question, Press sends a finger down and up
 * through the input queue, and stepping the world scrolls the rows past the ball. Hits and stars
 * show up in the PlaySettings counters, in runner's records and in the controller's fields. The
 * waits depend on the question's speed: at 600, one second moves the track 600 units.
 */
#include <algorithm>
#include <cmath>
#include <set>

#include "MiniGameTestSupport.h"
#include "client/minigames/moving/SwitchController.h"
#include "engine/input/input.h"
#include "engine/physics/body2d.h"
#include "engine/tween/tween.h"
#include "engine/ui/animator.h"

namespace minigame_test {
namespace {

using namespace Zekora::Controllers;
using Row = SwitchController::RowPlan;
using T = SwitchController::RowType;

TEST(SwitchRows, ObstaclesStarsAndEmptyRowsUpToTheLastObstacle) {
  struct Case {
    const char* name;
    std::vector<int> linePos, stars;
    std::vector<std::string> types;
    std::vector<Row> rows;
  };
  // A row is {type, index into the obstacles, index into the stars}, with -1 for none, and the
  // last obstacle sets the length: obstacles at 2 and 5 give rows 0 to 5. Where row 1 is claimed
  // by both an obstacle and a star, the obstacle takes it, and the star meant for row 2 is dropped
  // as well, leaving that row empty.
  const Case cases[] = {
      {"lines, a block and stars between",
       {2, 5},
       {1, 3},
       {"line", "block"},
       {{T::Empty, -1, -1},
        {T::Star, -1, 0},
        {T::Line, 0, -1},
        {T::Star, -1, 1},
        {T::Empty, -1, -1},
        {T::Block, 1, -1}}},
      {"stars after the last obstacle are never drawn",
       {1},
       {0, 4},
       {"line"},
       {{T::Star, -1, 0}, {T::Line, 0, -1}}},
      {"a star sharing an obstacle's row is lost with those after it",
       {1, 3},
       {1, 2},
       {"line", "line"},
       {{T::Empty, -1, -1}, {T::Line, 0, -1}, {T::Empty, -1, -1}, {T::Line, 1, -1}}},
      {"no obstacles, no track", {}, {0, 1}, {}, {}},
  };
  for (const Case& c : cases) {
    Zekora::Models::SwitchModel m;
    m.LinePos = c.linePos;
    m.Stars = c.stars;
    m.itemTypes = c.types;
    EXPECT_EQ(SwitchController::PlanRows(m), c.rows) << c.name;
  }
}

class SwitchPlay : public MiniGameTest {
 protected:
  SwitchController* Load(const std::string& data, int questions = 1, int meta = 3) {
    engine::Node* n = world->Instantiate("MiniGames/MainPrefabs/Switch", canvas);
    EXPECT_NE(n, nullptr);
    auto* s = Attach(n->GetComponent<SwitchController>());
    world->Step(0);
    // With `meta` 1 a single star finishes a question; the default 3 leaves room to score twice in
    // one.
    s->GoToGame(0, Questions(questions, meta, data), {}, 0, 0, 0);
    world->Step(0);
    return s;
  }
  void Press() {
    auto& q = world->input().queue();
    q.PointerDown({540, 960});
    world->Step(1.f / 60.f);
    q.PointerUp({540, 960});
    world->Step(1.f / 60.f);
  }
  static float X(engine::Node* n) { return n->WorldPosition().x; }
  // Hides the Row alias inside this fixture: in these tests Row(s, a) is the a-th child of the
  // line list, not a plan entry.
  static engine::Node* Row(SwitchController* s, size_t a) { return s->lineList->Child(a); }
  static std::string BallState(SwitchController* s) {
    return s->ball->GetComponent<engine::Animator>()->currentState();
  }
};

// Rows: 0-1 empty, 2 a right line 400 wide, 3 a star, 4 a block, 5 a mirrored line, 6 a star.
const char* kTrack =
    R"({"line_size":[400,450,420],"line_pos":[2,4,5],"stars":[3,6],"item_types":["line","block","line"],)"
    R"("line_is_right":[true,true,false],"speed":0})";

TEST_F(SwitchPlay, RowsAreStackedMirroredAndSizedAsTheQuestionSays) {
  auto* s = Load(kTrack);
  // The last obstacle is in row 5, so there are six rows and the star listed for row 6 is left
  // out. Speed 0 keeps the rows still while they are measured.
  ASSERT_EQ(s->lineList->childCount(), 6u);
  EXPECT_EQ(s->deletableObjects.size(), 6u);
  for (size_t a = 0; a < 6; ++a)
    EXPECT_NEAR(Row(s, a)->rect.anchoredPosition.y, Row(s, a)->Size().y * static_cast<float>(a), 0.01) << a;
  engine::Node* bar = Row(s, 2)->Child(0);
  EXPECT_EQ(bar->tag(), "SwitchGame_Line");
  EXPECT_EQ(bar->rect.sizeDelta, (engine::Vec2{400, 25}));
  EXPECT_EQ(Row(s, 2)->rect.scale.x, 1);
  EXPECT_GT(X(bar), X(s->node())) << "a right line stands on the right";
  EXPECT_EQ(Row(s, 5)->rect.scale.x, -1) << "mirrored to the left";
  EXPECT_LT(X(Row(s, 5)->Child(0)), X(s->node()));
  EXPECT_EQ(Row(s, 4)->FindDescendant("bar"), nullptr) << "a block carries no line";
  EXPECT_NEAR(X(Row(s, 3)->Child(0)), X(s->lineRight), 0.5) << "first star in the right lane";
  EXPECT_TRUE(s->canMove);
  EXPECT_TRUE(s->ball->Child(0)->activeSelf());
}

TEST_F(SwitchPlay, EachPressSendsTheBallToTheOtherLaneAndASecondPressTurnsItBack) {
  auto* s = Load(kTrack);
  const float right = X(s->lineRight), left = X(s->lineLeft);
  EXPECT_NEAR(X(s->ball), right, 0.5);
  Press();
  EXPECT_FALSE(s->ballIsRight);
  Advance(0.8);
  EXPECT_NEAR(X(s->ball), left, 0.5);

  Press();  // back to the right...
  // Shorter than a full crossing, which 0.8 seconds covers, so the ball is still between the lanes
  // at the next press.
  Advance(0.3);
  float halfway = X(s->ball);
  EXPECT_GT(halfway, left + 50);
  Press();  // ...and before it got there, left again
  EXPECT_FALSE(s->ballIsRight);
  Advance(0.8);
  EXPECT_NEAR(X(s->ball), left, 0.5) << "the second press cancelled the first move";
}

// A right line at rows 2, 3 and 9; the ball waits in the right lane.
const char* kLines =
    R"({"line_size":[440,440,440],"line_pos":[2,3,9],"stars":[],"item_types":["line","line","line"],)"
    R"("line_is_right":[true,true,true],"speed":600})";

TEST_F(SwitchPlay, ALineCostsOneMistakeThenTheBallIsSafeForTwoSeconds) {
  auto* s = Load(kLines);
  Advance(1.0);
  EXPECT_EQ(runner.Count("AddDelay"), 1u) << "the first line hit the ball";
  EXPECT_EQ(PlaySettings::mistakeAnswerNumber, 1);
  EXPECT_TRUE(s->safeMode);
  EXPECT_EQ(BallState(s), "wink");
  Advance(0.6);
  EXPECT_EQ(runner.Count("AddDelay"), 1u) << "the second line came during the safe time";
  // True as soon as one call is recorded; front() below needs a list that isn't empty.
  ASSERT_TRUE(std::any_of(runner.calls.begin(), runner.calls.end(), [](auto&) { return true; }));
  // The safe time counts from the hit itself, so the loop below steps to 2.05 seconds after that
  // call, whichever frame it fell in.
  double hit = runner.calls.front().at;
  while (world->time() < hit + 2.05) world->Step(1.f / 60.f);
  EXPECT_FALSE(s->safeMode);
  EXPECT_EQ(BallState(s), "default");
  Advance(2.0);
  EXPECT_EQ(runner.Count("AddDelay"), 2u) << "the third line, after the safe time, costs again";
  EXPECT_TRUE(runner.iconVerdicts.empty()) << "mistakes leave the progress strip alone";
}

TEST_F(SwitchPlay, TheOtherLaneMissesEveryLine) {
  auto* s = Load(kLines);
  Press();
  Advance(4.0);
  EXPECT_EQ(runner.Count("AddDelay"), 0u);
  EXPECT_FALSE(s->ballIsRight);
}

// Stars at rows 2 (right lane) and 3 (left lane), an obstacle far up so the track is long.
const char* kStars =
    R"({"line_size":[400],"line_pos":[12],"stars":[2,3],"item_types":["block"],"line_is_right":[true],"speed":600})";

TEST_F(SwitchPlay, AStarInTheBallsLaneScoresOnceAndComesBackAfterThreeSeconds) {
  auto* s = Load(kStars);
  Advance(1.5);
  EXPECT_EQ(PlaySettings::correctAnswerNumber, 1) << "the right-lane star only";
  EXPECT_EQ(runner.iconVerdicts, std::vector<bool>{true});
  engine::Node* taken = Row(s, 2)->Child(0);
  EXPECT_NEAR(taken->rect.scale.x, 0, 1e-3) << "shrunk away";
  // Called directly, so the check does not have to wait for the row to come round to the ball
  // again.
  s->OnStarTrigger(taken);
  EXPECT_EQ(PlaySettings::correctAnswerNumber, 1) << "out of reach while it regrows";
  // Covers the three seconds away plus the time to grow back.
  Advance(3.6);
  EXPECT_NEAR(taken->rect.scale.x, 1, 1e-3);
  s->OnStarTrigger(taken);
  EXPECT_EQ(PlaySettings::correctAnswerNumber, 2) << "grown back, it scores again";
}

TEST_F(SwitchPlay, RowsThatLeaveComeBackOnTopWithoutOverlapping) {
  auto* s = Load(kStars);
  const size_t rows = s->lineList->childCount();
  Advance(12.0);  // 7200 units: every row went round more than twice
  // The obstacle in row 12 makes 13 rows, so two full rounds mean a count of at least 26.
  EXPECT_GE(s->numberofTriger, static_cast<int>(2 * rows));
  std::set<int> slots;
  float h = Row(s, 0)->Size().y;
  float top = -1e9f;
  for (size_t a = 0; a < rows; ++a) {
    float y = Row(s, a)->rect.anchoredPosition.y;
    float slot = y / h;
    // Rows must sit on whole multiples of their height. As many different slots as rows, spanning
    // exactly that number, rules out overlaps and gaps: 13 rows in slots 26 to 38 give 38 - 26 + 1
    // = 13.
    EXPECT_NEAR(slot, std::round(slot), 1e-3) << a;
    slots.insert(static_cast<int>(std::lround(slot)));
    top = std::max(top, Row(s, a)->WorldPosition().y + h);
  }
  EXPECT_EQ(slots.size(), rows) << "no two rows share a place";
  EXPECT_EQ(*slots.rbegin() - *slots.begin() + 1, static_cast<int>(rows)) << "and no gaps between them";
  EXPECT_GT(top, s->node()->LocalToWorld(s->node()->LocalRect().Center()).y + 960 - h)
      << "the track still reaches the top of the screen";
}

TEST_F(SwitchPlay, PointsEndThePlayMistakesNever) {
  // One point per question, two questions; the star comes a little after each track starts.
  auto* s = Load(R"({"line_size":[400],"line_pos":[12],"stars":[4],"item_types":["block"],)"
                 R"("line_is_right":[true],"speed":600})",
                 2, 1);
  Advance(1.0);
  EXPECT_EQ(PlaySettings::correctAnswerNumber, 1);
  EXPECT_FALSE(s->isEnabled) << "the question changes";
  ASSERT_TRUE(s->question.has_value());
  Advance(0.5);
  EXPECT_TRUE(s->isEnabled);
  // Had the first track kept running for these 1.5 seconds, it would have moved 900 units; a
  // position above -300 shows that a new one has started.
  EXPECT_GT(s->lineList->rect.anchoredPosition.y, -300) << "a fresh track from its first row";
  Advance(1.2);
  EXPECT_EQ(runner.finishes, 1);
  EXPECT_EQ(runner.finishCategory, "target_point");
  EXPECT_FALSE(s->canMove);
  EXPECT_FALSE(s->ball->Child(0)->activeSelf());
  float y = s->lineList->rect.anchoredPosition.y;
  Advance(0.5);
  EXPECT_EQ(s->lineList->rect.anchoredPosition.y, y) << "the track stops";
}

TEST_F(SwitchPlay, SamePressesOnTheSameClockGiveTheSamePlay) {
  auto play = [&] {
    // The counters are static and outlive a play, so both runs are made to start from zero.
    PlaySettings::correctAnswerNumber = PlaySettings::mistakeAnswerNumber = 0;
    auto* s = Load(R"({"line_size":[440,480,400],"line_pos":[3,6,9],"stars":[2,4,5,7],)"
                   R"("item_types":["line","line","line"],"line_is_right":[true,false,true],"speed":420})",
                   1, 10);
    std::vector<float> trace;
    // 480 frames with the finger down at 10, 60, 110 and so on and up two frames later, which
    // makes ten presses. The ball's position is sampled every 20th frame.
    for (int f = 0; f < 8 * 60; ++f) {
      if (f % 50 == 10) world->input().queue().PointerDown({540, 960});
      if (f % 50 == 12) world->input().queue().PointerUp({540, 960});
      world->Step(1.f / 60.f);
      if (f % 20 == 0) trace.push_back(s->ball->WorldPosition().x);
    }
    trace.push_back(static_cast<float>(PlaySettings::correctAnswerNumber));
    trace.push_back(static_cast<float>(PlaySettings::mistakeAnswerNumber));
    // The first game is removed before the second one loads, so the two never react to the same
    // presses.
    s->node()->Destroy();
    world->Step(0);
    return trace;
  };
  auto a = play(), b = play();
  EXPECT_EQ(a, b);
  // The last two entries are the correct and mistake counts. Their sum must be above zero, or two
  // plays in which nothing happened would also pass as equal.
  EXPECT_GT(a[a.size() - 2] + a.back(), 0) << "something was met on the way";
}

}  // namespace
}  // namespace minigame_test
