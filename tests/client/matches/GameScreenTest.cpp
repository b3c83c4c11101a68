// The game screen against a small stand-in server with fixed replies: penalties, helps, the
// end of a count-down, and the answers of the recording and try-again requests.
#include <gtest/gtest.h>
#include <httplib.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <thread>

#include "client/core/store/DataManager.h"
#include "client/core/web/WebService.h"
#include "client/matches/GameController.h"
#include "client/matches/TimerController.h"
#include "client/minigames/spider/SpiderController.h"
#include "client/shell/GameAnalytics.h"
#include "client/shell/MessageController.h"
#include "client/shell/SmallControllers.h"
#include "client/shell/TopBarController.h"
#include "engine/core/node.h"
#include "engine/platform/audio.h"
#include "engine/platform/platform.h"
#include "engine/testing/driver.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace play_test {
namespace {

using namespace Zekora::Controllers;
using Project::Common::Controllers::DataManager;

// Keeps the design events the screen raises.
class DesignEvents : public Zekora::Platform::AnalyticsService {
 public:
  // Ids and values in the order they were raised; an event without a value keeps an empty
  // optional.
  std::vector<std::pair<std::string, std::optional<double>>> events;
  std::vector<std::string> spent;
  void SetCustomUserId(const std::string&) override {}
  void SetCustomDimension(int, const std::string&) override {}
  void Initialize() override {}
  void DesignEvent(const std::string& id, std::optional<double> v) override { events.emplace_back(id, v); }
  // Joins type, item and amount into one string, such as "Help:FreezeTime:15". The amount is cut
  // to a whole number, and the flow and the first text argument are not kept.
  void ResourceEvent(Zekora::Platform::ResourceFlow, const std::string&, double amount,
                     const std::string& type, const std::string& item) override {
    spent.push_back(type + ":" + item + ":" + std::to_string(static_cast<int>(amount)));
  }
  void ProgressionEvent(Zekora::Platform::ProgressionStatus, const std::string&, const std::string&,
                        const std::string&, std::optional<int>) override {}
  void ErrorEvent(Zekora::Platform::ErrorSeverity, const std::string&) override {}
  void AdEvent(Zekora::Platform::AdAction, Zekora::Platform::AdType, const std::string&,
               const std::string&) override {}
  void StartTimer(const std::string&) override {}
  void PauseTimer(const std::string&) override {}
  void ResumeTimer(const std::string&) override {}
  std::optional<long long> StopTimer(const std::string&) override { return std::nullopt; }
  Zekora::Platform::RemoteConfigStore& RemoteConfigs() override { return store_; }
  // Looks up the first event with this id. An event raised without a value gives -1 and an id that
  // was not raised gives an empty optional, so a bare EXPECT_TRUE on the result asks whether the
  // event happened, and a value of 0 still passes it.
  std::optional<double> Value(const std::string& id) const {
    for (auto& [k, v] : events)
      if (k == id) return v.value_or(-1);
    return std::nullopt;
  }

 private:
  // RemoteConfigs hands out a reference to this member, so it has to live as long as the service
  // does.
  Zekora::Platform::RemoteConfigStore store_;
};

// Answers the game screen's requests with what the test sets.
class StandIn {
 public:
  int setTimeStatus = 200;
  std::string setTimeBody = R"({"status":"ok","can_try_again":true})";
  int tryAgainStatus = 200;
  bool failTryAgainQuestions = false;  // question requests with try_again=True answer 500
  std::string tryAgainBody = R"({"status":"ok","description":"","coin":0})";
  std::string recordsBody = R"([{"time":3,"place":1},{"time":3,"place":1}])";
  // One entry per noted request in order of arrival, with the try_again value appended when the
  // request had one. Guarded by m_; tests read it through Count.
  std::vector<std::string> paths;
  std::string challengeId, token;

