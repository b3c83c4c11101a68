/*
 * Tests the picture games that are answered by a swipe or by tapping one of several choices. The
 * swipe detector is checked alone first, with angles and callbacks, because the arrow game depends
 * on it. The VisualPlay tests then load each game from JSON questions, answer it and compare
 * verdicts and marked nodes, which are read from `marks`. Where a test goes on after an answer, it
 * waits 1.6 seconds for the next question or the finish.
 */
#include <cmath>
#include <set>

#include "ChoiceGameFixture.h"
#include "client/core/helpers/Helper.h"
#include "client/matches/PlaySettings.h"
#include "client/minigames/visual/SwipeDetector.h"
#include "client/minigames/visual/VisualControllers.h"
#include "engine/core/node.h"
#include "engine/input/input.h"
#include "engine/ui/image.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/text.h"

namespace minigame_test {
namespace {

using namespace Zekora::Controllers;
using Zekora::Helpers::Helper;

// A finger move of `length` units at `degrees` counter-clockwise from the right (world).
engine::Vec2 Towards(float degrees, float length) {
  // World y points up, so 90 degrees gives {0, length}.
  const float rad = degrees * engine::kPi / 180.f;
  return {std::cos(rad) * length, std::sin(rad) * length};
}

// What the arrow game sets: the required screen angle for a right swipe of `trueAnswer`.
float Required(int trueAnswer) {
  // Turns a counter-clockwise angle into a clockwise one: 45 becomes 315 and 270 becomes 90. The
  // outer remainder brings 360 back to 0 for an answer of 0.
  return static_cast<float>((360 - trueAnswer % 360) % 360);
}

struct Reports {
  std::vector<std::string> order;
};

Reports SweepOnce(float required, float tolerance, engine::Vec2 move) {
  SwipeDetector d;
  d.requiredAngle = required;
  d.tolerance = tolerance;
  Reports r;
  d.onRightDirection = [&r] { r.order.push_back("right"); };
  d.onSwipe = [&r] { r.order.push_back("swipe"); };
  d.Sweep({500, 900}, engine::Vec2{500, 900} + move);
  return r;
}

TEST(ArrowSwipe, TellsTheEightDirectionsApart) {
  using V = std::vector<std::string>;
  // A matching swipe reports right first and then swipe, a wrong one only swipe, and one that is
  // too short nothing at all.
  const V right{"right", "swipe"}, wrong{"swipe"}, none{};
  struct Case {
    int trueAnswer;  // direction the arrow asks for, counter-clockwise from the right
    float swipe;     // direction the finger went
    float length;
    float tolerance;
    V reports;
  };
  const float eight = SwipeDetector::kEightWayTolerance, four = SwipeDetector::kFourWayTolerance;
  // The rows pin the limits from both sides. With eight ways 19 degrees off matches and 22.5 does
  // not; with four ways 35 matches and 45 does not; length 99 is ignored and 100 counts. Swiping
  // 350 when asked for 0 is only 10 off across the zero. For asked 135 and swiped 150, the screen
  // angles are 225 and 210, 15 apart, so it matches.
  const Case cases[] = {
      {0, 0, 400, eight, right},     {90, 90, 400, eight, right},   {180, 180, 400, eight, right},
      {270, 270, 400, eight, right}, {45, 45, 400, eight, right},   {135, 150, 400, eight, right},
      {225, 206, 400, eight, right}, {315, 334, 400, eight, right}, {0, 350, 400, eight, right},
      {0, 19, 400, eight, right},    {0, 25, 400, eight, wrong},    {45, 67.5f, 400, eight, wrong},
      {45, 90, 400, eight, wrong},   {90, 270, 400, eight, wrong},  {0, 180, 400, eight, wrong},
      {90, 90, 99, eight, none},     {90, 90, 100, eight, right},   {270, 235, 400, four, right},
      {270, 225, 400, four, wrong},  {180, 215, 400, four, right},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SweepOnce(Required(c.trueAnswer), c.tolerance, Towards(c.swipe, c.length)).order, c.reports)
        << "asked " << c.trueAnswer << ", swiped " << c.swipe << " over " << c.length;

  // A sloppy swipe up to 19 degrees off one of the eight never matches a neighbour.
  for (int asked = 0; asked < 360; asked += 45)
    for (int meant = 0; meant < 360; meant += 45)
      for (float off : {-19.f, 0.f, 19.f}) {
        // Neighbouring directions are 45 apart, so a swipe 19 off one is still 26 from the next.
        // front() needs at least one report, which a length of 300 gives, and it is "right" only
        // on a match.
        const bool matched =
            SweepOnce(Required(asked), eight, Towards(static_cast<float>(meant) + off, 300)).order.front() ==
            "right";
        EXPECT_EQ(matched, asked == meant) << asked << " " << meant << " " << off;
      }
}

TEST(ArrowSwipe, ScreenAnglesRunClockwiseFromTheRight) {
  EXPECT_NEAR(SwipeDetector::ScreenAngle({0, 0}, {10, 0}), 0, 1e-4);
  EXPECT_NEAR(SwipeDetector::ScreenAngle({0, 0}, {0, -10}), 90, 1e-4) << "down on the screen";
  EXPECT_NEAR(SwipeDetector::ScreenAngle({0, 0}, {0, 10}), 270, 1e-4) << "up on the screen";
  // The difference is taken round the circle: 359 and 1 are 2 apart, and a difference equal to the
  // tolerance still matches. 180 against a tolerance of 179 just misses.
  EXPECT_TRUE(SwipeDetector::Matches(359, 1, 2));
  EXPECT_FALSE(SwipeDetector::Matches(180, 0, 179));
}

class VisualPlay : public ChoiceGameTest {
 protected:
  static engine::Vec2 Screen(engine::Vec2 w) { return {w.x, 1920 - w.y}; }
  // Presses at `from`, covers `move` in eight frames and lifts at the end, ten frames in all. Both
  // arguments are in world units with y up; Screen flips them for the pointer queue.
  void Swipe(engine::Vec2 from, engine::Vec2 move) {
    auto& q = world->input().queue();
    q.PointerDown(Screen(from));
    world->Step(1.f / 60.f);
    for (int i = 1; i <= 8; ++i) {
      q.PointerMove(Screen(from + move * (static_cast<float>(i) / 8.f)));
      world->Step(1.f / 60.f);
    }
    q.PointerUp(Screen(from + move));
    world->Step(1.f / 60.f);
  }
};

TEST_F(VisualPlay, ArrowOnBlueFollowsOnRedOpposesAndTheBoardSlidesIn) {
  auto* g = Load<ArrowController>("Arrow",
                                  {R"({"direction":45,"color":true,"true_answer":45,"move_angel":1})",
                                   R"({"direction":90,"color":false,"true_answer":270,"move_angel":-1})",
                                   R"({"direction":0,"color":true,"true_answer":0,"move_angel":-1})"},
                                  2);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->node()->GetComponent<engine::Image>()->sprite, g->blueBackground);
  EXPECT_FLOAT_EQ(g->objArrowImageInstance->rect.rotation, 45);
  EXPECT_FLOAT_EQ(g->Detector()->requiredAngle, 315);
  EXPECT_FLOAT_EQ(g->Detector()->tolerance, SwipeDetector::kEightWayTolerance) << "hard: eight directions";
  // The board is still at its starting offset here, the one move_angel 1 selects, so taking that
  // off gives its resting place.
  const engine::Vec2 home = g->node()->rect.anchoredPosition - g->angelPos[1];
  EXPECT_GT(g->node()->rect.anchoredPosition.x, home.x + 1000) << "starts off to the right";
  Advance(0.25);
  EXPECT_NEAR(g->node()->rect.anchoredPosition.x, home.x, 0.5);

