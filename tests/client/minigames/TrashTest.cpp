/*
 * Tests the waste sorting game. Two static helpers, one that splits the categories between the bin
 * groups and one that picks the bin for a drop, are checked with tables. The TrashPlay tests then
 * load the prefab and answer by tapping a bin, by dragging a piece or by calling VerifyAnswer. An
 * answer takes time to play out, so the clock is advanced before the next piece or the finish is
 * looked at.
 */
#include "MiniGameTestSupport.h"
#include "client/minigames/TouchDrag.h"
#include "client/minigames/trash/TrashController.h"
#include "client/shell/SmallControllers.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace minigame_test {
namespace {

using namespace Zekora::Controllers;

TEST(TrashBins, OddCountsUseTheMiddleBinEvenCountsHideIt) {
  struct Case {
    std::vector<int> categories;
    std::optional<int> middle;
    std::vector<int> right, left;
  };
  // An odd list gives its first entry to the middle bin; what remains is halved in order, first
  // half right, second half left. So {5, 1, 2, 3, 4} becomes 5, {1, 2} and {3, 4}, and a single
  // category leaves both sides empty.
  const Case cases[] = {
      {{4, 1, 2}, 4, {1}, {2}},
      {{0, 3, 5, 2}, std::nullopt, {0, 3}, {5, 2}},
      {{2, 0}, std::nullopt, {2}, {0}},
      {{5, 1, 2, 3, 4}, 5, {1, 2}, {3, 4}},
      {{3}, 3, {}, {}},
  };
  for (const Case& c : cases) {
    auto split = TrashController::SplitBins(c.categories);
    EXPECT_EQ(split.middle, c.middle) << c.categories.size();
    EXPECT_EQ(split.right, c.right) << c.categories.size();
    EXPECT_EQ(split.left, c.left) << c.categories.size();
  }
}

TEST(TrashBins, DropGoesToTheNearestBinWithin300Units) {
  const std::vector<TrashController::BinPlace> bins = {{1, {0, 0}}, {2, {400, 0}}};
  struct Case {
    engine::Vec2 piece;
    std::optional<int> bin;
  };
  // The limit is strict and measured in a straight line: 299 above a bin counts and 300 does not.
  // {200, 299} is about 360 from either bin and {-250, -250} about 354 from the nearer one, so
  // neither gets a bin.
  for (const Case& c :
       {Case{{10, 10}, 1}, Case{{190, 0}, 1}, Case{{210, 0}, 2}, Case{{200, 299}, std::nullopt},
        Case{{0, 299}, 1}, Case{{0, 300}, std::nullopt}, Case{{-250, -250}, std::nullopt}})
    EXPECT_EQ(TrashController::NearestBin(c.piece, bins), c.bin) << c.piece.x << "," << c.piece.y;
}

class TrashPlay : public MiniGameTest {
 protected:
  void SetUp() override {
    MiniGameTest::SetUp();
    RegisterShellComponents();
  }
  TrashController* Load(int questions, const std::string& data, int meta) {
    engine::Node* n = world->Instantiate("MiniGames/MainPrefabs/Trash", canvas);
    EXPECT_NE(n, nullptr);
    auto* t = Attach(n->GetComponent<TrashController>());
    t->GoToGame(0, Questions(questions, meta, data), {}, 0, 0, 0);
    world->Step(0);
    return t;
  }
  // World y runs up and pointer y runs down on a screen 1920 high, so world y 1900 becomes 20.
  static engine::Vec2 Screen(engine::Vec2 w) { return {w.x, 1920 - w.y}; }
  // A finger put on `from`, moved in steps to `to`, lifted there.
  void DragFinger(engine::Vec2 from, engine::Vec2 to) {
    auto& q = world->input().queue();
    q.PointerDown(Screen(from));
    world->Step(1.f / 60.f);
    // Each tenth of the way gets its own frame, so the game sees a moving finger and not a jump.
    for (int i = 1; i <= 10; ++i) {
      q.PointerMove(Screen({from.x + (to.x - from.x) * i / 10.f, from.y + (to.y - from.y) * i / 10.f}));
      world->Step(1.f / 60.f);
    }
    q.PointerUp(Screen(to));
    world->Step(1.f / 60.f);
  }
  static std::vector<std::string> Labels(engine::Node* group) {
    std::vector<std::string> out;
    for (size_t i = 0; i < group->childCount(); ++i)
      out.push_back(group->Child(i)->GetComponentInChildren<engine::Text>()->text());
    return out;
  }
};

// Three categories put 4 in the middle, 1 on the right and 2 on the left. The pieces 11, 23 and 42
// belong to 1, 2 and 4 in that order, so the first one up goes into the right-hand bin.
const char* kThree = R"({"trashes":[11,23,42],"trashes_category":[1,2,4],"categories":[4,1,2]})";
// Four categories, so there is no middle bin; the two pieces belong to 0 and 1.
const char* kFour = R"({"trashes":[1,12],"trashes_category":[0,1],"categories":[0,3,5,1]})";

TEST_F(TrashPlay, BinsAreLabelledColouredAndSplitBetweenTheGroups) {
  auto* t = Load(1, kThree, 3);
  EXPECT_TRUE(t->middelRecycleBin->activeSelf());
  EXPECT_EQ(t->middelRecycleBin->GetComponentInChildren<engine::Text>()->text(), "زباله تر");
  EXPECT_EQ(Labels(t->rightRecycleBin), std::vector<std::string>{"پلاستیک"});
  EXPECT_EQ(Labels(t->leftRecycleBin), std::vector<std::string>{"شیشه"});
  EXPECT_EQ(t->leftRecycleBin->Child(0)->Child(0)->rect.scale.x, -1) << "left bins face the other way";
  EXPECT_EQ(t->rightRecycleBin->Child(0)->Child(0)->rect.scale.x, 1);
  EXPECT_EQ(t->rightRecycleBin->Child(0)->GetComponent<engine::Image>()->color,
            t->trashCategories[1].categoryColor);
  EXPECT_EQ(t->deletableObjs.size(), 2u) << "the fixed middle bin is never destroyed";
  ASSERT_NE(t->FrontPiece(), nullptr);
  EXPECT_EQ(t->FrontPiece()->GetComponent<engine::Image>()->sprite, "MiniGames/Content/Trash/11");

  auto* four = Load(1, kFour, 2);
  EXPECT_FALSE(four->middelRecycleBin->activeSelf());
  EXPECT_EQ(four->rightRecycleBin->childCount(), 2u);
  EXPECT_EQ(four->leftRecycleBin->childCount(), 2u);
}

TEST_F(TrashPlay, TapOnTheRightBinAnswersAndTheNextPieceComesUp) {
  auto* t = Load(1, kThree, 3);
  ASSERT_TRUE(t->rightRecycleBin->Child(0)->GetComponent<engine::Button>()->Click());  // plastic: right
  EXPECT_EQ(runner.iconVerdicts, std::vector<bool>{true});
  EXPECT_EQ(PlaySettings::correctAnswerNumber, 1);
  Advance(0.6);
  ASSERT_NE(t->FrontPiece(), nullptr);
  EXPECT_EQ(t->FrontPiece()->GetComponent<engine::Image>()->sprite, "MiniGames/Content/Trash/23");
  EXPECT_NEAR(t->FrontPiece()->rect.scale.x, 1, 1e-3) << "the next piece grows to full size";
  EXPECT_TRUE(t->FrontPiece()->GetComponent<TouchDrag>()->draggable);
}

TEST_F(TrashPlay, WrongBinMarksBothBinsAddsAPenaltyAndStillMovesOn) {
  auto* t = Load(1, kThree, 3);
  engine::Node* wrong = t->leftRecycleBin->Child(0);  // glass, the piece is plastic
  ASSERT_TRUE(wrong->GetComponent<engine::Button>()->Click());
  EXPECT_EQ(runner.iconVerdicts, std::vector<bool>{false});
  EXPECT_EQ(runner.Count("AddDelay"), 1u);
  ASSERT_EQ(runner.markTrueCounts.size(), 1u);
  EXPECT_EQ(runner.markTrueCounts[0], 1u);
  EXPECT_EQ(runner.markFalseCounts[0], 1u);
  EXPECT_EQ(t->currentItemNumber, 0) << "waits for the marks";
  // A wrong answer also uses up the piece: once the marks have been shown, the index moves from 0
  // to 1.
  Advance(1.1);
  EXPECT_EQ(t->currentItemNumber, 1) << "the piece still goes into its own bin";
}

TEST_F(TrashPlay, DraggedPieceAnswersWithTheNearestBinOnlyWhenCloseAndNeverOnATap) {
  auto* t = Load(1, kThree, 3);
  engine::Node* piece = t->FrontPiece();
  engine::Vec2 start = piece->WorldPosition();

  // A touch and release without moving is a tap: no answer.
  auto& q = world->input().queue();
  q.PointerDown(Screen(start));
  world->Step(1.f / 60.f);
  q.PointerUp(Screen(start));
  world->Step(1.f / 60.f);
  EXPECT_TRUE(runner.iconVerdicts.empty());

  // Released far from every bin: no answer, back to the stack.
  DragFinger(start, {start.x, start.y - 500});
  EXPECT_TRUE(runner.iconVerdicts.empty());
  // The way back takes time, and the last drag needs the piece at `start` again to pick it up.
  Advance(0.4);
  EXPECT_NEAR(piece->WorldPosition().y, start.y, 1.0);

  // Released next to the plastic bin (and farther from the others): answers with it.
  engine::Vec2 bin = t->rightRecycleBin->Child(0)->WorldPosition();
  // 60 across and 100 up is about 117 units from the bin, well within 300. The first piece is
  // category 1, the same as this bin, hence the true verdict.
  DragFinger(start, {bin.x - 60, bin.y + 100});
  EXPECT_EQ(runner.iconVerdicts, std::vector<bool>{true});
}

TEST_F(TrashPlay, TheLastPieceEndsThePlayThroughTheFlow) {
  auto* t = Load(1, kFour, 2);
  // The calls pass the pieces' own categories, 0 and then 1, so both are right; the wait between
  // them lets the second piece come up.
  t->VerifyAnswer(0, t->bins[0]);
  Advance(0.6);
  t->VerifyAnswer(1, t->bins[1]);
  Advance(0.6);
  EXPECT_EQ(runner.finishes, 1);
  EXPECT_EQ(runner.finishCategory, "multi_items");
  EXPECT_EQ(PlaySettings::correctAnswerNumber, 2);
}

}  // namespace
}  // namespace minigame_test
