// One practice play of each memory mini-game against a real server: fetched, answered through
// the testing driver (some right, some wrong), recorded, and the server's record read back.
// The rock-paper-scissors quiz fetches its own hands, from the real server and from a small
// stand-in that can fail on purpose.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "ServerProcess.h"
#include "client/core/WebServiceController.h"
#include "client/core/store/DataManager.h"
#include "client/core/web/WebService.h"
#include "client/matches/GameController.h"
#include "client/matches/PlayMiniGameEntry.h"
#include "client/matches/TimerController.h"
#include "client/minigames/MiniGameComponents.h"
#include "client/minigames/findwinner/FindWinnerController.h"
#include "client/minigames/hamburger/HamburgerController.h"
#include "client/minigames/memory/PairsController.h"
#include "client/minigames/memory/SortNumbersController.h"
#include "client/minigames/rps/RPSController.h"
#include "engine/core/node.h"
#include "engine/testing/driver.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "tests/client/support/PlayFixture.h"

namespace play_test {
namespace {

using namespace Zekora::Controllers;
using Project::Common::Controllers::DataManager;

class PracticePlay : public PlayFixture<> {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
    // against a server that is not there.
    ASSERT_TRUE(server.ready()) << "norvane-server did not start";
    OpenClient("memory-client", server.url());
  }
  // Runs before the fixture's members are destroyed, so the client is closed while the server
  // object still exists.
  void TearDown() override { CloseClient(); }
  // Opens a practice play and gets past its training panel. Returns null if the play did not open,
  // so callers assert on the result before using it.
  GameController* Start(const std::string& name, const std::string& difficulty) {
    GameController* game = OpenPractice(name, difficulty);
    if (game == nullptr) return nullptr;
    // The play's clock follows the test's clock, so the recorded time is the time these taps took.
    game->timer->now = [this] { return static_cast<double>(d.world().time()); };
    d.Advance(0.1);
    Shot(name + "_training");
    // EXPECT is used because the ASSERT macros return without a value and cannot appear in a
    // function that returns a pointer.
    EXPECT_TRUE(d.Tap("Canvas/objMinigameTraining/btnStart")) << d.lastError();
    EXPECT_TRUE(game->started);
    return game;
  }
  // The result panel agrees with the answers given, and the server ranked the play it was sent:
  // the only player of this mini-game, first, with the time the clock measured plus penalties.
  void ExpectRecorded(GameController* game, int right, int wrong) {
    // A failed ASSERT here leaves only this helper, and the calling test goes on to its next line.
    ASSERT_TRUE(Recorded(game));
    d.Advance(2.5);
    EXPECT_EQ(game->ResultText("correct_number"), std::to_string(right));
    EXPECT_EQ(game->ResultText("incorrect_number"), std::to_string(wrong));
    // Integer division drops the fraction: 8 right and 4 wrong give 800 / 12, shown as 66%. At
    // least one answer must have been given.
    EXPECT_EQ(game->ResultText("accuracy"), std::to_string(right * 100 / (right + wrong)) + "%");
    engine::Node* rows = game->scoresList->FindDescendant("rows");
    std::vector<engine::Node*> live;
    // Destroyed rows can still be listed as children, so they are filtered out before counting.
    for (size_t i = 0; i < rows->childCount(); ++i)
      if (!rows->Child(i)->destroyed()) live.push_back(rows->Child(i));
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0]->tag(), "new_score_item");
    const float sent = game->timer->totalTime + game->timer->totalDelay;
    // Holds only if the caller answered something wrongly, so each test that ends here mixes in at
    // least one mistake.
    EXPECT_GT(game->timer->totalDelay, 0) << "the wrong answers cost time";
    const std::string* shown = live[0]->FindDescendant("time")->GetComponent<engine::Text>()->DisplayedText();
    ASSERT_NE(shown, nullptr);
    // strtod reads the leading number and ignores any text after it. The margin is just over a
    // hundredth of a second.
    EXPECT_NEAR(std::strtod(shown->c_str(), nullptr), sent, 0.011) << *shown;
    auto& played = DataManager::gameData->localData.playedMiniGames;
    // Exactly one entry: the play must be remembered, and not added twice.
    EXPECT_EQ(std::count(played.begin(), played.end(), PlaySettings::miniGameTypeModel.name), 1);
  }

  ServerProcess server;
};