  // Registers the routes first, then binds, then starts the listening thread. Binding happens on
  // the constructing thread, so port_ is known and url() is usable as soon as the constructor
  // returns.
  StandIn() {
    // Three alike questions with two positions and the right answer 1, so position 0 is the wrong
    // one. The "data" member is itself JSON kept as a string, so dump() escapes it and the client
    // has to parse twice.
    nlohmann::json qs = nlohmann::json::array();
    for (int i = 0; i < 3; ++i)
      qs.push_back(
          {{"id", i + 1},
           {"meta", 0},
           {"is_special", false},
           {"mover_item", false},
           {"data",
            R"({"id":1,"max_positions":2,"cobweb_position":[[0]],"fake_cobweb_position":[[]],"spider_position":0,"true_answer":1})"}});
    questions_ = qs.dump();
    server_.Get("/minigame/get_question/", [this](const httplib::Request& r, httplib::Response& res) {
      Note(r);
      // Only the value "True" fails. A request without the parameter, or with "False", still gets
      // the questions, which lets a test follow the screen's recovery from the failure.
      if (failTryAgainQuestions && r.has_param("try_again") && r.get_param_value("try_again") == "True") {
        res.status = 500;
        res.set_content(R"({"status":"error","description":"","coin":0})", "application/json");
        return;
      }
      res.set_content(questions_, "application/json");
    });
    server_.Get("/competition/set-handler/", [this](const httplib::Request& r, httplib::Response& res) {
      Note(r);
      res.status = setTimeStatus;
      res.set_content(setTimeBody, "application/json");
    });
    server_.Put("/competition/try_again/", [this](const httplib::Request& r, httplib::Response& res) {
      Note(r);
      res.status = tryAgainStatus;
      res.set_content(tryAgainBody, "application/json");
    });
    server_.Post("/minigame/add_exercise_record/", [this](const httplib::Request& r, httplib::Response& res) {
      Note(r);
      res.set_content(recordsBody, "application/json");
    });
    server_.set_keep_alive_timeout(1);  // the client keeps its connection; stop soon anyway
    server_.Post("/event/create_challenge_record/",
                 [this](const httplib::Request& r, httplib::Response& res) {
                   Note(r);
                   // Note has taken and released m_ by now. A std::mutex cannot be locked twice by
                   // one thread, so this lock must come after that call.
                   std::lock_guard<std::mutex> lock(m_);
                   challengeId = r.has_param("challenge_id") ? r.get_param_value("challenge_id") : "";
                   token = r.has_param("token") ? r.get_param_value("token") : "";
                   res.set_content(R"({"time":4,"place":2})", "application/json");
                 });
    // The system picks a free port, so test processes running side by side do not compete for one.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~StandIn() {
    // stop() makes the listening call return, which lets join() finish. Joining first would wait
    // for ever, and destroying the thread unjoined would end the process.
    server_.stop();
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Matches by prefix: the bare "/minigame/get_question/" also counts requests noted with a
  // try_again suffix, while the suffixed form counts just those. After one plain request, one with
  // True and one with False, the bare path gives 3 and each suffixed one gives 1.
  size_t Count(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_);
    size_t n = 0;
    for (auto& p : paths) n += p.rfind(path, 0) == 0;
    return n;
  }

