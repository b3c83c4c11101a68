/*
 * Lets a mini-game be tested without the real game screen. The fixture owns the world and a
 * full-size canvas, and Attach gives a game one recorder that serves as both its controller and
 * its progress view. What the game then asks for lands in the recorder's public fields, which a
 * test reads after Advance has stepped the world. Right and wrong counts go to static PlaySettings
 * fields instead, so SetUp has to zero them for each test. The recorder needs its world and holder
 * pointers set before a game calls it, because it stamps calls with world time and runs delayed
 * callbacks there.
 */
#pragma once
// A headless world with a fresh store and a runner that records what a mini-game asks of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/core/store/DataManager.h"
#include "client/matches/PlaySettings.h"
#include "client/minigames/MiniGameComponents.h"
#include "client/minigames/MiniGameController.h"
#include "engine/core/node.h"
#include "engine/core/world.h"
#include "engine/sequence/sequence.h"

namespace minigame_test {

using Zekora::Models::QuestionModel;

// The stamp is world time, so it moves only when the world is stepped, and a test can check the
// spacing of calls as well as their order.
struct Call {
  std::string what;
  double at = 0;
};

class RecordingRunner : public Zekora::Controllers::MiniGameRunner,
                        public Zekora::Controllers::QuizProgressView {
 public:
  engine::World* world = nullptr;
  engine::Node* holder = nullptr;
  std::vector<Call> calls;
  // An absent pause is stored as nullopt, so a test can tell a game that left the pause out from
  // one that asked for exactly one second.
  std::vector<std::optional<float>> markPauses;
  std::vector<size_t> markFalseCounts, markTrueCounts;
  std::string finishCategory;
  // The -1 values mean that no finish has been recorded yet. A second finish overwrites the
  // details but still raises finishes, which is how a double finish shows up.
  int finishSpecial = -1, finishMovers = -1, finishes = 0;
  size_t finishDeletable = 0;
  std::vector<Zekora::Models::GameThemeModel> themes;
  std::vector<std::string> sounds;
  std::vector<int> iconNumbers;
  std::vector<bool> iconVerdicts;
  int renderedIcons = -1;

  void Log(const std::string& w) { calls.push_back({w, world->time()}); }
  // Compares the whole text, so a load of five questions is counted under "OnQuestionLoaded 5" and
  // not under the bare name.
  size_t Count(const std::string& w) const {
    size_t n = 0;
    for (auto& c : calls) n += c.what == w;
    return n;
  }

  void AddDelay() override { Log("AddDelay"); }
  // Keeps the counts where the game screen keeps them, so a test reads them as it would there.
  void CountAnswer(bool right) override {
    Log(right ? "Right" : "Mistake");
    using PS = Zekora::Controllers::PlaySettings;
    (right ? PS::correctAnswerNumber : PS::mistakeAnswerNumber) += 1;
  }
  void ShowTrueAndFalseAnswer(std::vector<engine::Node*> falseObjs, std::vector<engine::Node*> trueObjs,
                              std::optional<float> pauseTime, std::function<void()> onFinish) override {
    Log("Mark");
    markPauses.push_back(pauseTime);
    markFalseCounts.push_back(falseObjs.size());
    markTrueCounts.push_back(trueObjs.size());
    // The game's callback runs only after the pause, or one second if none was given, so a game
    // waiting for it stays put until the test advances the world.
    world->StartSequence(holder, Wait(pauseTime.value_or(1.f), std::move(onFinish)), "marks");
  }
  // A coroutine that takes its arguments by value, so the callback lives in the coroutine's frame
  // after the call that started it has returned.
  static engine::Sequence Wait(float seconds, std::function<void()> done) {
    co_await engine::Wait(seconds);
    if (done) done();
  }
  void TurnOffTimer() override { Log("TurnOffTimer"); }
  void OnQuestionLoaded(int total) override { Log("OnQuestionLoaded " + std::to_string(total)); }
  void FinishMiniGame(const std::string& category, std::vector<engine::Node*> deletable, int special,
                      int movers) override {
    Log("Finish");
    ++finishes;
    finishCategory = category;
    finishDeletable = deletable.size();
    finishSpecial = special;
    finishMovers = movers;
  }
  void ShowFreezeTimeTutorial(int, int) override { Log("FreezeTutorial"); }
  void PlaySound(const std::string& clip, float) override { sounds.push_back(clip); }
  void SetGameTheme(const Zekora::Models::GameThemeModel& t) override { themes.push_back(t); }
  void ShowSpecialBackground(const std::string&) override { Log("SpecialBackground"); }
  engine::Node* moverContainer = nullptr;  // set to let mover items fly
  std::optional<MoverSpawn> MoverItemSpawn() override {
    // Without a container the game is told there is nowhere to spawn from, so flying items are off
    // unless a test sets one.
    if (moverContainer == nullptr) return std::nullopt;
    MoverSpawn s;
    s.templatePath = "MiniGames/Parts/MoverItem";
    s.container = moverContainer;
    s.positions[0] = {200, 120};
    s.positions[1] = {880, 120};
    return s;
  }
  void RenderQuestionIcons(int total, const std::vector<QuestionModel>*, int, float) override {
    renderedIcons = total;
  }
  void ChangeQuestionIcon(bool isTrue, int qNumber, engine::Vec2) override {
    iconNumbers.push_back(qNumber);
    iconVerdicts.push_back(isTrue);
  }
};

class MiniGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Zekora::Controllers::RegisterMiniGameComponents();
    // The process id keeps test programs running side by side apart, and the counter does the same
    // for tests within one process.
    dir_ = std::filesystem::temp_directory_path() /
           ("norvane-minigame-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::create_directories(dir_);
    Project::Common::Controllers::DataManager::SetDataFolder(dir_.string());
    Project::Common::Controllers::DataManager::gameData = Zekora::Models::GameData{};
    Project::Common::Controllers::DataManager::gameData->challenge.reset();
    using PS = Zekora::Controllers::PlaySettings;
    PS::correctAnswerNumber = PS::mistakeAnswerNumber = PS::trueQC = 0;
    world = std::make_unique<engine::World>();
    canvas = world->CreateNode("Canvas");
    // Anchors at opposite corners with no extra size stretch the canvas over the whole area.
    canvas->rect.anchorMin = {0, 0};
    canvas->rect.anchorMax = {1, 1};
    canvas->rect.sizeDelta = {0, 0};
    runner.world = world.get();
    runner.holder = canvas->CreateChild("runner");
    world->Step(0);
  }
  void TearDown() override {
    // The world goes before the store, so anything its components read from gameData while being
    // destroyed is still there.
    world.reset();
    Project::Common::Controllers::DataManager::gameData.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  void Advance(double seconds) {
    // Rounds to the nearest frame: 0.35 s gives 21 frames, while 0.005 s gives none and leaves the
    // world unstepped.
    int frames = static_cast<int>(seconds * 60 + 0.5);
    for (int i = 0; i < frames; ++i) world->Step(1.f / 60.f);
  }
  template <class T>
  T* Attach(T* game) {
    game->gameController = &runner;
    game->quizProgress = &runner;
    return game;
  }
  static std::vector<QuestionModel> Questions(int count, int meta, const std::string& data = "{}") {
    std::vector<QuestionModel> qs;
    for (int i = 0; i < count; ++i) {
      QuestionModel q;
      // Ids count from 1, and every question shares the same data and meta.
      q.id = i + 1;
      q.data = data;
      q.meta = meta;
      qs.push_back(q);
    }
    return qs;
  }

  std::unique_ptr<engine::World> world;
  engine::Node* canvas = nullptr;
  RecordingRunner runner;

 private:
  std::filesystem::path dir_;
  static inline int counter_ = 0;
};

}  // namespace minigame_test