TEST_F(PracticePlay, HamburgerIsRebuiltLayerByLayerAndRecorded) {
  GameController* game = Start("Hamburger", "Easy");
  ASSERT_NE(game, nullptr);
  auto* burger = dynamic_cast<HamburgerController*>(game->miniGame);
  ASSERT_NE(burger, nullptr);
  const int total = burger->totalItemNumber;
  ASSERT_GE(total, 8);
  int right = 0, wrong = 0;
  for (int item = 0; item < total; ++item) {
    // The layers come in groups of meta(), and each group starts with a memorising phase that ends
    // on the ready button. With a meta of 4, that would be before items 0, 4 and 8.
    if (item % burger->meta() == 0) {
      ASSERT_TRUE(RunUntil([burger] { return burger->WaitingForReady() && burger->isEnabled; }, 10)) << item;
      if (item == 0) Shot("Hamburger_memorise");
      ASSERT_TRUE(d.Tap(burger->btnReady->Path())) << d.lastError();
    }
    // Waiting for the item number as well as for isEnabled keeps the test from tapping a plate
    // that belongs to the previous layer.
    ASSERT_TRUE(RunUntil(
        [burger, item] {
          return burger->isEnabled && burger->currentItemNumber == item &&
                 burger->hamburgerItems->childCount() > 0;
        },
        10))
        << item;
    d.Advance(0.5);
    const std::string expected = burger->ExpectedLayer();
    // Items 1, 4, 7 and so on are answered wrongly. The minimum of 8 items checked above
    // guarantees three mistakes.
    const bool answerWrong = item % 3 == 1;
    engine::Node* chosen = nullptr;
    for (size_t i = 0; i < burger->hamburgerItems->childCount(); ++i) {
      engine::Node* plate = burger->hamburgerItems->Child(i);
      if (plate->destroyed()) continue;
      // The comparison flips with the intent: for a right answer it accepts the plate named after
      // the expected layer, for a wrong one any other plate. The loop does not stop at a match, so
      // the last fitting plate is tapped.
      if ((plate->name() == "plate_" + expected) != answerWrong) chosen = plate;
    }
    ASSERT_NE(chosen, nullptr) << item;
    if (item == 2) Shot("Hamburger_plates");
    ASSERT_TRUE(d.Tap(chosen->Path())) << d.lastError();
    if (item == 1) {
      d.Advance(0.4);
      Shot("Hamburger_wrong");
    }
    (answerWrong ? wrong : right) += 1;
    d.Advance(0.1);
  }
  d.Advance(1.7);
  Shot("Hamburger_closed");
  ExpectRecorded(game, right, wrong);
  Shot("Hamburger_result");
}