 private:
  // Takes m_ itself, so a handler must not hold the lock when calling it. Of the query, only
  // try_again is kept in the note.
  void Note(const httplib::Request& r) {
    std::lock_guard<std::mutex> lock(m_);
    paths.push_back(r.has_param("try_again") ? r.path + "?try_again=" + r.get_param_value("try_again")
                                             : r.path);
  }
  httplib::Server server_;
  std::thread thread_;
  std::mutex m_;
  std::string questions_;
  int port_ = 0;
};

class GameScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's data
    // folder.
    dir_ = std::filesystem::temp_directory_path() / ("norvane-game-screen-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    DataManager::SetDataFolder(dir_.string());
    DataManager::gameData = Zekora::Models::GameData{};
    auto& data = *DataManager::gameData;
    data.user.token = "t";
    data.user.level = 1;
    // The balances expected below start from these numbers: halving penalties leaves 100 - 10 =
    // 90, freezing leaves 100 - 15 = 85 and a paid restart leaves 100 - 40 = 60.
    data.user.coin = 100;
    data.config.CostHelpDecreaseWrongTime = 10;
    // Halves the mini-game's wrong-answer delay of 2 s to 1 s once the help is bought.
    data.config.HelpHelpDecreaseWrongTimeRatio = 0.5f;
    data.config.CostHelpFreezeTime = 15;
    data.config.HelpFreezeTimeSecond = 2;
    data.config.costTryAgain = 40;
    data.information.finishFirstSet = true;  // no tutorial over the result panel
    MessageController::ClearQueue();
    Zekora::Web::WebService::BASE_URL = server.url();
    Zekora::Web::WebService::baseUrlFixed = true;
    engine::SetAudioDevice(std::make_shared<engine::SilentAudioDevice>());
    // A plain pointer to a member of this fixture; TearDown clears it before the member is
    // destroyed.
    GameAnalytics::service = &analytics;
    RegisterShellComponents();
    RegisterGameScreenComponents();
    Zekora::Web::WebService::EnsurePumped(d.world());

    Zekora::Models::MiniGameTypeModel spider;
    spider.id = 1;
    spider.name = "Spider";
    spider.persianName = "عنکبوت";
    spider.questionNumber = 3;
    spider.wrongDelay = 2;
    spider.isUnlocked = true;
    PlaySettings::miniGameTypeModel = spider;
    PlaySettings::questionMode = PlayEnums::QuestionMode::Competition;
    PlaySettings::scoringMethod = PlayEnums::ScoringMethod::Time;
    PlaySettings::difficultyLevel = PlayEnums::DifficultyMode::Easy;
    // No limit: the clock counts up and penalties are added. The count-down tests set a number of
    // seconds here together with QuestionCount scoring.
    PlaySettings::answeringTime = 0;
    PlaySettings::setID = 5;
    PlaySettings::game = Zekora::Models::GameModel{};
    PlaySettings::game->id = 3;
    PlaySettings::CanUseHelpWrongTime = true;
    PlaySettings::CanUseHelpFreezeTime = true;
  }
  void TearDown() override {
    GameAnalytics::service = nullptr;
    MessageController::ClearQueue();
    DataManager::gameData.reset();
    // With an error code, remove_all reports a failed clean-up through it instead of throwing out
    // of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // Runs the screen until `ready`. While a request is out, frames of no length let its answer
  // arrive without moving the game's clock; otherwise the clock moves in fixed frames, for at
  // most `seconds` of game time. The wall clock only guards against a stand-in that never
  // answers.
  bool RunUntil(const std::function<bool()>& ready, double seconds = 10) {
    Zekora::Platform::HttpClient& http = Zekora::Web::WebService::Http();
    const double end = d.world().time() + seconds;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!ready()) {
      // The game-time limit is checked only while nothing is in flight, so a slow answer cannot
      // use up `seconds`. Moving the clock here would also add network delay to the play times
      // that tests compare.
      if (http.InFlightCount() > 0) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        http.Wait(5);
        d.world().Step(0);
      } else {
        if (d.world().time() >= end) return false;
        d.Frame();
      }
    }
    return true;
  }
  // Starts the scene, waits for the questions, leaves the training panel through its button and
  // fills in `spider`. It uses EXPECT because gtest's ASSERT macros need a void function; callers
  // must therefore check the result for null before going on.
  GameController* Play() {
    EXPECT_TRUE(d.StartScene("game"));
    GameController* game = GameController::instance;
    if (game == nullptr) return nullptr;
    EXPECT_TRUE(RunUntil([game] { return game->isQuestionsLoaded; }));
    EXPECT_TRUE(d.Tap("Canvas/objMinigameTraining/btnStart")) << d.lastError();
    spider = dynamic_cast<SpiderController*>(game->miniGame);
    EXPECT_NE(spider, nullptr);
    // The clock reads this test's time.
    game->timer->now = [this] { return d.world().time(); };
    // Started over after the clock source is swapped, so the play is timed from the world's time
    // alone. The limit is whatever the test put in the settings before Play: 0 by default, 30 or 3
    // for count-downs.
    game->timer->SetTimerOn(PlaySettings::answeringTime);
    return game;
  }
  void Answer(bool right) {
    int tap = right ? spider->question->trueAnswer : 1 - spider->question->trueAnswer;
    ASSERT_TRUE(d.Tap(spider->ThreadButton(tap)->Path())) << d.lastError();
  }
  // Answers the play's three questions, each once it can be answered.
  void AnswerQuestions(std::array<bool, 3> right) {
    for (bool r : right) {
      // A tap is made only once the mini-game takes input again, since after a wrong answer the
      // marks are shown for a while first.
      ASSERT_TRUE(RunUntil([this] { return spider->isEnabled; }));
      ASSERT_NO_FATAL_FAILURE(Answer(r));
    }
  }
  std::string Penalty(GameController* game) {
    return game->wrongAnswerMessage->GetComponent<engine::Text>()->text();
  }
  // A null node counts as not shown, and a node inside a hidden parent does too, because
  // activeInHierarchy looks at the parents as well.
  static bool Shown(engine::Node* n) { return n != nullptr && n->activeInHierarchy(); }

  // Declared before the driver and so destroyed after it: the world goes first, while the server
  // and the analytics service still exist.
  StandIn server;
  DesignEvents analytics;
  engine::TestDriver d;
  // Borrowed from the scene and set by Play; it stays null in tests that start the scene
  // themselves.
  SpiderController* spider = nullptr;

 private:
  std::filesystem::path dir_;
};

