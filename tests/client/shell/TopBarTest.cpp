// The top bar: counters, ChangeUserCSX under the manual clock, the collect effect, rewards
// texts, the level-up check and the dialog of newly unlocked mini-games.
#include <chrono>
#include <thread>

#include "ShellTestSupport.h"
#include "client/core/web/WebService.h"
#include "client/matches/PlaySettings.h"
#include "client/shell/AudioController.h"
#include "client/shell/TopBarController.h"
#include "engine/ui/animator.h"
#include "engine/ui/image.h"
#include "tests/client/platform/TestServer.h"

namespace shell_test {
namespace {

using Zekora::Controllers::AudioController;
using Zekora::Controllers::CollectEffect;
using Zekora::Controllers::MessageController;
using Zekora::Controllers::TopBarController;

// Puts a real top bar over a store with known numbers. Most tests start a change through Run and
// then step frames to see when the store, the counter, the particles and the sounds react.
class TopBarTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // Set before the bar is created, because the counters take their first texts from these
    // values.
    store().user.coin = 50;
    store().user.xp = 20;
    store().user.next_xp = 80;
    store().user.level = 2;
    store().user.score = 12;
    engine::Node* music = world->CreateNode("audioController", canvas);
    music->AddComponent<AudioController>();
    engine::Node* n = world->Instantiate("Common/TopBar", canvas);
    ASSERT_NE(n, nullptr);
    bar = n->GetComponent<TopBarController>();
    bar->container = canvas;
    world->Step(1.f / 60);
  }
  std::string Coins() { return bar->coinText->text(); }
  // Counts exact clip names in the silent device's list, which grows until a test clears it.
  size_t Played(const std::string& clip) {
    return static_cast<size_t>(std::count(audio->effectsPlayed.begin(), audio->effectsPlayed.end(), clip));
  }
  // Gives an open dialog to pass to Run. Whether that dialog is still open decides if a coin gain
  // is celebrated.
  MessageController* OpenDialog() {
    engine::Node* d = world->Instantiate("Common/ContactUs", canvas);
    auto* mc = d->GetComponent<MessageController>();
    mc->ShowCustomDialog(false, nullptr, true, nullptr);
    return mc;
  }
  // Starts the change as a sequence on the bar's node. The part before its first wait runs at
  // once, so tests may check the store right after this call without stepping a frame. "Rewards"
  // and "match7" come back as the item type and item id of the resource event.
  void Run(int coin, int xp, float score, MessageController* dialog,
           Zekora::Models::Function done = nullptr) {
    world->StartSequence(bar->node(),
                         bar->ChangeUserCSX(coin, xp, score, "Rewards", "match7", dialog, done, 0));
  }

  TopBarController* bar = nullptr;
};

TEST_F(TopBarTest, CountersShowTheStore) {
  EXPECT_EQ(Coins(), "50");
  EXPECT_EQ(bar->nextLevel->text(), "20/80");
  EXPECT_EQ(bar->level->text(), "2");
  EXPECT_EQ(bar->scoreText->text(), "12");
  // 20 of 80 experience points fill a quarter of the bar.
  EXPECT_FLOAT_EQ(bar->barLevel->fillAmount, 0.25f);
  // The arguments are the experience, the level and the experience needed for the next level.
  bar->UpdateXP(0, 3, 120);
  EXPECT_EQ(bar->nextLevel->text(), "0/120");
  EXPECT_FLOAT_EQ(bar->barLevel->fillAmount, 0.f);
  bar->UpdateXP(40, 3, 0);  // a level that needs nothing more: an empty bar, not a division by 0
  EXPECT_FLOAT_EQ(bar->barLevel->fillAmount, 0.f);
  bar->UpdateXP(60, 3, 120);
  EXPECT_FLOAT_EQ(bar->barLevel->fillAmount, 0.5f);
  bar->UpdateCoin(999);
  EXPECT_EQ(Coins(), "999");
  // A counter that changes pops.
  auto* pop = bar->coinText->node()->GetComponent<engine::Animator>();
  ASSERT_NE(pop, nullptr);
  EXPECT_EQ(pop->currentState(), "coin_xp_add");
  // Loading from the data folder shows that the updates were written to disk and not only to the
  // store in memory. The level 3 comes from the UpdateXP calls above.
  Zekora::Models::GameData saved;
  std::string error;
  ASSERT_TRUE(Zekora::Models::GameData::Load(saved, error)) << error;
  EXPECT_EQ(saved.user.coin, 999);
  EXPECT_EQ(saved.user.level, 3);
}