TEST_F(PracticePlay, FindWinnerDealsAreWatchedAndAnswered) {
  GameController* game = Start("FindWinner", "Normal");
  ASSERT_NE(game, nullptr);
  auto* deal = dynamic_cast<FindWinnerController*>(game->miniGame);
  ASSERT_NE(deal, nullptr);
  const int total = deal->totalQuestionNumber;
  ASSERT_GE(total, 3);
  int right = 0, wrong = 0;
  for (int q = 0; q < total; ++q) {
    // The index check makes sure the question read below is number q and not the one just
    // answered.
    ASSERT_TRUE(RunUntil([deal, q] {
      return deal->isEnabled && deal->currentQuestionNumber == q && deal->question;
    })) << q;
    // Each round of dealt cards is passed with one tap on the next button, and the choices are
    // tapped only after the last round.
    const size_t rounds = deal->question->playerCards.size();
    for (size_t r = 0; r < rounds; ++r) {
      d.Advance(0.9);
      if (q == 0 && r == 0) Shot("FindWinner_deal");
      ASSERT_TRUE(d.Tap(deal->NextButton()->Path())) << d.lastError();
    }
    d.Advance(0.6);
    if (q == 0) Shot("FindWinner_question");
    // Odd questions are answered wrongly, so the minimum of three questions gives at least one
    // mistake.
    const bool answerWrong = q % 2 == 1;
    const int players = static_cast<int>(deal->question->choices.size());
    // The next player along is a wrong answer, wrapping at the end: with 3 players and a true
    // answer of 2, the tap goes to player 0.
    const int tap = answerWrong ? (deal->question->trueAnswer + 1) % players : deal->question->trueAnswer;
    ASSERT_TRUE(d.Tap(deal->objChoices->Child(static_cast<size_t>(tap))->Path())) << d.lastError();
    if (q == 1) {
      d.Advance(0.4);
      Shot("FindWinner_wrong");
    }
    (answerWrong ? wrong : right) += 1;
  }
  ExpectRecorded(game, right, wrong);
  Shot("FindWinner_result");
}

TEST_F(PracticePlay, PairsOnHardAreFoundAfterTheSwap) {
  GameController* game = Start("Pairs", "Hard");
  ASSERT_NE(game, nullptr);
  auto* pairs = dynamic_cast<PairsController*>(game->miniGame);
  ASSERT_NE(pairs, nullptr);
  const int total = pairs->totalPointNumber;
  ASSERT_GE(total, 8);
  int found = 0, mistakes = 0;
  // Each pass plays one board, and found adds up across boards until every point of the game is
  // collected.
  while (found < total) {
    ASSERT_TRUE(
        RunUntil([pairs] { return pairs->objReadyButtonInstance->activeSelf() && pairs->isEnabled; }));
    if (found == 0) Shot("Pairs_memorise");
    ASSERT_TRUE(d.Tap(pairs->objReadyButtonInstance->Path())) << d.lastError();
    d.Advance(0.7);
    if (found == 0) Shot("Pairs_swap");
    // Cards accept taps again only once canClick is set, so the swap has to finish before the
    // board is read.
    ASSERT_TRUE(RunUntil([pairs] { return pairs->canClick; }));
    d.Advance(0.5);
    // Read after the swap, because the cards' places before it no longer tell which pictures
    // match. The copy keeps the plan for this board steady while pairs are being tapped.
    const std::vector<std::string> ids = pairs->spriteIDs;
    // One mismatch first: card 0 and the first card with another picture.
    size_t other = 1;
    while (ids[other] == ids[0]) ++other;
    ASSERT_TRUE(d.Tap(pairs->Card(0)->Path())) << d.lastError();
    ASSERT_TRUE(d.Tap(pairs->Card(static_cast<int>(other))->Path())) << d.lastError();
    mistakes += 1;
    d.Advance(0.3);
    if (found == 0) Shot("Pairs_mismatch");
    // The mismatched cards have to be dealt with before the next tap counts, so the test waits for
    // clicking to be allowed again.
    ASSERT_TRUE(RunUntil([pairs] { return pairs->canClick; }));
    d.Advance(0.6);
    std::vector<bool> done(ids.size(), false);
    // Pairs each card with the first later card of the same picture. For pictures A, B, A, B it
    // taps 0 and 2, then 1 and 3.
    for (size_t a = 0; a < ids.size(); ++a) {
      if (done[a]) continue;
      for (size_t b = a + 1; b < ids.size(); ++b) {
        if (done[b] || ids[b] != ids[a]) continue;
        done[a] = done[b] = true;
        ASSERT_TRUE(d.Tap(pairs->Card(static_cast<int>(a))->Path())) << d.lastError();
        ASSERT_TRUE(d.Tap(pairs->Card(static_cast<int>(b))->Path())) << d.lastError();
        found += 1;
        // A pair a third of a second apart: quick, but no quicker than the server believes a hand.
        d.Advance(0.35);
        if (found == 3) Shot("Pairs_found");
        // Stops after one partner, so a picture that appears four times is taken as two separate
        // pairs.
        break;
      }
    }
  }
  ExpectRecorded(game, found, mistakes);
  Shot("Pairs_result");
}