// The first penalty is the full 2 s. With the help bought, the second is 2 x 0.5 = 1 s, which
// brings the total to 3 s.
TEST_F(GameScreen, TimePenaltyShowsPlusAndLandsHalfASecondLaterHalvedAfterTheHelp) {
  GameController* game = Play();
  ASSERT_NE(game, nullptr);
  EXPECT_TRUE(Shown(game->btnBack)) << "a competition player below level 2 may leave";
  Answer(false);
  EXPECT_EQ(Penalty(game), "<size=80>ﻪﯿﻧﺎﺛ  </size>+2");
  // 0.4 s is still before the half-second mark and 0.4 + 0.15 = 0.55 s is past it, so the two
  // checks enclose the moment the penalty lands.
  d.Advance(0.4);
  EXPECT_FLOAT_EQ(game->timer->totalDelay, 0);
  d.Advance(0.15);
  EXPECT_FLOAT_EQ(game->timer->totalDelay, 2);
  EXPECT_FLOAT_EQ(game->totalDelayTime, 2);

  ASSERT_TRUE(d.Tap("Canvas/clock/halfTimeBtn")) << d.lastError();
  EXPECT_EQ(DataManager::gameData->user.coin, 90);
  EXPECT_TRUE(Shown(game->timeShield));
  // The next question takes a tap only after the marks of the wrong answer have ended.
  EXPECT_TRUE(RunUntil([this] { return spider->isEnabled; }));
  Answer(false);
  d.Advance(0.6);
  EXPECT_EQ(Penalty(game), "<size=80>ﻪﯿﻧﺎﺛ  </size>+1");
  EXPECT_FLOAT_EQ(game->timer->totalDelay, 3);
  // The second tap may fail because the button is no longer there to hit, or land without effect.
  // Both pass; the assertion fails only if the tap lands and the coins change.
  ASSERT_FALSE(d.Tap("Canvas/clock/halfTimeBtn") && DataManager::gameData->user.coin != 90);
  EXPECT_EQ(DataManager::gameData->user.coin, 90) << "the help is bought once";
  EXPECT_EQ(analytics.spent, std::vector<std::string>{"Help:DecreaseWrongTime:10"});
}

TEST_F(GameScreen, HintLineNamesTheStepOfTheMiniGameBeingPlayed) {
  GameController* game = Play();
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(d.TextOf("Canvas/hint"),
            "عنکبوت به پایین کدام رشته می‌رسد؟ شماره‌اش را بزن.");
}

// Red marks the tapped thread and green the right one, and both must return to the colour they had
// before.
TEST_F(GameScreen, WrongAnswerColoursBothButtonsUntilTheMarksEnd) {
  GameController* game = Play();
  ASSERT_NE(game, nullptr);
  // Kept from before the tap, because spider->question may already hold the next question when the
  // last colours are read.
  int right = spider->question->trueAnswer;
  auto colour = [this](int thread) {
    return spider->ThreadButton(thread)->GetComponent<engine::Image>()->color;
  };
  engine::Color before = colour(right);
  Answer(false);
  EXPECT_EQ(colour(1 - right), engine::Color::FromBytes(248, 63, 64));
  EXPECT_EQ(colour(right), engine::Color::FromBytes(145, 220, 65));
  d.Advance(1.4);
  EXPECT_EQ(colour(right), engine::Color::FromBytes(145, 220, 65)) << "the spider shows its marks 1.5 s";
  // 1.4 + 0.2 = 1.6 s after the answer, just past the 1.5 s for which the marks stay.
  d.Advance(0.2);
  EXPECT_EQ(colour(right), before);
  EXPECT_EQ(colour(1 - right), before);
}

TEST_F(GameScreen, CountDownPenaltyShowsMinusAtOnce) {
  // Set before Play, which hands answeringTime to the timer. In this mode the penalty takes time
  // off the limit, so it reads -2 and totalDelay already holds 2 with no frames run in between.
  PlaySettings::scoringMethod = PlayEnums::ScoringMethod::QuestionCount;
  PlaySettings::answeringTime = 30;
  GameController* game = Play();
  ASSERT_NE(game, nullptr);
  Answer(false);
  EXPECT_EQ(Penalty(game), "<size=80>ﻪﯿﻧﺎﺛ  </size>-2");
  EXPECT_FLOAT_EQ(game->timer->totalDelay, 2);
}