  // Read only once the slide is over; every later swipe starts from this point too.
  const engine::Vec2 centre = g->objArrowImageInstance->WorldPosition();
  Swipe(centre, Towards(45, 300));  // along the arrow on blue: right
  EXPECT_EQ(marks.iconVerdicts, std::vector<bool>{true});
  Advance(1.6);
  EXPECT_EQ(g->node()->GetComponent<engine::Image>()->sprite, g->redBackground);
  // The red arrow points to 90 and asks for 270, which is 90 on the screen. The swipe along the
  // arrow has screen angle 270, half a turn away, and so is wrong.
  EXPECT_FLOAT_EQ(g->Detector()->requiredAngle, 90);
  Swipe(centre, Towards(90, 300));  // along the arrow on red: wrong
  EXPECT_EQ(marks.iconVerdicts, (std::vector<bool>{true, false}));
  EXPECT_EQ(runner.Count("AddDelay") + marks.Count("AddDelay"), 1u);
  Advance(1.6);
  Swipe(centre, Towards(0, 60));  // too short to be a swipe: no answer
  EXPECT_EQ(marks.iconVerdicts.size(), 2u);
  // The short move left the third question open, so this swipe is the one that answers it; the
  // question asks for 0, so 180 is wrong.
  Swipe(centre, Towards(180, 300));
  EXPECT_EQ(marks.iconVerdicts, (std::vector<bool>{true, false, false}));
  EXPECT_EQ(marks.finishCategory, "");
  Advance(1.6);
  EXPECT_EQ(marks.finishCategory, "multi_questions");
}

TEST_F(VisualPlay, ArrowBelowHardTakesTheWiderCone) {
  auto* g =
      Load<ArrowController>("Arrow", {R"({"direction":0,"color":true,"true_answer":0,"move_angel":-1})"}, 1);
  ASSERT_NE(g, nullptr);
  EXPECT_FLOAT_EQ(g->Detector()->tolerance, SwipeDetector::kFourWayTolerance);
  // 35 degrees off falls outside the eight-way cone, where 25 already fails, but inside the
  // four-way one.
  Swipe(g->objArrowImageInstance->WorldPosition(), Towards(35, 300));
  EXPECT_EQ(marks.iconVerdicts, std::vector<bool>{true});
}

TEST_F(VisualPlay, ColourWordsSixButtonsOneOddLabel) {
  auto* g = Load<ColorsController>(
      "Colors",
      {R"({"id":1,"colors":["آبی","قرمز","سبز","زرد","فیروزه‌ای","بنفش"],"true_answer":2,"different_color":"سیاه"})"});
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->deletableObjects.size(), 6u);
  auto* grid = g->node()->GetComponent<engine::GridLayoutGroup>();
  EXPECT_EQ(grid->constraintCount, Helper::FindBestColumnSize(6));
  // Rounding first lets the buttons of one column share an x, so the set's size is the number of
  // columns.
  std::set<float> xs;
  for (auto* b : g->deletableObjects) xs.insert(std::round(b->WorldPosition().x));
  EXPECT_EQ(xs.size(), static_cast<size_t>(Helper::FindBestColumnSize(6)));
  // Each button carries its colour patch as child 0 and its word as child 1. true_answer counts
  // from 0 here, so button 2 has the changed word.
  auto label = [&](int i) {
    return g->deletableObjects[static_cast<size_t>(i)]->Child(1)->GetComponent<engine::Text>();
  };
  auto patch = [&](int i) {
    return g->deletableObjects[static_cast<size_t>(i)]->Child(0)->GetComponent<engine::Image>()->color;
  };
  EXPECT_EQ(label(2)->text(), "سیاه");
  EXPECT_EQ(label(0)->text(), "آبی");
  EXPECT_EQ(label(2)->color(), engine::Color::White());
  EXPECT_EQ(patch(0), *g->ColourNamed("آبی"));
  EXPECT_EQ(patch(2), *g->ColourNamed("سبز")) << "the odd button keeps its own colour";
  // A new copy of the button template shows the colour it has before any question touches it.
  engine::Node* fresh = world->Instantiate(g->gameBtn, canvas);
  EXPECT_EQ(patch(4), fresh->Child(0)->GetComponent<engine::Image>()->color)
      << "an unknown name leaves the template's";