// Follows one gain of 100 coins over time: the store changes at once, analytics and particles wait
// for 0.5 s, and the counter changes only when the particles have been flying for a while.
TEST_F(TopBarTest, CelebratedCoinGainEmitsThirtyParticlesAndTheCounterFollowsLater) {
  MessageController* dialog = OpenDialog();
  int finished = 0;
  Run(100, 0, 0, dialog, [&finished] { ++finished; });
  // Saved before any animation.
  EXPECT_EQ(store().user.coin, 150);
  Zekora::Models::GameData saved;
  std::string error;
  ASSERT_TRUE(Zekora::Models::GameData::Load(saved, error)) << error;
  EXPECT_EQ(saved.user.coin, 150);
  // The store already holds 150 while the counter still shows the old 50.
  EXPECT_EQ(Coins(), "50");

  // 27 frames, just short of the start, so neither the event nor the effect may be there yet.
  Advance(0.45);
  EXPECT_EQ(analytics.LastResource("Coin"), nullptr);
  EXPECT_FALSE(bar->coinCollectEffect->node()->activeSelf());
  Advance(0.1);  // the particles start at 0.5 s
  const RecordedEvent* gained = analytics.LastResource("Coin");
  ASSERT_NE(gained, nullptr);
  EXPECT_EQ(gained->flow, "source");
  EXPECT_DOUBLE_EQ(gained->amount, 100);
  EXPECT_EQ(gained->itemType, "Rewards");
  EXPECT_EQ(gained->itemId, "match7");
  ASSERT_EQ(FormsTo("/api/send_analytics_data/"), 1u);
  EXPECT_EQ(forms.back().Field("key"), "coinsReceived");
  EXPECT_EQ(forms.back().Field("value"), "100");
  // Coin particles are capped: 100 coins give 30 of them.
  EXPECT_EQ(bar->coinCollectEffect->emitted(), 30);
  EXPECT_TRUE(bar->coinCollectEffect->node()->activeSelf());
  EXPECT_EQ(Played("Sounds/collect_start"), 1u);

  // 27, 6 and 81 frames make 1.9 s since Run, or 1.4 s since the particles started. The counter
  // has to change between this check and the next.
  Advance(1.35);  // 1.4 s after the start
  EXPECT_EQ(Coins(), "50");
  Advance(0.2);  // 1.6 s
  EXPECT_EQ(Coins(), "150");

  // Every particle lands in the bar with its sound; then the effect hides.
  Advance(1.5);
  // The budget drops with each particle that lands, so 0 means that all 30 arrived.
  EXPECT_EQ(bar->coinCollectEffect->budget(), 0);
  EXPECT_FALSE(bar->coinCollectEffect->node()->activeSelf());
  EXPECT_EQ(Played("Sounds/coin"), 30u);
  EXPECT_EQ(finished, 1);
}

// No frames are stepped, so the store, the counter, the event and the form must all be done in the
// first part of the sequence. The amount is reported as a positive 20 and the direction is carried
// by the flow and the key.
TEST_F(TopBarTest, PaymentAppliesAtOnceAndIsReportedAsPaid) {
  Run(-20, 0, 0, nullptr);
  EXPECT_EQ(store().user.coin, 30);
  EXPECT_EQ(Coins(), "30");
  const RecordedEvent* paid = analytics.LastResource("Coin");
  ASSERT_NE(paid, nullptr);
  EXPECT_EQ(paid->flow, "sink");
  EXPECT_DOUBLE_EQ(paid->amount, 20);
  ASSERT_EQ(FormsTo("/api/send_analytics_data/"), 1u);
  EXPECT_EQ(forms.back().Field("key"), "coinsPaid");
  EXPECT_EQ(forms.back().Field("value"), "20");
  EXPECT_EQ(bar->coinCollectEffect->emitted(), 0);
}