TEST_F(GameScreen, FreezeHelpPausesTheClockForItsSecondsThenResumes) {
  GameController* game = Play();
  ASSERT_NE(game, nullptr);
  d.Advance(1);
  ASSERT_TRUE(d.Tap("Canvas/clock/btnFreezTime")) << d.lastError();
  EXPECT_TRUE(PlaySettings::IsUseFreezTime);
  EXPECT_EQ(DataManager::gameData->user.coin, 85);
  float frozenAt = game->timer->totalTime;
  // Still inside the 2 s freeze set in the configuration; the following 0.2 s goes past its end.
  d.Advance(1.9);
  EXPECT_FALSE(game->timer->isTimerOn);
  EXPECT_FLOAT_EQ(game->timer->totalTime, frozenAt);
  d.Advance(0.2);
  EXPECT_TRUE(game->timer->isTimerOn);
  d.Advance(1);
  // The tolerance leaves room for the freeze ending on a frame boundary and not exactly at 2 s.
  EXPECT_NEAR(game->timer->totalTime, frozenAt + 1.1, 0.05) << "0.1 s after the freeze ended, then 1 s";
}

// A 409 means the set already has a result. The panel still shows the play's own figures and the
// set still counts as finished locally, but no restart is offered.
TEST_F(GameScreen, AlreadyRecordedSetLeavesTheBackButtonAndNoRestart) {
  server.setTimeStatus = 409;
  server.setTimeBody = R"({"status":"error","description":"recorded before"})";
  GameController* game = Play();
  ASSERT_NE(game, nullptr);
  ASSERT_NO_FATAL_FAILURE(AnswerQuestions({true, false, true}));
  ASSERT_TRUE(RunUntil([game, this] {
    return server.Count("/competition/set-handler/") == 1 && !game->objLoading->activeSelf();
  }));
  EXPECT_TRUE(Shown(game->finishCanvas));
  EXPECT_TRUE(Shown(game->btnBack));
  EXPECT_FALSE(Shown(game->objResetButton));
  EXPECT_EQ(game->ResultText("correct_number"), "2");
  EXPECT_EQ(game->ResultText("incorrect_number"), "1");
  // Two of three is 66.67 percent, cut and not rounded.
  EXPECT_EQ(game->ResultText("accuracy"), "66%");
  EXPECT_EQ(DataManager::gameData->localData.numberOfFinishedSet, 1);
  EXPECT_FALSE(analytics.Value("MiniGame:Competition:Score:Spider:Easy"))
      << "a set recorded before raises no score";
  EXPECT_TRUE(analytics.Value("NumbersOfPlayedSets:1"));
}

// The reply's 7 coins replace the 100 held locally. The price of 40 is not subtracted, and the
// result panel stays up with its restart button.
TEST_F(GameScreen, TryAgainAnswered202TakesTheServersBalanceAndBuysNothing) {
  server.tryAgainStatus = 202;
  server.tryAgainBody = R"({"status":"not enough","description":"","coin":7})";
  GameController* game = Play();
  ASSERT_NE(game, nullptr);
  ASSERT_NO_FATAL_FAILURE(AnswerQuestions({true, true, true}));
  ASSERT_TRUE(RunUntil([game] { return Shown(game->objResetButton); }));
  EXPECT_EQ(game->objResetButton->Child(1)->GetComponent<engine::Text>()->text(), "40");
  ASSERT_TRUE(d.Tap(game->objResetButton->Path())) << d.lastError();
  ASSERT_TRUE(RunUntil([this] {
    return server.Count("/competition/try_again/") == 1 && DataManager::gameData->user.coin == 7;
  }));
  // A few more frames, so that a restart begun by mistake would show in the checks below.
  d.Advance(0.1);
  EXPECT_FALSE(game->isTryingAgain);
  EXPECT_TRUE(Shown(game->finishCanvas));
  EXPECT_TRUE(Shown(game->objResetButton));
}