  ASSERT_TRUE(Tap(g->deletableObjects[4]));
  EXPECT_EQ(marks.iconVerdicts, std::vector<bool>{false});
  EXPECT_EQ(marks.marked[0], std::vector<engine::Node*>{g->deletableObjects[4]});
  EXPECT_EQ(marks.markedRight[0], std::vector<engine::Node*>{g->deletableObjects[2]});
}

TEST_F(VisualPlay, MostFrequentColourMarksEveryCellOfBothColours) {
  // Colour 0 fills cells 0, 2, 4 and 6, colour 1 cells 1, 5 and 8, and colour 2 cells 3 and 7, so
  // 0 leads with four.
  const char* q1 = R"({"id":1,"matrix":[0,1,0,2,0,1,0,2,1],"true_answer":0})";
  const char* q2 = R"({"id":2,"matrix":[2,2,1,0,2,1,0,2,2],"true_answer":2})";
  auto* g = Load<ChooseMoreController>("ChooseMore", {q1, q2});
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->numOfColors, 3);
  ASSERT_NE(g->Cell(8), nullptr);
  EXPECT_EQ(g->Cell(9), nullptr);
  auto fill = [&](int i) { return g->Cell(i)->Child(0)->GetComponent<engine::Image>()->color; };
  EXPECT_EQ(fill(0), fill(2));
  EXPECT_NE(fill(0), fill(1));
  EXPECT_NE(fill(1), fill(3));
  EXPECT_EQ(std::round(g->Cell(0)->Size().x), std::round(g->Cell(0)->Size().y)) << "square cells";

  ASSERT_TRUE(Tap(g->Cell(1)));  // a cell of colour 1, the right one is 0
  EXPECT_EQ(marks.iconVerdicts, std::vector<bool>{false});
  EXPECT_EQ(marks.markedRight[0],
            (std::vector<engine::Node*>{g->Cell(0), g->Cell(2), g->Cell(4), g->Cell(6)}));
  EXPECT_EQ(marks.marked[0], (std::vector<engine::Node*>{g->Cell(1), g->Cell(5), g->Cell(8)}));
  Advance(1.6);
  EXPECT_EQ(fill(0), fill(1)) << "the next question repaints the same cells";
  // Cell 7 now holds colour 2, which leads the second question with five cells.
  ASSERT_TRUE(Tap(g->Cell(7)));
  EXPECT_EQ(marks.iconVerdicts, (std::vector<bool>{false, true}));
}