TEST_F(PracticePlay, NumberOrderIsTappedBackFromMemory) {
  GameController* game = Start("SortNumbers", "Normal");
  ASSERT_NE(game, nullptr);
  auto* order = dynamic_cast<SortNumbersController*>(game->miniGame);
  ASSERT_NE(order, nullptr);
  const int total = order->totalQuestionNumber;
  ASSERT_GE(total, 3);
  int right = 0, wrong = 0;
  for (int q = 0; q < total; ++q) {
    ASSERT_TRUE(RunUntil([order, q] {
      return order->isEnabled && order->currentQuestionNumber == q && order->question;
    })) << q;
    d.Advance(0.3);
    if (q == 0) Shot("SortNumbers_memorise");
    // Every other question starts with the ready button, the rest with the first tap.
    if (q % 2 == 0) {
      ASSERT_TRUE(d.Tap(order->objReadyButtonInstance->Path())) << d.lastError();
    }
    // Copied because the last tap may move the game on to another question while this loop is
    // still using the list.
    const std::vector<int> positions = order->question->positions;
    // Questions 2, 5 and so on are answered wrongly. With at least three questions, there is
    // always one.
    const bool answerWrong = q % 3 == 2;
    for (size_t k = 0; k < positions.size(); ++k) {
      int slot = positions[k];
      // The second tap goes to the third number's place. For positions 4, 1, 6 the taps are 4 and
      // then 6, which breaks the order.
      if (answerWrong && k == 1) slot = positions[2];
      // Positions count from 1, while Slot counts from 0.
      ASSERT_TRUE(d.Tap(order->Slot(slot - 1)->Path())) << d.lastError();
      d.Advance(0.05);
      if (q == 0 && k == 2) {
        d.Advance(0.3);
        Shot("SortNumbers_answering");
      }
      // One wrong tap settles the question, so the remaining numbers are not tapped and the
      // question adds a single mistake.
      if (answerWrong && k == 1) break;
    }
    if (q == 2) {
      d.Advance(0.35);
      Shot("SortNumbers_wrong");
    }
    (answerWrong ? wrong : right) += 1;
  }
  ExpectRecorded(game, right, wrong);
  Shot("SortNumbers_result");
}

// The quiz on its own screen object, signed in as a guest of the real server.
class RpsQuiz : public PracticePlay {
 protected:
  // Puts the quiz prefab on a canvas of its own, without the practice flow of Start. It does not
  // begin the quiz: the caller still has to call GoToGame.
  RPSController* Open() {
    RegisterMiniGameComponents();
    if (DataManager::gameData->user.token.empty()) {
      bool done = false;
      Zekora::Controllers::WebServiceController<Zekora::Models::UserModel> guest;
      engine::Node* owner = d.world().CreateNode("guest");
      // Both callbacks set done, so a refused request ends the wait at once instead of running it
      // to its time limit. They capture locals by reference, which is why the wait below comes
      // before the block ends.
      guest.Request(
          owner, "/user_management/create_random_user/", "GET", false,
          [&](long long, Zekora::Models::UserModel u) {
            DataManager::gameData->user = u;
            done = true;
          },
          [&](long long, std::string, std::optional<Zekora::Models::IQModel>) { done = true; });
      EXPECT_TRUE(RunUntil([&] { return done; }));
    }
    engine::Node* canvas = d.world().CreateNode("Canvas");
    canvas->rect.anchorMin = {0, 0};
    canvas->rect.anchorMax = {1, 1};
    canvas->rect.sizeDelta = {0, 0};
    engine::Node* quiz = d.world().Instantiate("MiniGames/MainPrefabs/RPS", canvas);
    EXPECT_NE(quiz, nullptr);
    d.Advance(0.05);
    return quiz != nullptr ? quiz->GetComponent<RPSController>() : nullptr;
  }
  // Answers the hand on screen, right or wrong, by tapping a button.
  void Answer(RPSController* q, bool right) {
    // Reads the hand at the quiz's current index, so it must be called while a question is still
    // open.
    const auto& h = q->RPS_Details[static_cast<size_t>(q->currentQuestionNumber)];
    const int good = *RPSController::RightAnswer(h.handType, h.color);
    // Any button other than the good one is wrong, and adding 1 modulo 3 always gives another: 0
    // becomes 1, and 2 becomes 0.
    ASSERT_TRUE(d.Tap(q->AnswerButton(right ? good : (good + 1) % 3)->Path())) << d.lastError();
    d.Advance(0.05);
  }
};