TEST_F(GameScreen, PaidTryAgainTakesThePriceAndPlaysTheSetAgain) {
  GameController* game = Play();
  ASSERT_NE(game, nullptr);
  ASSERT_NO_FATAL_FAILURE(AnswerQuestions({false, false, false}));
  ASSERT_TRUE(RunUntil([game] { return Shown(game->objResetButton); }));
  // The count goes by prefix, so 1 also rules out an early request with try_again.
  EXPECT_EQ(server.Count("/minigame/get_question/"), 1u) << "the set's own questions first";
  ASSERT_TRUE(d.Tap(game->objResetButton->Path())) << d.lastError();
  ASSERT_TRUE(RunUntil([game] { return game->started; }));
  EXPECT_EQ(DataManager::gameData->user.coin, 60);
  // The paid replay fetches its questions again, this time with try_again=True.
  EXPECT_EQ(server.Count("/minigame/get_question/?try_again=True"), 1u);
  EXPECT_TRUE(analytics.Value("Help:TryAgain:Enabled"));
  EXPECT_EQ(analytics.spent, std::vector<std::string>{"Help:TryAgain:40"});
  EXPECT_FALSE(Shown(game->finishCanvas));
}

// The reply holds the first three places and the player's own place 7, which becomes the fourth
// row, at index 3.
TEST_F(GameScreen, PracticeRankBelowThreeAddsItsOwnRow) {
  PlaySettings::questionMode = PlayEnums::QuestionMode::Exercise;
  server.recordsBody =
      R"([{"time":1.5,"place":1},{"time":2,"place":2},{"time":2.25,"place":3},{"time":9,"place":7}])";
  GameController* game = Play();
  ASSERT_NE(game, nullptr);
  ASSERT_NO_FATAL_FAILURE(AnswerQuestions({true, true, true}));
  ASSERT_TRUE(RunUntil([game] { return !game->objLoading->activeSelf() && Shown(game->scoresList); }));
  engine::Node* rows = game->scoresList->FindDescendant("rows");
  ASSERT_EQ(rows->childCount(), 4u);
  auto text = [rows](size_t row, const char* part) {
    return rows->Child(row)->FindDescendant(part)->GetComponent<engine::Text>()->text();
  };
  EXPECT_EQ(text(0, "rank"), "1");
  EXPECT_EQ(text(2, "time"), "2.25 ث");
  EXPECT_EQ(text(3, "rank"), "7");
  // Times are shown with two decimals, so 9 becomes 9.00 and 2.25 stays as it is.
  EXPECT_EQ(text(3, "time"), "9.00 ث");
  EXPECT_EQ(rows->Child(3)->FindDescendant("medal")->GetComponent<engine::Image>()->sprite,
            "MiniGames/Parts/sprScoreOther");
  // The tag sets the player's own row apart from the others in the list.
  EXPECT_EQ(rows->Child(3)->tag(), "new_score_item");
  EXPECT_NE(rows->Child(0)->tag(), "new_score_item");
}

TEST_F(GameScreen, ChallengePlayIsRecordedUnderTheStoredChallengeWithoutARestart) {
  auto& data = *DataManager::gameData;
  // The stored challenge must be there before StartChallenge and the play, as its id 12 is what
  // the record request has to carry.
  data.challenge = Zekora::Models::ChallengeModel{};
  data.challenge->id = 12;
  data.user.userId = 77;
  PlaySettings::StartChallenge(PlaySettings::miniGameTypeModel);
  GameController* game = Play();
  ASSERT_NE(game, nullptr);
  EXPECT_FALSE(Shown(game->btnBack)) << "hidden until the result is recorded";
  ASSERT_NO_FATAL_FAILURE(AnswerQuestions({true, true, true}));
  // The handler stores the id and the token before it answers, so both are filled in once the
  // client has closed the loading panel.
  ASSERT_TRUE(RunUntil([game] { return !game->objLoading->activeSelf() && Shown(game->btnBack); }));
  EXPECT_EQ(server.challengeId, "12");
  // A challenge's token carries the digest of the player's id.
  ASSERT_GT(server.token.size(), 128u);
  EXPECT_EQ(server.token.substr(64, 64), "a88a7902cb4ef697ba0b6759c50e8c10297ff58f942243de19b984841bfe1f73");
  EXPECT_TRUE(analytics.Value("Challenge:FinishQuestions"));
  EXPECT_FALSE(Shown(game->objResetButton));
}

