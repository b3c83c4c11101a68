// One practice play per mini-game against a real server: fetched, answered through the
// testing driver (some right, some wrong), recorded, and its records shown.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "ServerProcess.h"
#include "client/core/store/DataManager.h"
#include "client/core/web/WebService.h"
#include "client/matches/GameController.h"
#include "client/matches/PlayMiniGameEntry.h"
#include "client/matches/TimerController.h"
#include "client/minigames/spider/SpiderController.h"
#include "client/minigames/trash/TrashController.h"
#include "client/shell/MessageController.h"
#include "client/shell/SmallControllers.h"
#include "engine/core/node.h"
#include "engine/platform/audio.h"
#include "engine/render/sdl/media_install.h"
#include "engine/render/sdl/offscreen_shot.h"
#include "engine/testing/driver.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"

namespace play_test {
namespace {

using namespace Zekora::Controllers;
using Project::Common::Controllers::DataManager;

// Each test gets its own server process, client data folder and world. Unlike GameScreen, whose
// replies are fixed, the questions and their number come from the server, so the tests work out
// their expected figures while they play.
class PlayFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps gtest from running the test body, so no play is attempted
    // without a server.
    ASSERT_TRUE(server.ready()) << "norvane-server did not start";
    dir_ = std::filesystem::temp_directory_path() / ("norvane-play-client-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    DataManager::SetDataFolder(dir_.string());
    DataManager::gameData = Zekora::Models::GameData{};
    MessageController::ClearQueue();
    Zekora::Web::WebService::BASE_URL = server.url();
    Zekora::Web::WebService::baseUrlFixed = true;
    // Pictures and shaped text only matter to the saved screens.
    if (std::getenv("NORVANE_PLAY_SHOTS") != nullptr) engine::media::Install();
    engine::SetAudioDevice(std::make_shared<engine::SilentAudioDevice>());
    RegisterShellComponents();
    Zekora::Web::WebService::EnsurePumped(d.world());
  }
  void TearDown() override {
    MessageController::ClearQueue();
    DataManager::gameData.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // Runs frames until `ready` holds; the server answers in real time.
  bool RunUntil(const std::function<bool()>& ready, double seconds = 20) {
    // The limit is in wall-clock seconds, while each turn moves the game by 0.05 s and sleeps 2
    // ms. The game can therefore run up to 25 times as fast as real time, and 20 s may cover up to
    // about 500 s of play.
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (ready()) return true;
      d.Advance(0.05);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // One last look, for a condition that came true during the final turn.
    return ready();
  }
  // Opens a practice play by name and leaves the training panel. The callback reports an empty
  // string on success, so `error` starts as "not yet" to tell success from a callback that has not
  // run. Returns null when no game screen came up.
  GameController* Start(const std::string& name, const std::string& difficulty) {
    std::string error = "not yet";
    StartPracticePlay(d.world(), name, difficulty, [&](std::string e) { error = e; });
    EXPECT_TRUE(RunUntil([&] { return error.empty() && GameController::instance != nullptr; })) << error;
    GameController* game = GameController::instance;
    if (game == nullptr) return nullptr;
    EXPECT_TRUE(RunUntil([&] { return game->isQuestionsLoaded; }));
    d.Advance(0.1);
    EXPECT_EQ(d.TextOf("Canvas/objMinigameTraining/btnStart/btnStartLabel"), "یاد گرفتم!");
    EXPECT_TRUE(d.Tap("Canvas/objMinigameTraining/btnStart")) << d.lastError();
    EXPECT_TRUE(game->started);
    return game;
  }
  // The loading panel is also hidden during play, so the result panel has to be up as well before
  // the play counts as recorded.
  bool Recorded(GameController* game) {
    return RunUntil([game] {
      return game->objLoading != nullptr && !game->objLoading->activeSelf() &&
             game->finishCanvas->activeSelf();
    });
  }
  // With NORVANE_PLAY_SHOTS set to a folder, the screens along the way are saved there to look at.
  void Shot(const std::string& name) {
    const char* folder = std::getenv("NORVANE_PLAY_SHOTS");
    if (folder == nullptr) return;
    std::string error;
    if (!engine::media::SaveFramePng(d.world().lastDrawList(), std::string(folder) + "/" + name + ".png",
                                     error))
      ADD_FAILURE() << error;
  }
  std::string Result(GameController* game, const std::string& name) { return game->ResultText(name); }
  // Skips rows already marked destroyed, which can still be among the children when the list is
  // read.
  size_t RecordRows(GameController* game) {
    engine::Node* rows = game->scoresList->FindDescendant("rows");
    size_t n = 0;
    for (size_t i = 0; i < rows->childCount(); ++i) n += !rows->Child(i)->destroyed();
    return n;
  }

  ServerProcess server;
  engine::TestDriver d;

 private:
  std::filesystem::path dir_;
};

// Questions 1, 4, 7 and so on are answered wrongly. With five questions that makes 3 right and 2
// wrong, or 60%.
TEST_F(PlayFlow, SpiderPracticeIsAnsweredRecordedAndRanked) {
  GameController* game = Start("Spider", "Normal");
  ASSERT_NE(game, nullptr);
  auto* spider = dynamic_cast<SpiderController*>(game->miniGame);
  ASSERT_NE(spider, nullptr);
  const int total = static_cast<int>(game->questions.size());
  // At least three questions, so both right and wrong answers occur.
  ASSERT_GT(total, 2);
  int right = 0, wrong = 0;
  for (int q = 0; q < total; ++q) {
    ASSERT_TRUE(RunUntil([spider] { return spider->isEnabled && spider->question.has_value(); }, 10)) << q;
    // Read before the tap, after which the question can change.
    const int answer = spider->question->trueAnswer;
    const int n = static_cast<int>(spider->allVertLines.size());
    const bool answerWrong = q % 3 == 1;
    // The next thread, wrapping round: with four threads and the answer 3 it taps 0.
    const int tap = answerWrong ? (answer + 1) % n : answer;
    if (q == 1) Shot("spider_play");
    ASSERT_TRUE(d.Tap(spider->ThreadButton(tap)->Path())) << d.lastError();
    if (q == 1) {
      d.Advance(0.5);
      Shot("spider_wrong");
    }
    (answerWrong ? wrong : right) += 1;
    // Lets the tap take effect, so the next wait is not met by the question just answered.
    d.Advance(0.1);
  }
  ASSERT_TRUE(Recorded(game));
  d.Advance(2.5);
  Shot("spider_result");
  EXPECT_EQ(Result(game, "correct_number"), std::to_string(right));
  EXPECT_EQ(Result(game, "incorrect_number"), std::to_string(wrong));
  // Whole-number division cuts the fraction, as the screen does: 2 of 3 gives 66.
  EXPECT_EQ(Result(game, "accuracy"), std::to_string(right * 100 / total) + "%");
  EXPECT_NE(Result(game, "mean_time").find(" ثانیه"), std::string::npos);
  // The only player of this mini-game ranks first: one row, its own, animated.
  EXPECT_EQ(RecordRows(game), 1u);
  EXPECT_EQ(game->scoresList->FindDescendant("rows")->Child(0)->tag(), "new_score_item");
  EXPECT_TRUE(game->objResetButton->activeSelf() == PlaySettings::miniGameTypeModel.isUnlocked);
  EXPECT_TRUE(game->btnBack->activeSelf());
  auto& played = DataManager::gameData->localData.playedMiniGames;
  // Exactly one entry: the play must be listed, and not twice.
  EXPECT_EQ(std::count(played.begin(), played.end(), "Spider"), 1);
}

// Even items are dragged and odd ones answered by tapping a bin. Items 2, 6, 10 and so on go to a
// wrong bin, so the wrong answers are all drags.
TEST_F(PlayFlow, TrashPracticeByDragsAndTapsIsRecorded) {
  GameController* game = Start("Trash", "Easy");
  ASSERT_NE(game, nullptr);
  auto* trash = dynamic_cast<TrashController*>(game->miniGame);
  ASSERT_NE(trash, nullptr);
  // Counts items and not questions, since one question can hold several pieces. More than three
  // guarantees that item 2, the first wrong one, is reached.
  const int total = trash->totalItemNumber;
  ASSERT_GT(total, 3);
  int right = 0, wrong = 0;
  for (int item = 0; item < total; ++item) {
    ASSERT_TRUE(RunUntil([trash] { return trash->isEnabled && trash->FrontPiece() != nullptr; }, 10)) << item;
    // Looked up before the answer, because answering moves the current item on.
    int expected = trash->question->TrashesCategory[static_cast<size_t>(trash->CurrentItemInQuestion())];
    if (item == 1) Shot("trash_play");
    const bool answerWrong = item % 4 == 2;
    int chosen = expected;
    // Ends with the last bin whose category differs from the expected one.
    if (answerWrong)
      for (auto& [c, bin] : trash->bins)
        if (c != expected) chosen = c;
    engine::Node* bin = trash->bins.at(chosen);
    if (item % 2 == 0) {
      engine::Node* piece = trash->FrontPiece();
      // The way from the piece to the bin, so the drag ends on the bin's own position.
      engine::Vec2 delta = bin->WorldPosition() - piece->WorldPosition();
      ASSERT_TRUE(d.Drag(piece->Path(), delta, 0.3)) << d.lastError();
    } else {
      ASSERT_TRUE(d.Tap(bin->Path())) << d.lastError();
    }
    (answerWrong ? wrong : right) += 1;
    d.Advance(0.1);
  }
  ASSERT_TRUE(Recorded(game));
  d.Advance(2.5);
  Shot("trash_result");
  EXPECT_EQ(Result(game, "correct_number"), std::to_string(right));
  EXPECT_EQ(Result(game, "incorrect_number"), std::to_string(wrong));
  EXPECT_EQ(RecordRows(game), 1u);
  EXPECT_TRUE(game->btnBack->activeSelf());
}

}  // namespace
}  // namespace play_test