TEST_F(TopBarTest, GainWhoseDialogClosedIsAppliedWithoutCelebration) {
  MessageController* dialog = OpenDialog();
  // The dialog is closed but still handed to Run, so the choice depends on its state and not on
  // whether the pointer is null.
  dialog->CloseCustomDialog(false);
  Run(40, 0, 3, dialog);
  // Both counters change without a frame in between: 50 + 40 coins and 12 + 3 score.
  EXPECT_EQ(Coins(), "90");
  EXPECT_EQ(bar->scoreText->text(), "15");
  EXPECT_EQ(bar->coinCollectEffect->emitted(), 0);
  EXPECT_EQ(bar->scoreCollectEffect->emitted(), 0);
  EXPECT_EQ(analytics.LastResource("Score")->flow, "sink");
}

TEST_F(TopBarTest, ScoreParticlesAreNotCappedAndAnEffectOfAnotherTagIsIgnored) {
  Run(0, 0, 45, nullptr);
  // Without a dialog there is no wait of half a second; three frames are enough for the particles
  // to appear.
  Advance(0.05);
  // One particle for each point: 45 is well over the 30 that limit coins.
  EXPECT_EQ(bar->scoreCollectEffect->emitted(), 45);
  EXPECT_EQ(analytics.LastResource("Score")->flow, "source");
  Advance(1.6);
  // The stored 12 plus the 45 gained.
  EXPECT_EQ(bar->scoreText->text(), "57");

  // With the sound off the particles still land, silently.
  store().localData.isMusicOn = false;
  audio->effectsPlayed.clear();
  Run(0, 0, 4, nullptr);
  Advance(2.5);
  EXPECT_EQ(bar->scoreCollectEffect->budget(), 0);
  EXPECT_EQ(Played("Sounds/score"), 0u);
  store().localData.isMusicOn = true;

  // A stray effect that is not one of the bar's own does not use up anything.
  engine::Node* stray = world->CreateNode("stray", canvas);
  stray->SetTag("sparkle");
  auto* effect = stray->AddComponent<CollectEffect>();
  effect->target = bar->coinCollectEffect->target;
  effect->Play(3);
  Advance(3);
  // An unchanged budget of 3 shows that no landing was counted for a tag the bar does not use.
  EXPECT_EQ(effect->budget(), 3);
}