TEST_F(GameScreen, CountDownRunningOutEndsThePlayWithNoAnswerText) {
  PlaySettings::questionMode = PlayEnums::QuestionMode::Exercise;
  PlaySettings::scoringMethod = PlayEnums::ScoringMethod::QuestionCount;
  PlaySettings::answeringTime = 3;
  GameController* game = Play();
  ASSERT_NE(game, nullptr);
  // 2.9 s is just inside the 3 s limit and 3.1 s just past it; no question is answered in between.
  d.Advance(2.9);
  EXPECT_TRUE(game->started);
  d.Advance(0.2);
  EXPECT_FALSE(game->started) << "the clock reached zero";
  ASSERT_TRUE(RunUntil([this] { return server.Count("/minigame/add_exercise_record/") == 1; }));
  ASSERT_TRUE(RunUntil([game] { return !game->objLoading->activeSelf(); }));
  // With no answers there is no mean to work out, so a text stands in its place, while accuracy
  // reads 0%.
  EXPECT_EQ(game->ResultText("mean_time"), "بدون پاسخ");
  EXPECT_EQ(game->ResultText("accuracy"), "0%");
  EXPECT_TRUE(Shown(game->scoresList));
  // Comparing with an optional holding 0 tells an event raised with the value 0 from one without a
  // value, which gives -1, and from one not raised, which gives an empty optional.
  EXPECT_EQ(analytics.Value("MiniGame:Exercise:Score:Spider:Easy"), std::optional<double>(0));
  EXPECT_EQ(analytics.Value("MiniGame:Exercise:QuestionCount:Spider:Easy"), std::optional<double>(0));
}

TEST_F(GameScreen, FreeRestartInPracticeAsksAgainAndStartsAtOnce) {
  PlaySettings::questionMode = PlayEnums::QuestionMode::Exercise;
  GameController* game = Play();
  ASSERT_NE(game, nullptr);
  EXPECT_TRUE(Shown(game->btnBack)) << "practice players may always leave";
  ASSERT_NO_FATAL_FAILURE(AnswerQuestions({true, false, false}));
  ASSERT_TRUE(RunUntil([game] { return Shown(game->objResetButton); }));
  EXPECT_EQ(server.Count("/minigame/get_question/"), 1u);
  ASSERT_TRUE(d.Tap(game->objResetButton->Path())) << d.lastError();
  // Checked straight after the tap, before any frame could bring the new questions and start the
  // play.
  EXPECT_TRUE(game->isTryingAgain);
  ASSERT_TRUE(RunUntil([game] { return game->started; })) << "a restart skips the start button";
  EXPECT_EQ(server.Count("/minigame/get_question/"), 2u);
  EXPECT_FALSE(Shown(game->finishCanvas));
  // The counters of the first play, one right answer and two penalties, must not carry over into
  // the second.
  EXPECT_EQ(PlaySettings::correctAnswerNumber, 0);
  EXPECT_FLOAT_EQ(game->totalDelayTime, 0);
  EXPECT_TRUE(analytics.Value("GuiClick:RestartMiniGame:Spider"));
  // An ASSERT, because the next line dereferences the optional.
  ASSERT_TRUE(analytics.Value("MiniGame:Exercise:Time:Spider:Easy"));
  EXPECT_GT(*analytics.Value("MiniGame:Exercise:Time:Spider:Easy"), 3.9)
      << "two penalties of 2 s are in the time";
}

TEST_F(GameScreen, HelpsShowTheirPricesAndTheHalveHelpSellsBeforeTheStart) {
  // Starts the scene by hand instead of through Play, which would tap the start button; the point
  // here is the state before that tap.
  EXPECT_TRUE(d.StartScene("game"));
  GameController* game = GameController::instance;
  ASSERT_NE(game, nullptr);
  ASSERT_TRUE(RunUntil([game] { return game->isQuestionsLoaded; }));
  EXPECT_EQ(d.TextOf(game->btnFreezTime->FindDescendant("price")), "15<sprite=0>");
  EXPECT_EQ(d.TextOf(game->halfTimeBtn->FindDescendant("price")), "10");
  ASSERT_FALSE(game->started);
  game->onClickHalfTime();  // as its tutorial does, over the training panel
  EXPECT_TRUE(game->halfTime);
  EXPECT_EQ(DataManager::gameData->user.coin, 90);
  EXPECT_EQ(analytics.spent, std::vector<std::string>{"Help:DecreaseWrongTime:10"});
}