TEST_F(VisualPlay, MostFrequentColourIgnoresCellsBeyondTheFirstQuestionsGrid) {
  auto* g =
      Load<ChooseMoreController>("ChooseMore", {R"({"id":1,"matrix":[0,1,0,1],"true_answer":0})",
                                                R"({"id":2,"matrix":[0,1,0,1,0,0,1,0,1],"true_answer":0})"});
  ASSERT_NE(g, nullptr);
  ASSERT_TRUE(Tap(g->Cell(0)));
  Advance(1.6);
  EXPECT_EQ(g->currentQuestionNumber, 1);
  EXPECT_EQ(g->Cell(4), nullptr);
  // Only the first four values of the second matrix are used, so cell 3 has colour 1, and with 0
  // as the answer the tap is wrong.
  ASSERT_TRUE(Tap(g->Cell(3)));
  EXPECT_EQ(marks.iconVerdicts, (std::vector<bool>{true, false}));
}

TEST_F(VisualPlay, SingleCardCountsFromOneAndSharesTheQuestionsColour) {
  auto* g = Load<SingleCardController>(
      "SingleCard",
      {R"({"id":1,"matrix":[4,7,7,3,4],"rotation":[0,90,180,0,45],"color":[-1,2,-1,5,-1],"true_answer":1})"});
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->deletableObjects.size(), 5u);
  auto picture = [&](int i) { return g->deletableObjects[static_cast<size_t>(i)]->Child(0); };
  EXPECT_EQ(picture(1)->GetComponent<engine::Image>()->sprite, "MiniGames/Content/SingleCard/7");
  EXPECT_EQ(picture(1)->GetComponent<engine::Image>()->color, Helper::colors[2]);
  EXPECT_EQ(picture(3)->GetComponent<engine::Image>()->color, Helper::colors[5]);
  // -1 in `color` means no colour of its own: cards 0, 2 and 4 share questionColour, while the
  // other values index Helper::colors.
  EXPECT_EQ(picture(0)->GetComponent<engine::Image>()->color, g->questionColour);
  EXPECT_EQ(picture(2)->GetComponent<engine::Image>()->color, g->questionColour);
  EXPECT_EQ(picture(4)->GetComponent<engine::Image>()->color, g->questionColour);
  EXPECT_FLOAT_EQ(picture(2)->rect.rotation, 180);
  EXPECT_FLOAT_EQ(picture(4)->rect.rotation, 45);

  ASSERT_TRUE(Tap(g->deletableObjects[1]));
  EXPECT_EQ(marks.iconVerdicts, std::vector<bool>{false});
  EXPECT_EQ(marks.markedRight[0], std::vector<engine::Node*>{g->deletableObjects[0]})
      << "answer 1 is the first card";
  EXPECT_EQ(marks.marked[0], std::vector<engine::Node*>{g->deletableObjects[1]});
}