// Five names are present in the result even for an empty text, with "0" or "false" as defaults. A
// part without a colon, such as "broken", is dropped, and an unknown name such as "medal" is
// added. "coin:" replaces the default with an empty string, so a reader of the map must cope with
// a value that is not a number.
TEST_F(TopBarTest, RewardsTextSplitsIntoNamesAndValues) {
  struct Case {
    const char* text;
    std::map<std::string, std::string> want;
  } cases[] = {
      {"coin:50,xp:10",
       {{"coin", "50"}, {"double_coin", "false"}, {"xp", "10"}, {"sundry", "0"}, {"score", "0"}}},
      {"", {{"coin", "0"}, {"double_coin", "false"}, {"xp", "0"}, {"sundry", "0"}, {"score", "0"}}},
      {"double_coin:true,medal:gold,broken,score:2.5",
       {{"coin", "0"},
        {"double_coin", "true"},
        {"xp", "0"},
        {"sundry", "0"},
        {"score", "2.5"},
        {"medal", "gold"}}},
      {"coin:", {{"coin", ""}, {"double_coin", "false"}, {"xp", "0"}, {"sundry", "0"}, {"score", "0"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(TopBarController::splitRewards(c.text), c.want) << c.text;
}

TEST_F(TopBarTest, TooltipTextsByItem) {
  EXPECT_EQ(TopBarController::TooltipText("coin"),
            "با سکه میتونی راحت تر رقیبات رو \n شکست بدی و سریعتر پیشرفت کنی.");
  // An unknown item gives an empty text.
  EXPECT_EQ(TopBarController::TooltipText("other"), "");
  engine::Node* coin = bar->node()->FindDescendant("coin");
  ASSERT_TRUE(Click(coin));
  Advance(0.3);
  auto tips = Shown("Tooltip");
  ASSERT_EQ(tips.size(), 1u);
  EXPECT_EQ(TextOf(tips[0]->Child(0)), TopBarController::TooltipText("coin"));
}

// ---- against a server ----------------------------------------------------------------

class LevelUpTest : public TopBarTest {
 protected:
  // The handler reads the reply member when a request arrives, so a test must set it before it
  // triggers the check and may change it between checks.
  void SetUp() override {
    TopBarTest::SetUp();
    savedBase_ = Zekora::Web::WebService::BASE_URL;
    server.server().Get("/user_management/add_level/",
                        [this](const httplib::Request&, httplib::Response& res) {
                          res.set_content(reply, "application/json");
                        });
    server.Start();
    Zekora::Web::WebService::BASE_URL = server.url();
  }
  // The address is restored and the world destroyed while the server still runs; only then does
  // the server stop.
  void TearDown() override {
    Zekora::Web::WebService::BASE_URL = savedBase_;
    TopBarTest::TearDown();
    server.Stop();
  }
  // Runs frames until `done` or about 5 s of real time.
  bool PumpUntil(const std::function<bool()>& done) {
    // Sleeps between frames because the reply comes over a real connection. Frames pass as well,
    // so animations move on during the wait.
    for (int i = 0; i < 500 && !done(); ++i) {
      world->Step(1.f / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
  }

  testing_support::TestServer server;
  std::string reply;

 private:
  std::string savedBase_;
};

// The advice belongs to the level held before the rise: 3 going to 4 brings it, 2 going to 3 does
// not. A stored email is enough to suppress it.
TEST_F(LevelUpTest, NewLevelDialogThenTheContactAdviceForEveryThirdLevel) {
  struct Case {
    int storedLevel;
    const char* email;
    bool advice;
  } cases[] = {{3, "", true}, {3, "a@b.ir", false}, {2, "", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.storedLevel << " email '" << c.email << "'");
    // The queue is static and one fixture serves all three rows, so messages of an earlier row are
    // dropped first.
    MessageController::ClearQueue();
    store().user.level = c.storedLevel;
    store().user.email = c.email;
    store().user.phone = "";
    // Raises the level by exactly one and grants 100 coins, which the dialog shows as "+100".
    reply = R"({"status": true, "level": )" + std::to_string(c.storedLevel + 1) +
            R"(, "xp": 5, "next_xp": 300, "rewards": {"coin": 100, "xp": 0, "unlocked_games": []}})";
    bar->CheckForNextLevel();
    ASSERT_TRUE(PumpUntil([this] { return !Shown("LevelUpBack").empty(); }));
    engine::Node* dlg = Shown("LevelUpBack")[0];
    EXPECT_TRUE(Shown("simple_dialog").empty());
    // The advice is already queued behind the level dialog but must not be visible until that
    // dialog closes.
    EXPECT_EQ(MessageController::messagesQueue.size(), c.advice ? 2u : 1u);
    Advance(0.3);
    EXPECT_EQ(TextOf(dlg->FindDescendant("LevelText")), std::to_string(c.storedLevel + 1));
    EXPECT_EQ(TextOf(dlg->FindDescendant("rewards")->FindChild("Text")), "+100");
    EXPECT_EQ(store().user.level, c.storedLevel + 1);
    EXPECT_EQ(store().user.next_xp, 300);
    EXPECT_EQ(bar->level->text(), std::to_string(c.storedLevel + 1));
    EXPECT_EQ(Played("Sounds/level_up"), 1u);
    // Together with the 0.3 s above this passes the half second before the particles start. The
    // same bar is used for every row, so emitted() has to count the latest play and not a running
    // total.
    Advance(0.6);
    EXPECT_EQ(bar->coinCollectEffect->emitted(), 30);  // the prize is celebrated in the open dialog

    // Closing the level dialog lets the next message in the queue appear.
    ASSERT_TRUE(Click(dlg));
    Advance(0.1);
    auto alerts = Shown("simple_dialog");
    ASSERT_EQ(alerts.size(), c.advice ? 1u : 0u);
    if (c.advice) {
      EXPECT_EQ(TextOf(alerts[0]->FindDescendant("title")), "راهنما");
      EXPECT_EQ(TextOf(alerts[0]->FindDescendant("btn_ok")), "ﻪﺷﺎﺑ ");
      EXPECT_EQ(TextOf(alerts[0]->FindDescendant("rtltxt_message")),
                "آفرین، بهت تبریک میگم بابت ارتقا سطح. بهت پیشنهاد میکنم که حتما شماره موبایل یا ایمیلت رو "
                "ثبت کنی تا "
                "اگر رمز حسابت رو فراموش کردی، ما بتونیم کمکت کنیم.");
      alerts[0]->Destroy();
    }
    // Lets the remaining particles land before the sound list is cleared. Otherwise their sounds
    // could fall into the next row, which expects exactly one level_up.
    Advance(3);
    audio->effectsPlayed.clear();
  }
}

// The store goes from 20 to 30 at once while the text stays at "20/80" until the particles have
// flown. The gain also sends a level check, and its reply with status false must open no dialog.
TEST_F(LevelUpTest, ExperienceGainAsksForANewLevelAndFliesIntoTheBar) {
  reply = R"({"status": false, "level": 2, "xp": 30, "next_xp": 80})";
  Run(0, 10, 0, nullptr);
  EXPECT_EQ(store().user.xp, 30);
  const RecordedEvent* xp = analytics.LastResource("XP");
  ASSERT_NE(xp, nullptr);
  EXPECT_EQ(xp->flow, "source");
  EXPECT_DOUBLE_EQ(xp->amount, 10);
  // One particle for each of the 10 points.
  EXPECT_EQ(bar->xpCollectEffect->emitted(), 10);
  EXPECT_EQ(bar->nextLevel->text(), "20/80");
  ASSERT_TRUE(PumpUntil([this] { return server.count("/user_management/add_level/") == 1; }));
  Advance(1.6);
  EXPECT_EQ(bar->nextLevel->text(), "30/80");
  EXPECT_TRUE(Shown("LevelUpBack").empty());
}

TEST_F(LevelUpTest, NoNewLevelShowsNothing) {
  reply = R"({"status": false, "level": 2, "xp": 20, "next_xp": 80})";
  bar->CheckForNextLevel();
  // The count rises when the server receives the request, before the client has handled the reply,
  // so more frames follow before the absence of a dialog is checked.
  ASSERT_TRUE(PumpUntil([this] { return server.count("/user_management/add_level/") == 1; }));
  Advance(0.5);
  EXPECT_TRUE(Shown("LevelUpBack").empty());
  EXPECT_TRUE(MessageController::messagesQueue.empty());
  EXPECT_EQ(store().user.level, 2);
}

TEST_F(LevelUpTest, FailedCheckShowsOnlyTheNoConnectionIcon) {
  // Stopping the server makes the request fail to connect. TearDown stops it again, so a repeated
  // stop has to be harmless.
  server.Stop();
  // Created before the check so that the error line is captured.
  engine::LogCapture log;
  bar->CheckForNextLevel();
  ASSERT_TRUE(PumpUntil([this] { return !Shown("No_Connection_Icon").empty(); }));
  EXPECT_TRUE(log.Contains("Retrofit Error on checkForNextLevel: "));
  EXPECT_TRUE(Shown("simple_dialog").empty());
  EXPECT_EQ(store().user.level, 2);
}

// ---- unlocked mini-games ----------------------------------------------------------------

class NewGamesTest : public TopBarTest {
 protected:
  void SetUp() override {
    TopBarTest::SetUp();
    // The two types take answering times of 47 and 48, so a test can tell which one was chosen.
    // Neither is marked as unlocked here.
    for (int id : {7, 8}) {
      Zekora::Models::MiniGameTypeModel g;
      g.id = id;
      g.name = "game" + std::to_string(id);
      g.persianName = "بازی";
      g.answeringTime = 40.f + static_cast<float>(id);
      store().miniGameTypes.push_back(g);
    }
  }
};

TEST_F(NewGamesTest, OneNewGameGetsACardThatSettlesAndAPlayButton) {
  bar->ShowNewGameDialog({7});
  // Steps through the opening: after 0.1 s the dialog stands without a card, and at 0.35 s the
  // card is there at more than 1.5 times its size. It then shrinks to normal size over the
  // following two seconds.
  Advance(0.1);
  auto dialogs = Shown("NewGameUnLocked");
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_TRUE(Shown("GameCard").empty());
  Advance(0.25);
  auto cards = Shown("GameCard");
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_GT(cards[0]->rect.scale.x, 1.5f);
  // Only the listed id is unlocked; id 8 stays as it was. The change is already on disk while the
  // card is still moving.
  EXPECT_TRUE(store().miniGameTypes[0].isUnlocked);
  EXPECT_FALSE(store().miniGameTypes[1].isUnlocked);
  Zekora::Models::GameData saved;
  std::string error;
  ASSERT_TRUE(Zekora::Models::GameData::Load(saved, error)) << error;
  EXPECT_TRUE(saved.miniGameTypes[0].isUnlocked);
  Advance(2.0);
  EXPECT_NEAR(cards[0]->rect.scale.x, 1.f, 1e-3);
  EXPECT_NEAR(cards[0]->rect.scale.y, 1.f, 1e-3);
  EXPECT_EQ(Played("Sounds/new_game"), 1u);

  // The play button starts a practice play of the new mini-game, scored as the A/B value says.
  using Zekora::Controllers::PlaySettings;
  // The value 1 must arrive in the play settings as QuestionCount.
  store().remoteConfigs.scoringMethod = 1;
  // The settings are static, so they are first set to something else. Otherwise a value left from
  // before could pass for the effect of the click.
  PlaySettings::questionMode = PlaySettings::QuestionMode::Competition;
  PlaySettings::miniGameTypeModel = {};
  // The button is found by position, so reordering the dialog's children breaks this test and the
  // next one.
  engine::Node* play = dialogs[0]->Child(1)->Child(2);
  ASSERT_TRUE(play->activeSelf());
  ASSERT_TRUE(Click(play));
  EXPECT_EQ(PlaySettings::questionMode, PlaySettings::QuestionMode::Exercise);
  EXPECT_EQ(PlaySettings::miniGameTypeModel.id, 7);
  EXPECT_EQ(PlaySettings::scoringMethod, PlaySettings::ScoringMethod::QuestionCount);
  // 40 + 7, the answering time given to mini-game 7 in SetUp.
  EXPECT_FLOAT_EQ(PlaySettings::answeringTime, 47.f);
}

// An empty list must open no dialog at all, while two ids share one dialog with two cards.
TEST_F(NewGamesTest, SeveralNewGamesHideThePlayButtonAndNoneShowsNothing) {
  bar->ShowNewGameDialog({});
  Advance(0.5);
  EXPECT_TRUE(Shown("NewGameUnLocked").empty());
  bar->ShowNewGameDialog({7, 8});
  Advance(0.5);
  auto dialogs = Shown("NewGameUnLocked");
  ASSERT_EQ(dialogs.size(), 1u);
  // The node still exists at the same place and is only switched off, so its own active flag is
  // checked.
  EXPECT_FALSE(dialogs[0]->Child(1)->Child(2)->activeSelf());
  EXPECT_EQ(Shown("GameCard").size(), 2u);
}

}  // namespace
}  // namespace shell_test