TEST_F(RpsQuiz, HandsFromTheServerAreAnsweredAndNeverMoreThanTen) {
  RPSController* q = Open();
  ASSERT_NE(q, nullptr);
  // The second argument comes back as first_question_id in the request and the fourth as limit, as
  // the check below shows.
  q->GoToGame(true, 1, 0, 12, false);
  ASSERT_TRUE(RunUntil([q] { return q->totalQuestionNumber > 0; }));
  EXPECT_EQ(q->lastRequest, "/api/mg/rps/?limit=12&first_question_id=1");
  ASSERT_EQ(q->totalQuestionNumber, 12);
  d.Advance(0.3);
  Shot("RPS_play");
  int right = 0, wrong = 0;
  // Twelve hands were loaded but only ten are played. Indexes 1, 4 and 7 are answered wrongly,
  // which makes 7 right and 3 wrong.
  for (int i = 0; i < 10; ++i) {
    const auto& h = q->RPS_Details[static_cast<size_t>(i)];
    EXPECT_EQ(q->question_hand_background_object->GetComponent<engine::Image>()->sprite,
              h.color ? q->blue_hand_background : q->red_hand_background)
        << i;
    // The order matters: handType is used as the index, with rock at 0, paper at 1 and scissors at
    // 2.
    const std::string hands[] = {q->questions_rock, q->questions_paper, q->questions_scissors};
    EXPECT_EQ(q->question_hand_object->GetComponent<engine::Image>()->sprite, hands[h.handType]) << i;
    const bool answerRight = i % 3 != 1;
    Answer(q, answerRight);
    (answerRight ? right : wrong) += 1;
  }
  EXPECT_EQ(q->rightAnswers, right);
  EXPECT_EQ(q->wrongAnswers, wrong);
  EXPECT_FALSE(q->question_hand_object->activeSelf()) << "no eleventh hand";
  // The eleventh question was sent but is never shown: any answer to it is wrong.
  const auto& eleventh = q->RPS_Details[10];
  ASSERT_TRUE(d.Tap(q->AnswerButton(*RPSController::RightAnswer(eleventh.handType, eleventh.color))->Path()));
  EXPECT_EQ(q->rightAnswers, right);
  EXPECT_EQ(q->wrongAnswers, wrong + 1);
}

TEST_F(RpsQuiz, ThePlayEntryOpensTheQuizOnItsOwnScreen) {
  // Starts with text in it, so the wait below cannot succeed until the callback has reported an
  // empty error.
  std::string error = "not yet";
  StartPracticePlay(d.world(), "RPS", "Easy", [&](std::string e) { error = e; });
  RPSController* quiz = nullptr;
  ASSERT_TRUE(RunUntil([&] {
    // Looked up afresh on each check, because the quiz node appears only after the entry has done
    // its work.
    engine::Node* n = d.world().Find("Canvas/quiz");
    quiz = n != nullptr ? n->GetComponent<RPSController>() : nullptr;
    return error.empty() && quiz != nullptr && quiz->totalQuestionNumber > 0;
  })) << error;
  EXPECT_EQ(quiz->totalQuestionNumber, RPSController::kMaxHands);
  Answer(quiz, true);
  Answer(quiz, false);
  EXPECT_EQ(quiz->rightAnswers, 1);
  EXPECT_EQ(quiz->wrongAnswers, 1);
}