TEST_F(GameScreen, PaidHelpsGoThroughTheTopBarWhenOneIsShown) {
  EXPECT_TRUE(d.StartScene("game"));
  // The bar is placed under the scene root after the scene has started, so the freeze help finds
  // one to go through when it is bought below.
  engine::Node* barNode = d.world().Instantiate("Common/TopBar", &d.world().sceneRoot());
  auto* bar = barNode != nullptr ? barNode->GetComponent<TopBarController>() : nullptr;
  ASSERT_NE(bar, nullptr);
  d.Advance(0.1);
  GameController* game = GameController::instance;
  ASSERT_TRUE(RunUntil([game] { return game->isQuestionsLoaded; }));
  ASSERT_TRUE(d.Tap("Canvas/objMinigameTraining/btnStart")) << d.lastError();
  game->OnFreezeTimeClick();
  d.Advance(0.1);
  EXPECT_EQ(DataManager::gameData->user.coin, 85);
  EXPECT_EQ(bar->coinText->text(), "85") << "the bar shows the new balance at once";
  EXPECT_EQ(analytics.spent, std::vector<std::string>{"Help:FreezeTime:15"});
}

// After a 500 the connection message appears, the balance stays at 100, and the restart button is
// still there without a loading panel over it.
TEST_F(GameScreen, AFailedTryAgainSaysSoAndLeavesTheRestartOffered) {
  server.tryAgainStatus = 500;
  GameController* game = Play();
  ASSERT_NE(game, nullptr);
  ASSERT_NO_FATAL_FAILURE(AnswerQuestions({true, true, true}));
  ASSERT_TRUE(RunUntil([game] { return Shown(game->objResetButton); }));
  ASSERT_TRUE(d.Tap(game->objResetButton->Path())) << d.lastError();
  // Waits first for the request to arrive and then for the message, which appears only after the
  // client has seen the failure.
  ASSERT_TRUE(RunUntil([this] { return server.Count("/competition/try_again/") == 1; }));
  ASSERT_TRUE(
      RunUntil([this] { return d.world().screen().FindDescendant("No_Connection_Icon") != nullptr; }));
  EXPECT_TRUE(Shown(game->objResetButton));
  EXPECT_FALSE(Shown(game->objLoading));
  EXPECT_EQ(DataManager::gameData->user.coin, 100);
}

// Three question requests in order: the plain one for the set, one with try_again=True that fails
// with 500, and one with try_again=False sent by the message's button. The last is answered and
// the play starts.
TEST_F(GameScreen, ARestartWhoseQuestionsFailAsksAgainWithoutTryAgain) {
  server.failTryAgainQuestions = true;
  GameController* game = Play();
  ASSERT_NE(game, nullptr);
  ASSERT_NO_FATAL_FAILURE(AnswerQuestions({false, false, false}));
  ASSERT_TRUE(RunUntil([game] { return Shown(game->objResetButton); }));
  ASSERT_TRUE(d.Tap(game->objResetButton->Path())) << d.lastError();
  ASSERT_TRUE(RunUntil([this] { return server.Count("/minigame/get_question/?try_again=True") == 1; }));
  engine::Node* retry = nullptr;
  ASSERT_TRUE(RunUntil([this, &retry] {
    // Stored in the outer variable, so the button found by the last check is the one tapped
    // afterwards.
    retry = d.world().screen().FindDescendant("btn_ok");
    return retry != nullptr && retry->activeInHierarchy();
  }));
  d.Advance(0.5);
  ASSERT_TRUE(d.Tap(retry)) << d.lastError();
  ASSERT_TRUE(RunUntil([this] { return server.Count("/minigame/get_question/?try_again=False") == 1; }));
  EXPECT_EQ(server.Count("/minigame/get_question/?try_again=True"), 1u);
  EXPECT_EQ(server.Count("/minigame/get_question/"), 3u)
      << "the set's form once, then the general form twice";
  ASSERT_TRUE(RunUntil([game] { return game->started; }));
}

TEST_F(GameScreen, LeavingAPracticePlayGoesBackToTheExerciseList) {
  PlaySettings::questionMode = PlayEnums::QuestionMode::Exercise;
  GameController* game = Play();
  ASSERT_NE(game, nullptr);
  // The quit request and the menu page are process-wide. They are cleared before the tap so that
  // an earlier test cannot satisfy or spoil the checks, and again at the end for the tests that
  // follow.
  engine::GetPlatform().ResetQuit();
  GameController::menuStartPage.clear();
  ASSERT_TRUE(d.Tap(game->btnBack->Path())) << d.lastError();
  EXPECT_FALSE(engine::GetPlatform().quitRequested()) << "the home screen is there to go back to";
  EXPECT_EQ(GameController::menuStartPage, "single_player");
  GameController::menuStartPage.clear();
  engine::GetPlatform().ResetQuit();
}

}  // namespace
}  // namespace play_test