TEST_F(VisualPlay, MergeShowsPlusSignsBetweenGridsAndOnlyAnswersTakeTaps) {
  // The three question tables laid over each other switch on cells 0, 1 and 3, which is choice 1,
  // counted from 0.
  auto* g = Load<MergeController>(
      "Merge",
      {R"({"question_tables":[[true,false,false,false],[false,true,false,false],[false,false,false,true]],)"
       R"("choices":[[true,true,false,false],[true,true,false,true],[false,true,false,true]],"true_answer":1,"row_number":2,"col_number":2})"});
  ASSERT_NE(g, nullptr);
  size_t plus = 0, grids = 0;
  for (size_t i = 0; i < g->objQuestionTables->childCount(); ++i) {
    engine::Node* c = g->objQuestionTables->Child(i);
    if (c->name() == "plus") ++plus;
    // rfind with position 0 matches only at the start of the name, so this is a prefix test.
    if (c->name().rfind("question_", 0) == 0) {
      ++grids;
      EXPECT_EQ(c->GetComponent<engine::Button>(), nullptr) << "question grids cannot be tapped";
    }
  }
  EXPECT_EQ(grids, 3u);
  EXPECT_EQ(plus, 2u);
  ASSERT_EQ(g->answerTables.size(), 3u);
  engine::Node* answer = g->answerTables[1]->Child(0);
  ASSERT_EQ(answer->childCount(), 5u) << "the hidden cell and four cells";
  EXPECT_FALSE(answer->Child(0)->activeSelf());
  std::vector<bool> on;
  for (size_t i = 1; i < answer->childCount(); ++i) {
    on.push_back(answer->Child(i)->GetComponent<engine::Image>()->color == g->onColour);
    EXPECT_TRUE(answer->Child(i)->activeSelf());
  }
  EXPECT_EQ(on, (std::vector<bool>{true, true, false, true}));

  ASSERT_TRUE(Tap(g->answerTables[2]));
  EXPECT_EQ(marks.iconVerdicts, std::vector<bool>{false});
  EXPECT_EQ(marks.markedRight[0], std::vector<engine::Node*>{g->answerTables[1]});
  EXPECT_EQ(marks.marked[0], std::vector<engine::Node*>{g->answerTables[2]});
}

TEST(MergeCells, GridsStaySquareWhateverTheirShape) {
  struct Case {
    float width, spacing;
    int rows, cols;
    engine::Vec2 cell;
  };
  // A grid fills the same width in both directions once the gaps are taken off: 210 with gap 10, 2
  // rows and 4 columns gives (210 - 30) / 4 = 45 across and (210 - 10) / 2 = 100 down. The cells
  // may be oblong; the grid as a whole is square.
  for (const Case& c : {Case{200, 8, 4, 4, {44, 44}}, Case{200, 10, 3, 3, {60, 60}},
                        Case{210, 10, 2, 4, {45, 100}}, Case{100, 0, 1, 1, {100, 100}}}) {
    engine::Vec2 got = MergeController::CalcTableCellSize(c.width, c.spacing, c.rows, c.cols);
    EXPECT_FLOAT_EQ(got.x, c.cell.x) << c.rows << "x" << c.cols;
    EXPECT_FLOAT_EQ(got.y, c.cell.y) << c.rows << "x" << c.cols;
  }
}

}  // namespace
}  // namespace minigame_test