// A stand-in for the quiz's endpoint: the first `failures` requests fail, the rest get `count` hands.
class FakeRps {
 public:
  FakeRps(int failures, int count) : failures_(failures), count_(count) {
    // The handler runs on the server's own threads while the test reads from another, so the lock
    // covers both the request list and the failure countdown.
    server_.Get("/api/mg/rps/", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(mutex_);
      // Recorded before the failure check, so failed requests are listed too and a retry can be
      // compared with its first attempt.
      targets_.push_back(req.target);
      if (failures_ > 0) {
        --failures_;
        res.status = 500;
        res.set_content(R"({"status":500,"description":"خطا"})", "application/json");
        return;
      }
      // Builds rock hands with ids from 1 and alternating colours: a count of 3 gives blue, red,
      // blue.
      std::string body = "[";
      for (int i = 0; i < count_; ++i)
        body += (i ? "," : "") + std::string(R"({"id":)") + std::to_string(i + 1) +
                R"(,"hand_type":0,"color":)" + (i % 2 == 0 ? "true" : "false") + "}";
      res.set_content(body + "]", "application/json");
    });
    // The system picks a free port, so parallel runs do not collide.
    port_ = server_.bind_to_any_port("127.0.0.1");
    // Listening blocks until the server is stopped, so it gets its own thread. The constructor
    // returns only once the server is running, so url() can be used straight away.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~FakeRps() {
    // Stopping makes the listening call return. Without it the join would never end, and
    // destroying a thread that was not joined would terminate the program.
    server_.stop();
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<std::string> targets() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns a copy made under the lock, so the caller can compare it while further requests
    // arrive.
    return targets_;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> targets_;
  int failures_, count_, port_ = 0;
};

TEST_F(RpsQuiz, AFailedFetchIsRetriedWithTheSameRequestAndThreeHandsEndTheQuiz) {
  FakeRps fake(1, 3);
  DataManager::gameData->user.token = "guest-token";
  Zekora::Web::WebService::BASE_URL = fake.url();
  RPSController* q = Open();
  ASSERT_NE(q, nullptr);
  q->GoToGame(true, 0, 0, 10, false);
  engine::Node* retry = nullptr;
  // The condition assigns as well as tests, so retry holds the dialog's button once the wait
  // succeeds.
  ASSERT_TRUE(RunUntil([&] { return (retry = q->mainContainer->FindDescendant("btn_ok")) != nullptr; }))
      << "the check-your-connection dialog";
  EXPECT_EQ(q->totalQuestionNumber, 0);
  d.Advance(0.5);
  Shot("RPS_retry");
  ASSERT_TRUE(d.Tap(retry->Path())) << d.lastError();
  ASSERT_TRUE(RunUntil([q] { return q->totalQuestionNumber == 3; }));
  EXPECT_EQ(fake.targets(), (std::vector<std::string>{"/api/mg/rps/?limit=10&first_question_id=0",
                                                      "/api/mg/rps/?limit=10&first_question_id=0"}));
  // Blue rock wants paper, red rock scissors.
  for (int answer : {RPSController::Paper, RPSController::Scissors, RPSController::Rock}) {
    // The third hand is blue rock again, which wants paper, so tapping Rock is the one mistake: 2
    // right and 1 wrong.
    ASSERT_TRUE(d.Tap(q->AnswerButton(answer)->Path())) << d.lastError();
    d.Advance(0.05);
  }
  EXPECT_EQ(q->rightAnswers, 2);
  EXPECT_EQ(q->wrongAnswers, 1);
  EXPECT_FALSE(q->question_hand_object->activeSelf()) << "no fourth hand";
  ASSERT_TRUE(d.Tap(q->AnswerButton(RPSController::Paper)->Path()));
  EXPECT_EQ(q->wrongAnswers, 2) << "a tap with no hand shown is wrong";
}

}  // namespace
}  // namespace play_test
