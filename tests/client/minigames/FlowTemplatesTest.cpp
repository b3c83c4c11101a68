/*
 * Checks the flow that mini-games share, using bare subclasses of three templates that count their
 * hook calls instead of drawing a game. A test starts a play with GoToGame, submits answers,
 * points or mistakes, and advances time past the pauses, because a submission made during a change
 * can be dropped. What the templates report is read from the recording runner, and the answer
 * totals from the static PlaySettings. The last test covers the hint line, which works apart from
 * the templates and decides its text from the game's name, the step and the player's data.
 */
#include "MiniGameTestSupport.h"
#include "client/minigames/MiniGameHintController.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"

namespace minigame_test {
namespace {

using namespace Zekora::Controllers;

// Empty hooks leave only the template's own work to observe. Renders follow questions while
// itemAnimations follows items, so two questions of three items give 2 and 6.
class CountingItems : public MultiItems {
 public:
  int renders = 0, itemAnimations = 0, nextItems = 0, finishes = 0;
  void OnGameStart() override {}
  void FinishMiniGame() override { ++finishes; }
  void AnimationChangeItem() override { ++itemAnimations; }
  void OnGoingNextItem() override { ++nextItems; }
  void RenderMiniGame() override { ++renders; }
};

// Makes one node per question, which lets a test hand real objects to SubmitQuestionAnswer and see
// when the template destroys them.
class CountingQuestions : public MultiQuestions {
 public:
  int renders = 0, finishes = 0;
  std::vector<engine::Node*> made;
  void OnGameStart() override {}
  void FinishMiniGame() override { ++finishes; }
  void RenderQuestion() override {
    ++renders;
    // Replacing the list forgets the earlier question's node, so made names only what was drawn
    // last.
    made = {node()->CreateChild("piece")};
  }
};

class CountingPoints : public TargetPoint {
 public:
  int renders = 0, finishes = 0;
  void OnGameStart() override {}
  void FinishMiniGame() override { ++finishes; }
  void RenderMiniGame() override { ++renders; }
};

using FlowTest = MiniGameTest;

// Two questions of three items make six answers. The second render comes with the third answer,
// and the sixth ends the play instead of asking for a third render.
TEST_F(FlowTest, MultiItemsChangesTheQuestionEveryMetaItemsAndEndsAfterTheLast) {
  auto* game = Attach(canvas->CreateChild("game")->AddComponent<CountingItems>());
  game->changeItemTime = 0.4f;
  game->GoToGame(0, Questions(2, 3), {}, 0, 0, 0);
  EXPECT_EQ(game->totalItemNumber, 6);
  EXPECT_EQ(runner.renderedIcons, 6);
  EXPECT_EQ(game->renders, 1);

  for (int item = 0; item < 6; ++item) {
    game->SubmitQuestionAnswer(true, {}, {}, {10, 10}, {});
    game->SubmitQuestionAnswer(true, {}, {}, {10, 10}, {});  // a double tap is dropped
    // 0.6 s is longer than the changeItemTime of 0.4 s, so the next round finds the game ready
    // again. Of the twelve submissions six count, one from each pair.
    Advance(0.6);
    if (item == 2) {
      EXPECT_EQ(game->renders, 2) << "the second question is drawn after item 3";
    }
  }
  EXPECT_EQ(game->renders, 2) << "the end of the play draws nothing new";
  EXPECT_EQ(game->itemAnimations, 6);
  EXPECT_EQ(runner.iconNumbers, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(PlaySettings::correctAnswerNumber, 6);
  EXPECT_EQ(game->finishes, 1);
  EXPECT_EQ(runner.finishes, 1);
  EXPECT_EQ(runner.finishCategory, "multi_items");
  EXPECT_EQ(runner.finishMovers, 0);
  EXPECT_GE(runner.Count("TurnOffTimer"), 1u);
  EXPECT_FALSE(game->isEnabled);
}

// With pauseOnWrongAnswer the item changes only after the marks' second: not yet at 0.9 s, done at
// 1.1 s. Without it the change starts inside the submit call, though the marks are still sent to
// the runner. Three items keep the play from ending on this one answer.
TEST_F(FlowTest, MultiItemsWrongAnswerWaitsForTheMarksOnlyWhenTold) {
  for (bool pause : {true, false}) {
    SCOPED_TRACE(pause ? "pause on wrong" : "no pause");
    auto* game = Attach(canvas->CreateChild("game")->AddComponent<CountingItems>());
    game->pauseOnWrongAnswer = pause;
    game->changeItemTime = 0.2f;
    // Only the call list and the mistake total are cleared between the passes, so the mark lists
    // are read through back(), which gives the latest entry in either pass.
    runner.calls.clear();
    PlaySettings::mistakeAnswerNumber = 0;
    game->GoToGame(0, Questions(1, 3), {}, 0, 0, 0);
    engine::Node* wrongBin = canvas->CreateChild("wrong");
    engine::Node* rightBin = canvas->CreateChild("right");
    game->SubmitQuestionAnswer(false, {rightBin}, {wrongBin}, {5, 5}, {});
    EXPECT_EQ(runner.Count("AddDelay"), 1u);
    EXPECT_EQ(runner.Count("Mark"), 1u);
    EXPECT_FALSE(runner.markPauses.back().has_value()) << "no pause time: the runner's own second";
    EXPECT_EQ(runner.markFalseCounts.back(), 1u);
    EXPECT_EQ(runner.markTrueCounts.back(), 1u);
    EXPECT_EQ(PlaySettings::mistakeAnswerNumber, 1);
    EXPECT_EQ(game->itemAnimations, pause ? 0 : 1);
    Advance(0.9);
    EXPECT_EQ(game->itemAnimations, pause ? 0 : 1) << "still marked";
    Advance(0.2);
    EXPECT_EQ(game->itemAnimations, 1);
    EXPECT_EQ(game->currentItemNumber, 1);
    game->node()->Destroy();
  }
}

// Traces three questions answered right, wrong and right. A change falls 0.25 s after the pause
// given to the call, and answers are accepted again another 0.25 s later.
TEST_F(FlowTest, MultiQuestionsKeepsARightAnswerOnScreenBeforeTheChange) {
  auto* game = Attach(canvas->CreateChild("game")->AddComponent<CountingQuestions>());
  game->pauseOnTrueAnswer = true;
  game->GoToGame(0, Questions(3, 0), {}, 0, 0, 0);
  ASSERT_EQ(game->renders, 1);
  engine::Node* first = game->made[0];
  // The id is kept because the node is destroyed during the test; after that the pointer may not
  // be followed, while a lookup by id simply finds nothing.
  uint64_t firstId = first->id();

  game->SubmitQuestionAnswer(true, {}, {}, {1, 1}, game->made, 1.5f);
  // The change is due at 1.5 + 0.25 = 1.75 s, so 1.7 s still shows the old question and 1.8 s the
  // new one.
  Advance(1.7);
  EXPECT_EQ(game->renders, 1) << "1.5 s pause plus 0.25 s before the next question";
  EXPECT_NE(world->FindById(firstId), nullptr);
  Advance(0.1);
  EXPECT_EQ(game->renders, 2);
  EXPECT_EQ(world->FindById(firstId), nullptr) << "the answered question's objects are gone";
  EXPECT_FALSE(game->isEnabled);
  Advance(0.25);
  EXPECT_TRUE(game->isEnabled);

  // A wrong answer waits for the marks, asks about the freeze tutorial, then changes.
  game->SubmitQuestionAnswer(false, {}, {canvas}, {1, 1}, game->made, 1.0f);
  EXPECT_EQ(runner.Count("FreezeTutorial"), 1u);
  // Here the pause is 1.0 s, which puts the change at 1.25 s, between the checks at 1.2 and 1.3 s.
  // The further 0.3 s lets the game accept answers again.
  Advance(1.2);
  EXPECT_EQ(game->renders, 2);
  Advance(0.1);
  EXPECT_EQ(game->renders, 3);
  Advance(0.3);

  game->SubmitQuestionAnswer(true, {}, {}, {1, 1}, game->made, 1.5f);
  // The timer stops inside the last submit call, before time moves on. The finish is in by 1.6 s,
  // sooner than the 1.75 s a change to another question would need.
  EXPECT_EQ(runner.Count("TurnOffTimer"), 1u);
  Advance(1.6);
  EXPECT_EQ(runner.finishCategory, "multi_questions");
  EXPECT_EQ(runner.finishDeletable, 1u) << "the last objects go to the runner";
  EXPECT_EQ(game->finishes, 1);
  EXPECT_EQ(PlaySettings::correctAnswerNumber, 2);
  EXPECT_EQ(PlaySettings::mistakeAnswerNumber, 1);
}

// Questions 1, 2 and 4 are special and question 3 is normal. The theme is sent at the start and
// again on each of the two changes checked here, even from one special question to the next. Of
// the specials the first and last are answered right, so finishSpecial is 2; the right answer to
// the normal question adds nothing.
TEST_F(FlowTest, SpecialQuestionsTakeTheChallengeThemeAndAreCounted) {
  auto& data = *Project::Common::Controllers::DataManager::gameData;
  data.challenge = Zekora::Models::ChallengeModel{};
  data.challenge->id = 9;
  data.challenge->back_color1 = "FF0000";
  data.challenge->back_color2 = "00FF00";
  auto* game = Attach(canvas->CreateChild("game")->AddComponent<CountingQuestions>());
  // The game's own colour differs from both challenge colours, so a theme that was not restored
  // would show.
  game->theme.pColor = engine::Color::FromBytes(1, 2, 3);
  auto qs = Questions(4, 0);
  qs[0].isSpecial = qs[1].isSpecial = qs[3].isSpecial = true;
  game->GoToGame(0, qs, {}, 0, 0, 0);
  ASSERT_EQ(runner.themes.size(), 1u);
  EXPECT_EQ(runner.themes[0].pColor, engine::Color::FromBytes(255, 0, 0));
  EXPECT_EQ(runner.themes[0].sColor, engine::Color::FromBytes(0, 255, 0));

  auto answer = [&](bool right) {
    game->SubmitQuestionAnswer(right, {}, {canvas}, {1, 1}, {}, 0.1f);
    // 0.7 s covers the 0.1 s pause, 0.25 s until the change and 0.25 s until answers are taken
    // again, 0.6 s together.
    Advance(0.7);
  };
  answer(true);  // special, right
  ASSERT_EQ(runner.themes.size(), 2u);
  EXPECT_EQ(runner.themes[1].pColor, engine::Color::FromBytes(255, 0, 0)) << "two specials in a row";
  answer(false);  // special, wrong
  ASSERT_EQ(runner.themes.size(), 3u);
  EXPECT_EQ(runner.themes[2].pColor, game->theme.pColor) << "a normal question brings the own theme back";
  answer(true);  // normal
  answer(true);  // special, right
  EXPECT_EQ(runner.finishSpecial, 2);
}

// The special flag alone is not enough: without a challenge in the game data no theme and no
// special background reach the runner. The test depends on the fixture leaving the challenge
// unset.
TEST_F(FlowTest, SpecialQuestionsWithoutAStoredChallengeKeepTheNormalTheme) {
  auto* game = Attach(canvas->CreateChild("game")->AddComponent<CountingQuestions>());
  auto qs = Questions(2, 0);
  qs[0].isSpecial = true;
  qs[0].moverItem = qs[1].moverItem = true;  // no challenge: no mover item either
  game->GoToGame(0, qs, {}, 0, 0, 0);
  EXPECT_TRUE(runner.themes.empty());
  EXPECT_EQ(runner.Count("SpecialBackground"), 0u);
  game->SubmitQuestionAnswer(true, {}, {}, {1, 1}, {}, 0.1f);
  Advance(0.7);
  game->SubmitQuestionAnswer(true, {}, {}, {1, 1}, {}, 0.1f);
  Advance(0.7);
  EXPECT_EQ(runner.finishMovers, 0);
}

TEST_F(FlowTest, MoverItemFliesDuringItsQuestionAndCountsWhenTapped) {
  Zekora::Controllers::RegisterMiniGameComponents();
  auto& data = *Project::Common::Controllers::DataManager::gameData;
  data.challenge = Zekora::Models::ChallengeModel{};
  data.challenge->id = 4;
  // The item is created inside the runner's container; using the canvas for it lets FindChild look
  // the item up by name.
  runner.moverContainer = canvas;
  auto* game = Attach(canvas->CreateChild("game")->AddComponent<CountingQuestions>());
  auto qs = Questions(3, 0);
  qs[1].moverItem = true;
  game->GoToGame(0, qs, {}, 0, 0, 0);
  EXPECT_EQ(canvas->FindChild("moverItem"), nullptr) << "question 1 has none";
  game->SubmitQuestionAnswer(true, {}, {}, {1, 1}, {}, 0.1f);
  // The item is already there 0.05 s after the answer, before the 0.1 s passed to the call is
  // over.
  Advance(0.05);
  engine::Node* item = canvas->FindChild("moverItem");
  ASSERT_NE(item, nullptr) << "shown with question 2";
  float startY = item->WorldPosition().y;
  Advance(0.3);
  EXPECT_GT(item->WorldPosition().y, startY) << "pushed upwards";
  ASSERT_TRUE(item->GetComponent<engine::Button>()->Click());
  // The tap removes the item, and this frame without elapsed time is run before the canvas is
  // searched for it.
  world->Step(0);
  EXPECT_EQ(game->moverItems, 1);
  EXPECT_EQ(canvas->FindChild("moverItem"), nullptr);
  Advance(0.5);
  game->SubmitQuestionAnswer(true, {}, {}, {1, 1}, {}, 0.1f);
  Advance(0.6);
  game->SubmitQuestionAnswer(true, {}, {}, {1, 1}, {}, 0.1f);
  Advance(0.6);
  // The item was tapped during question 2, but its count is kept through the rest of the play and
  // handed over at the finish.
  EXPECT_EQ(runner.finishMovers, 1);
}

TEST_F(FlowTest, TargetPointEndsAtTheLastPointAndNeverOnMistakes) {
  auto* game = Attach(canvas->CreateChild("game")->AddComponent<CountingPoints>());
  game->GoToGame(0, Questions(3, 4), {}, 0, 0, 0);
  EXPECT_EQ(game->totalPointNumber, 12);
  EXPECT_EQ(game->renders, 1);
  // Twenty mistakes outnumber the twelve points, which shows that no count of mistakes up to there
  // ends the play; each one adds a delay but no mark.
  for (int i = 0; i < 20; ++i) game->SubmitMistake();
  EXPECT_EQ(PlaySettings::mistakeAnswerNumber, 20);
  EXPECT_EQ(runner.Count("AddDelay"), 20u);
  EXPECT_EQ(runner.Count("Mark"), 0u) << "mistakes are not marked";
  EXPECT_EQ(runner.finishes, 0);

  for (int point = 1; point <= 12; ++point) {
    game->SubmitPoint({3, 3}, {});
    // Points 4 and 8 complete a question, so the game is closed during the change and renders
    // rises to 2 and then 3. Point 12 goes to the other branch: it ends the play, and the game
    // stays disabled instead of changing. The total of exactly 12 afterwards proves that the two
    // extra points were dropped.
    if (point % 4 == 0 && point < 12) {
      EXPECT_FALSE(game->isEnabled);
      game->SubmitPoint({3, 3}, {});  // dropped during the change
      Advance(0.6);
      EXPECT_EQ(game->renders, point / 4 + 1);
    } else {
      EXPECT_EQ(game->isEnabled, point < 12) << "points of one question need no change";
    }
  }
  EXPECT_EQ(PlaySettings::correctAnswerNumber, 12);
  EXPECT_EQ(runner.finishCategory, "target_point");
  EXPECT_EQ(runner.finishes, 1);
  EXPECT_EQ(game->finishes, 1);
  EXPECT_EQ(runner.Count("TurnOffTimer"), 1u);
  game->SubmitMistake();
  EXPECT_EQ(PlaySettings::mistakeAnswerNumber, 20) << "nothing counts after the end";
}

TEST_F(FlowTest, HintLineShowsTheStepOfTheCurrentMiniGame) {
  engine::Node* hintNode = canvas->CreateChild("hint");
  hintNode->SetActive(false);  // woken once its list is set, as a template does
  auto* text = hintNode->AddComponent<engine::Text>();
  auto* hint = hintNode->AddComponent<MiniGameHintController>();
  hint->miniGameName = "Spider";
  // An entry holds the game's name, the font size, the height of the line and the texts by step.
  // Waking the node applies the first three to the text and shows step 0.
  hint->miniGamesHints = {{"Spider", 50, 700, {"first step", "second step"}}};
  hint->txtHint = text;
  hintNode->SetActive(true);
  EXPECT_EQ(text->text(), "first step");
  EXPECT_EQ(text->style.fontSize, 50);
  EXPECT_EQ(hintNode->rect.anchoredPosition.y, 700);
  hint->ShowHint(1);
  EXPECT_EQ(text->text(), "second step");
  hint->ShowHint(2);  // beyond the list
  EXPECT_EQ(text->text(), "second step");
  hint->miniGameName = "NoHints";
  hint->ShowHint(1);
  EXPECT_EQ(text->text(), "second step") << "a mini-game without hints leaves the text";

  // Two conditions blank the line, unlike the cases above, where the previous text stays: a player
  // at level 4 whose played games include this one, and the remote setting without_text, tried
  // here at level 1.
  auto& data = *Project::Common::Controllers::DataManager::gameData;
  hint->miniGameName = "Spider";
  data.user.level = 4;
  data.localData.playedMiniGames = {"Spider"};
  hint->ShowHint(0);
  EXPECT_EQ(text->text(), "") << "experienced players who played it get no hint";
  data.user.level = 1;
  data.remoteConfigs.miniGamesTutorial = "without_text";
  hint->ShowHint(0);
  EXPECT_EQ(text->text(), "");
}

}  // namespace
}  // namespace minigame_test
