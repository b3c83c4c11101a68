/*
 * Plays the winner-guessing card game from its prefab to the finish call, in a world whose time
 * the tests advance by hand. Load starts a play on one fixed deal; the tests then press Next or a
 * choice and read the centre cards, the choices and what the recording runner was told. Rounds
 * come up from the end of player_cards to its start, and one more Next after round 0 opens the
 * question. Cards move and turn over time, so each expectation belongs to the moment reached by
 * the Advance before it.
 */
#include "MiniGameTestSupport.h"
#include "client/minigames/findwinner/FindWinnerController.h"
#include "client/shell/SmallControllers.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/text.h"

namespace minigame_test {
namespace {

using namespace Zekora::Controllers;

// Three players, two rounds; round 0 lies at the bottom of the stacks.
const char* kDeal =
    R"({"player_names":["علی","سارا","رضا"],"player_cards":[[3,7,5],[9,2,6]],)"
    R"("question_text":"مجموع کارت‌های کدام بازیکن از همه بیشتر است؟","choices":["علی","سارا","رضا"],"true_answer":0})";

class FindWinnerPlay : public MiniGameTest {
 protected:
  void SetUp() override {
    MiniGameTest::SetUp();
    RegisterShellComponents();
  }
  // The zero-length step runs a frame without letting time pass. After Load the first cards have
  // therefore left the stacks, but none has turned yet.
  FindWinnerController* Load(int count = 1) {
    engine::Node* n = world->Instantiate("MiniGames/MainPrefabs/FindWinner", canvas);
    EXPECT_NE(n, nullptr);
    auto* f = Attach(n->GetComponent<FindWinnerController>());
    f->GoToGame(0, Questions(count, 0, kDeal), {}, 0, 0, 0);
    world->Step(0);
    return f;
  }
  // Reads the centre in seat order. A card that is still face down yields an empty string, so the
  // position of the blanks shows who has not turned yet.
  static std::vector<std::string> Middle(FindWinnerController* f) {
    std::vector<std::string> out;
    for (engine::Node* c : f->centerCards) out.push_back(FindWinnerController::CardNumber(c));
    return out;
  }
  static bool Next(FindWinnerController* f) {
    return f->NextButton()->GetComponent<engine::Button>()->Click();
  }
  static std::vector<std::string> Choices(FindWinnerController* f) {
    std::vector<std::string> out;
    for (size_t i = 0; i < f->objChoices->childCount(); ++i)
      out.push_back(f->objChoices->Child(i)->GetComponentInChildren<engine::Text>()->text());
    return out;
  }
};

// Load itself deals round 1 (9, 2, 6), so two presses go through the whole deal: the first brings
// round 0 (3, 7, 5), the second clears the centre and opens the question.
TEST_F(FindWinnerPlay, TheLastRoundTurnsFirstAndTheThirdNextAsksTheQuestion) {
  auto* f = Load();
  EXPECT_FALSE(f->objQuestionSection->activeSelf());
  EXPECT_EQ(f->objNames->Child(1)->GetComponentInChildren<engine::Text>()->text(), "سارا");
  EXPECT_TRUE(f->objNames->Child(2)->activeSelf());
  EXPECT_FALSE(f->objNames->Child(3)->activeSelf()) << "an empty seat shows no name";
  EXPECT_FALSE(f->objPlayerCards->Child(3)->activeSelf());
  Advance(0.8);
  EXPECT_EQ(Middle(f), (std::vector<std::string>{"9", "2", "6"}));
  EXPECT_EQ(f->objPlayerCards->Child(0)->childCount(), 1u) << "one card left on each stack";

  ASSERT_TRUE(Next(f));
  Advance(0.8);
  EXPECT_EQ(Middle(f), (std::vector<std::string>{"3", "7", "5"}));
  EXPECT_FALSE(f->objQuestionSection->activeSelf());

  ASSERT_TRUE(Next(f));
  Advance(0.6);
  EXPECT_TRUE(f->centerCards.empty());
  EXPECT_TRUE(f->objQuestionSection->activeSelf());
  EXPECT_EQ(f->txtQuestionText->GetComponent<engine::Text>()->text(),
            "مجموع کارت‌های کدام بازیکن از همه بیشتر است؟");
  EXPECT_EQ(Choices(f), (std::vector<std::string>{"علی", "سارا", "رضا"})) << "in data order";
  EXPECT_FALSE(Next(f)) << "Next can no longer be pressed";
  EXPECT_FALSE(f->NextButton()->GetComponent<engine::CanvasGroup>()->interactable);
  // The refused press must not have built the choices a second time.
  EXPECT_EQ(Choices(f).size(), 3u);
}

TEST_F(FindWinnerPlay, ThePlayersCardsTurnOneTenthOfASecondApartInSeatOrder) {
  auto* f = Load();
  ASSERT_EQ(f->centerCards.size(), 3u);
  EXPECT_EQ(Middle(f), (std::vector<std::string>{"", "", ""})) << "face down as they leave the stacks";
  // The checks fall 0.2, 0.3 and 0.4 s after the deal, and one more number is readable at each: 9,
  // then 2, then 6.
  Advance(0.2);
  EXPECT_EQ(Middle(f), (std::vector<std::string>{"9", "", ""}));
  Advance(0.1);
  EXPECT_EQ(Middle(f), (std::vector<std::string>{"9", "2", ""}));
  Advance(0.1);
  EXPECT_EQ(Middle(f), (std::vector<std::string>{"9", "2", "6"}));
  Advance(0.8);
  for (size_t p = 0; p < 3; ++p) {
    engine::Vec2 spot = f->objCardsPositions->Child(p)->WorldPosition();
    EXPECT_NEAR(f->centerCards[p]->WorldPosition().x, spot.x, 0.5) << p;
    EXPECT_NEAR(f->centerCards[p]->WorldPosition().y, spot.y, 0.5) << p;
    EXPECT_GE(f->centerCards[p]->rect.rotation, -20) << p;
    EXPECT_LT(f->centerCards[p]->rect.rotation, 20) << p;
  }
}

TEST_F(FindWinnerPlay, TheRightChoiceIsKnownByItsIndexOnly) {
  struct Case {
    int tap;
    bool right;
  };
  for (const Case& c : {Case{0, true}, Case{2, false}}) {
    // A new runner gives each case an empty record, but it also loses its world and holder, so
    // both are set again before Load attaches the game.
    runner = RecordingRunner{};
    runner.world = world.get();
    runner.holder = canvas->CreateChild("runner");
    auto* f = Load();
    ASSERT_TRUE(Next(f));
    ASSERT_TRUE(Next(f));
    Advance(0.6);
    ASSERT_TRUE(f->objChoices->Child(static_cast<size_t>(c.tap))->GetComponent<engine::Button>()->Click());
    EXPECT_EQ(runner.iconVerdicts, std::vector<bool>{c.right}) << c.tap;
    if (!c.right) {
      ASSERT_EQ(runner.markPauses.size(), 1u);
      EXPECT_EQ(runner.markPauses[0], std::optional<float>(1.f));
      EXPECT_EQ(runner.markTrueCounts[0], 1u);
      EXPECT_EQ(runner.markFalseCounts[0], 1u);
    }
    // The single question is the whole play, so either answer ends it; 1.6 s also outlasts the
    // one-second marks of the wrong case.
    Advance(1.6);
    EXPECT_EQ(runner.finishCategory, "multi_questions") << c.tap;
    EXPECT_EQ(runner.finishDeletable, 3u)
        << "the choices left for the game screen to clear; played cards are gone";
    f->node()->Destroy();
    world->Step(0);
  }
}

}  // namespace
}  // namespace minigame_test
