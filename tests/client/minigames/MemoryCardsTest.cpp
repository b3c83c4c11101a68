/*
 * Plays two memory games from their prefabs: finding pairs of pictures, and tapping numbers in the
 * order of the data. Both start with their contents visible until the ready button hides them; in
 * the number game a first tap does so as well. The tests tap cards or slots, advance time past the
 * turning and read what is shown, with verdicts and marks taken from the recording runner. Ignored
 * taps are recognised by state that does not change. The number fixture extends the one for pairs
 * and so shares its setup.
 */
#include "MiniGameTestSupport.h"
#include "client/core/helpers/Helper.h"
#include "client/minigames/memory/PairsController.h"
#include "client/minigames/memory/SortNumbersController.h"
#include "client/shell/SmallControllers.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/layout_group.h"

namespace minigame_test {
namespace {

using namespace Zekora::Controllers;

// Cards 0 and 2 hold picture 5, cards 1 and 4 picture 9, cards 3 and 5 picture 7.
const char* kSixCards = R"({"id":1,"matrix":"5 9 5 7 9 7","replace_cards":[1,2]})";
// The second half mirrors the first, so card k matches card 11 - k; cards 0 and 11 both hold
// picture 1.
const char* kTwelveCards = R"({"id":2,"matrix":"1 2 3 4 5 6 6 5 4 3 2 1","replace_cards":[0,1]})";

class MemoryCards : public MiniGameTest {
 protected:
  void SetUp() override {
    MiniGameTest::SetUp();
    RegisterShellComponents();
  }
  // meta is the number of pairs a question asks for before the next grid comes, which need not
  // empty the grid. Difficulty 2 turns on the swap named by replace_cards.
  PairsController* LoadPairs(const std::vector<std::string>& grids, int meta, int difficulty = 0) {
    engine::Node* n = world->Instantiate("MiniGames/MainPrefabs/Pairs", canvas);
    EXPECT_NE(n, nullptr);
    auto* p = Attach(n->GetComponent<PairsController>());
    std::vector<QuestionModel> qs;
    for (size_t i = 0; i < grids.size(); ++i)
      qs.push_back({static_cast<int>(i) + 1, grids[i], false, false, meta});
    p->GoToGame(0, qs, {}, difficulty, 0, 0);
    world->Step(0);
    return p;
  }
  // A failed ASSERT leaves only this helper, not the test that called it.
  static void Ready(PairsController* p) {
    ASSERT_TRUE(p->objReadyButtonInstance->GetComponent<engine::Button>()->Click());
  }
  static std::string Picture(PairsController* p, int i) {
    return p->Card(i)->Child(0)->GetComponent<engine::Image>()->sprite;
  }
  // The click result is dropped on purpose: whether the game accepted a tap is judged by its state
  // afterwards.
  void Tap(PairsController* p, int i) { p->Card(i)->GetComponent<engine::Button>()->Click(); }
};

TEST_F(MemoryCards, PairsOpenTwoAtATimeAndIgnoreCardsThatCannotBeTapped) {
  auto* p = LoadPairs({kSixCards}, 3);
  Tap(p, 0);
  EXPECT_TRUE(p->blockedIDs.empty()) << "cards still being memorised take no taps";
  Ready(p);
  Advance(0.7);
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(p->IsFaceUp(i)) << i;
  EXPECT_EQ(Picture(p, 3), "MiniGames/Content/Pairs/back");

  Tap(p, 0);
  Tap(p, 0);  // the open first card again
  EXPECT_TRUE(p->IsFaceUp(0));
  EXPECT_TRUE(runner.iconVerdicts.empty());
  Tap(p, 2);
  EXPECT_EQ(runner.iconVerdicts, std::vector<bool>{true}) << "5 and 5: a point";
  Tap(p, 2);  // a matched card
  Tap(p, 0);
  EXPECT_EQ(runner.iconVerdicts.size(), 1u);
  // The two ignored taps must not count as the first half of a pair, or the next card would be
  // compared with the wrong one.
  EXPECT_TRUE(p->isFirstClick);

  Tap(p, 1);
  Tap(p, 3);  // 9 and 7
  EXPECT_EQ(runner.Count("AddDelay"), 1u);
  EXPECT_EQ(PlaySettings::mistakeAnswerNumber, 1);
  EXPECT_EQ(runner.iconVerdicts.size(), 1u) << "a mistake has no progress mark";
  Tap(p, 4);  // a third card while the mismatch is still open
  EXPECT_FALSE(p->IsFaceUp(4));
  // The mismatch stays open at 0.9 s and is closed at 1.1 s. Card 4, ignored in between, opens
  // afterwards, so the game takes taps again.
  Advance(0.9);
  EXPECT_TRUE(p->IsFaceUp(1));
  EXPECT_TRUE(p->IsFaceUp(3));
  Advance(0.2);
  EXPECT_FALSE(p->IsFaceUp(1)) << "turned back after 1 s";
  EXPECT_FALSE(p->IsFaceUp(3));
  EXPECT_TRUE(p->IsFaceUp(0)) << "a found pair stays open";
  Tap(p, 4);
  EXPECT_TRUE(p->IsFaceUp(4));
}

TEST_F(MemoryCards, ACardIsEdgeOnAtAFifthOfASecondAndTurnedAtHalf) {
  auto* p = LoadPairs({kSixCards}, 3);
  Ready(p);
  Advance(0.7);
  Tap(p, 3);
  // until counts from the tap rather than from the previous step, which is why the loop advances
  // by the difference. A scale of -1 means that the scale is not checked.
  struct Step {
    double until;
    bool newPicture;
    float scaleX, scaleY;
  };
  double at = 0;
  for (const Step& s : {Step{0.1, false, -1, -1}, Step{0.2167, true, 0.0f, 1.5f}, Step{0.55, true, 1, 1}}) {
    Advance(s.until - at);
    at = s.until;
    engine::Node* card = p->Card(3);
    EXPECT_EQ(Picture(p, 3) == "MiniGames/Content/Pairs/7", s.newPicture) << s.until;
    // The card's colour has to change together with its picture: white with the picture, the back
    // colour before it.
    EXPECT_EQ(card->GetComponent<engine::Image>()->color == engine::Color::White(), s.newPicture) << s.until;
    if (s.scaleX >= 0) {
      EXPECT_NEAR(card->rect.scale.x, s.scaleX, 0.06) << s.until;
      EXPECT_NEAR(card->rect.scale.y, s.scaleY, 0.06) << s.until;
    }
  }
  EXPECT_EQ(p->Card(0)->GetComponent<engine::Image>()->color, PairsController::kBackColour)
      << "backs are purple";
}

TEST_F(MemoryCards, AGridOfTwelveEndsAfterSixPairsAndTheNextUsesTheBestColumnCount) {
  auto* p = LoadPairs({kSixCards, kTwelveCards}, 3);
  auto* grid = p->objMatrixPanelInstance->GetComponent<engine::GridLayoutGroup>();
  EXPECT_EQ(grid->constraintCount, Zekora::Helpers::Helper::FindBestColumnSize(6));
  Ready(p);
  Advance(0.7);
  // No time passes between these taps, so a found pair must leave the next card tappable at once.
  for (auto [a, b] : {std::pair{0, 2}, std::pair{1, 4}, std::pair{3, 5}}) {
    Tap(p, a);
    Tap(p, b);
  }
  EXPECT_EQ(runner.iconVerdicts.size(), 3u);
  Advance(0.6);
  ASSERT_EQ(p->spriteIDs.size(), 12u);
  EXPECT_EQ(grid->constraintCount, Zekora::Helpers::Helper::FindBestColumnSize(12));
  EXPECT_EQ(grid->constraintCount, 3);
  EXPECT_TRUE(p->objReadyButtonInstance->activeSelf());
  EXPECT_EQ(runner.finishes, 0);

  // A longer play: meta 6 keeps the twelve-card grid for six points.
  auto* twelve = LoadPairs({kTwelveCards, kTwelveCards}, 6);
  Ready(twelve);
  Advance(0.9);
  for (int k = 0; k < 6; ++k) {
    Tap(twelve, k);
    Tap(twelve, 11 - k);
  }
  Advance(0.6);
  // Six of the twelve points are made, so the second grid is in place: nothing is blocked, its
  // cards are open for memorising and the play goes on.
  EXPECT_EQ(twelve->blockedIDs.size(), 0u) << "a fresh grid";
  EXPECT_TRUE(twelve->IsFaceUp(0));
  EXPECT_EQ(runner.finishes, 0);
}

// replace_cards names cards 1 and 2. On difficulty 2 they trade places between 0.45 and 1.1 s
// after ready, and taps are blocked until that is over; on 1 they stay and taps are open at once.
// Card(i) follows the card, not the place, so cards 1 and 4 match either way.
TEST_F(MemoryCards, OnHardTwoHiddenCardsSwapPlacesAndStillMatchByTheirOwnPicture) {
  for (int difficulty : {1, 2}) {
    auto* p = LoadPairs({kSixCards}, 3, difficulty);
    world->Step(0);
    const engine::Vec2 at1 = p->Card(1)->WorldPosition(), at2 = p->Card(2)->WorldPosition();
    Ready(p);
    EXPECT_EQ(p->canClick, difficulty != 2) << difficulty;
    Advance(0.45);
    EXPECT_NEAR(p->Card(1)->WorldPosition().x, at1.x, 0.5) << "still in place before 0.5 s";
    Advance(0.65);
    engine::Vec2 now1 = p->Card(1)->WorldPosition(), now2 = p->Card(2)->WorldPosition();
    if (difficulty == 2) {
      EXPECT_NEAR(now1.x, at2.x, 0.5);
      EXPECT_NEAR(now1.y, at2.y, 0.5);
      EXPECT_NEAR(now2.x, at1.x, 0.5);
      EXPECT_NEAR(now2.y, at1.y, 0.5);
    } else {
      EXPECT_NEAR(now1.x, at1.x, 0.5) << "no swap below Hard";
      EXPECT_NEAR(now2.x, at2.x, 0.5);
    }
    EXPECT_TRUE(p->canClick);
    runner.iconVerdicts.clear();
    Tap(p, 1);
    Tap(p, 4);  // both hold picture 9, wherever card 1 stands
    EXPECT_EQ(runner.iconVerdicts, std::vector<bool>{true}) << difficulty;
    p->node()->Destroy();
    world->Step(0);
    // The total is static and would otherwise carry over from this pass into the next.
    PlaySettings::correctAnswerNumber = 0;
  }
}

// ---- Number order

// Numbers to tap in order, and the slot (1..16) of each.
const char* kFive = R"({"id":1,"random_cards":[3,8,12,20,31],"random_position":[5,1,16,9,2]})";

class NumberOrder : public MemoryCards {
 protected:
  SortNumbersController* Load(int count = 1, const char* data = kFive) {
    engine::Node* n = world->Instantiate("MiniGames/MainPrefabs/SortNumbers", canvas);
    EXPECT_NE(n, nullptr);
    auto* s = Attach(n->GetComponent<SortNumbersController>());
    s->GoToGame(0, Questions(count, 0, data), {}, 0, 0, 0);
    world->Step(0);
    return s;
  }
  // Slots are numbered from 1 as in the data, while Slot and SlotText count from 0.
  static bool TapSlot(SortNumbersController* s, int slot) {
    return s->Slot(slot - 1)->GetComponent<engine::Button>()->Click();
  }
  // Lists slot:number for the slots with text, by slot and not by tapping order, so 1:8 comes
  // before 5:3.
  static std::vector<std::string> Shown(SortNumbersController* s) {
    std::vector<std::string> out;
    for (int b = 0; b < SortNumbersController::kSlots; ++b)
      if (!s->SlotText(b).empty()) out.push_back(std::to_string(b + 1) + ":" + s->SlotText(b));
    return out;
  }
};

// A verdict belongs to the whole question, not to a tap. The repeated tap on slot 5 leaves
// clickNumber at 4, so slot 2 is still the fifth and deciding one.
TEST_F(NumberOrder, FourRightTapsGiveNoVerdictAndTheFifthGivesOneRightAnswer) {
  auto* s = Load(2);
  EXPECT_EQ(Shown(s), (std::vector<std::string>{"1:8", "2:31", "5:3", "9:20", "16:12"}));
  ASSERT_TRUE(s->objReadyButtonInstance->GetComponent<engine::Button>()->Click());
  EXPECT_TRUE(Shown(s).empty());
  for (int slot : {5, 1, 16, 9}) {
    TapSlot(s, slot);
    Advance(0.3);
  }
  EXPECT_TRUE(runner.iconVerdicts.empty());
  EXPECT_EQ(Shown(s), (std::vector<std::string>{"1:8", "5:3", "9:20", "16:12"}))
      << "right taps reveal their number";
  TapSlot(s, 5);  // a slot answers at most once
  EXPECT_EQ(s->clickNumber, 4);
  TapSlot(s, 2);
  EXPECT_EQ(runner.iconVerdicts, std::vector<bool>{true});
  EXPECT_EQ(PlaySettings::correctAnswerNumber, 1);
}

TEST_F(NumberOrder, AWrongSecondTapEndsTheQuestionAndShowsTheSlotToTap) {
  auto* s = Load(2);
  ASSERT_TRUE(s->objReadyButtonInstance->GetComponent<engine::Button>()->Click());
  TapSlot(s, 5);
  TapSlot(s, 16);  // 12, where 8 (slot 1) was due
  EXPECT_EQ(runner.iconVerdicts, std::vector<bool>{false});
  ASSERT_EQ(runner.markTrueCounts.size(), 1u);
  EXPECT_EQ(runner.markTrueCounts[0], 1u);
  EXPECT_EQ(runner.markFalseCounts[0], 1u);
  TapSlot(s, 1);
  EXPECT_EQ(s->clickNumber, 2) << "no further taps in this question";
  Advance(0.3);
  // 12 was the wrong tap and 8 the number due, so both are shown beside the 3 found before; 20 and
  // 31 stay hidden until the next question, which uses the same data.
  EXPECT_EQ(Shown(s), (std::vector<std::string>{"1:8", "5:3", "16:12"}));
  Advance(1.0);
  EXPECT_EQ(Shown(s), (std::vector<std::string>{"1:8", "2:31", "5:3", "9:20", "16:12"}))
      << "the next question";
  EXPECT_TRUE(s->objReadyButtonInstance->activeSelf());
}

TEST_F(NumberOrder, TheFirstTapBeforeReadyHidesTheNumbersAndCounts) {
  struct Case {
    int slot;
    bool verdict;  // a verdict comes at once
  };
  // Slot 5 holds the first number, slot 3 holds none. Both cases end up showing 5:3, once as the
  // tapped number and once as the one that was due.
  for (const Case& c : {Case{5, false}, Case{3, true}}) {
    runner.iconVerdicts.clear();
    auto* s = Load();
    TapSlot(s, c.slot);
    EXPECT_FALSE(s->objReadyButtonInstance->activeSelf());
    EXPECT_EQ(s->clickNumber, 1);
    EXPECT_EQ(runner.iconVerdicts.empty(), !c.verdict) << c.slot;
    Advance(0.3);
    const auto shown = Shown(s);
    if (c.verdict) {
      EXPECT_EQ(shown, std::vector<std::string>{"5:3"}) << "an empty slot is a wrong tap and stays empty";
      EXPECT_EQ(runner.iconVerdicts, std::vector<bool>{false});
    } else {
      EXPECT_EQ(shown, std::vector<std::string>{"5:3"});
    }
    s->node()->Destroy();
    world->Step(0);
  }
}

TEST_F(NumberOrder, QuickFingerTapsReachTheirSlotWhileOthersStillTurn) {
  // The last slot lies under the second one while that one is edge-on.
  auto* s = Load(1, R"({"id":1,"random_cards":[3,8,12,20,31],"random_position":[3,4,8,12,2]})");
  ASSERT_TRUE(s->objReadyButtonInstance->GetComponent<engine::Button>()->Click());
  auto& q = world->input().queue();
  // A tap every five frames: the slots tapped before are still turning over.
  for (int slot : {3, 4, 8, 12, 2}) {
    engine::Vec2 w = s->Slot(slot - 1)->WorldPosition();
    // The pointer's y runs down from the top of a 1920 high screen and the world's y runs up, so a
    // slot at height 500 is touched at 1420.
    q.PointerDown({w.x, 1920 - w.y});
    world->Step(1.f / 60);
    q.PointerUp({w.x, 1920 - w.y});
    // One frame with the finger down and four after its release make 5/60 s, about 0.08 s per tap.
    for (int f = 0; f < 4; ++f) world->Step(1.f / 60);
  }
  EXPECT_EQ(s->clickNumber, 5);
  EXPECT_EQ(runner.iconVerdicts, std::vector<bool>{true});
}

}  // namespace
}  // namespace minigame_test
