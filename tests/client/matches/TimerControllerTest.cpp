/*
 * Drives the play clock by hand and checks its shown text, its totals and its callbacks. The
 * fixture replaces the clock's time source with the field `now`, so a test passes time by adding
 * to it and calling Tick, with no real waiting. Time-up calls and animation names are collected in
 * fixture fields, and sounds in a silent audio device. The scoring method decides the direction:
 * Time counts up from zero, while QuestionCount counts down from the seconds given to SetTimerOn.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/matches/PlaySettings.h"
#include "client/matches/TimerController.h"
#include "engine/core/node.h"
#include "engine/core/world.h"
#include "engine/platform/audio.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace {
using namespace Zekora::Controllers;

class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // These settings are static and outlive a test, so they are set anew here; the count-down test
    // changes the scoring method.
    PlaySettings::scoringMethod = PlayEnums::ScoringMethod::Time;
    PlaySettings::CanUseHelpFreezeTime = false;
    world = std::make_unique<engine::World>();
    engine::Node* root = world->CreateNode("Canvas");
    clock = root->AddComponent<TimerController>();
    clock->timer = root->CreateChild("timer")->AddComponent<engine::Text>();
    clock->bar = root->CreateChild("bar")->AddComponent<engine::Image>();
    clock->clockBackdrop = root->CreateChild("clockBackdrop")->AddComponent<engine::Image>();
    // Starts fully transparent, so that the 0.5 alpha of a count-down can only come from the
    // clock.
    clock->clockBackdrop->color = engine::Color{0, 0, 0, 0};
    engine::SetAudioDevice(audio);
    clock->now = [this] { return now; };
    clock->onTimeUp = [this] { ++timeUps; };
    clock->onAnimation = [this](const char* s) { animations.push_back(s); };
    world->Step(0);
  }
  std::string Shown() const { return clock->timer->text(); }

  std::shared_ptr<engine::SilentAudioDevice> audio = std::make_shared<engine::SilentAudioDevice>();
  std::unique_ptr<engine::World> world;
  TimerController* clock = nullptr;
  // A start other than zero shows that the clock measures from SetTimerOn and does not display the
  // raw time.
  double now = 1000;
  int timeUps = 0;
  std::vector<std::string> animations;
};

TEST_F(TimerTest, CountsWallClockUpWithPenaltiesAndSkipsPauses) {
  clock->SetTimerOn(0);
  now += 2.5;
  clock->Tick();
  EXPECT_FLOAT_EQ(clock->totalTime, 2.5f);
  EXPECT_EQ(Shown(), "2<size=40> .50</size>");

  clock->PauseTime();
  now += 10;  // paused: not counted
  clock->Tick();
  EXPECT_EQ(Shown(), "2<size=40> .50</size>");
  clock->ResumeTime();
  now += 1;
  clock->AddDelay(3);
  // AddDelay brings the total up to date itself, without a Tick: 2.5 + 1 = 3.5, the 10 paused
  // seconds left out. The text adds the penalty of 3 and shows 6.50.
  EXPECT_FLOAT_EQ(clock->totalTime, 3.5f);
  EXPECT_EQ(Shown(), "6<size=40> .50</size>");  // penalties shown on top
  EXPECT_EQ(animations, std::vector<std::string>{"Add_Dilay"});

  clock->SetTimerOff();
  now += 5;
  clock->Tick();
  EXPECT_FLOAT_EQ(clock->GetTotalTime(), 3.5f);  // penalties excluded
  EXPECT_FLOAT_EQ(clock->GetTotalDelay(), 3.f);

  // The last wrong answer's penalty lands half a second after the clock stopped.
  clock->AddDelay(1.5f);
  // 3.5 played plus 3 + 1.5 of penalties is 8.00; the 5 seconds after SetTimerOff are not in it.
  EXPECT_EQ(Shown(), "8<size=40> .00</size>") << "the clock ends on the recorded time";
  EXPECT_FLOAT_EQ(clock->GetTotalDelay(), 4.5f);
}

TEST_F(TimerTest, ResumeAfterTheEndKeepsTheClockOff) {
  clock->SetTimerOn(0);
  now += 1;
  clock->Tick();
  clock->PauseTime();     // a freeze help
  clock->GetTotalTime();  // the play ended meanwhile
  now += 4;
  clock->ResumeTime();  // the freeze ends
  EXPECT_FALSE(clock->isTimerOn);
}

TEST_F(TimerTest, CountDownTicksUnderFiveSecondsAndEndsTheGameAtZero) {
  PlaySettings::scoringMethod = PlayEnums::ScoringMethod::QuestionCount;
  clock->SetTimerOn(20);
  EXPECT_FLOAT_EQ(clock->clockBackdrop->color.a, 0.5f) << "a count-down stands on a dark backdrop";
  EXPECT_EQ(clock->timer->style.hAlign, engine::HAlign::Center);
  now += 10;
  clock->Tick();
  EXPECT_EQ(Shown(), "10<size=40> .00</size>");
  EXPECT_FLOAT_EQ(clock->bar->fillAmount, 0.5f);
  EXPECT_TRUE(animations.empty());

  clock->AddDelay(6);  // a penalty takes time off a count-down
  EXPECT_EQ(Shown(), "4<size=40> .00</size>");
  // The penalty brings 10 down to 4, below the five-second limit, so the red hint starts inside
  // AddDelay and is reported before the penalty's own animation.
  EXPECT_EQ(animations, (std::vector<std::string>{"Time_Red_Hint", "Add_Dilay"}));
  now += 1;
  clock->Tick();
  EXPECT_EQ(animations.size(), 2u);  // the ticking starts once
  EXPECT_EQ(audio->effectsPlayed, std::vector<std::string>{clock->tickTockClip});
  EXPECT_EQ(timeUps, 0);

  // 3 seconds were left, so this passes zero by half a second; the later Tick must not report the
  // end again.
  now += 3.5;
  clock->Tick();
  EXPECT_EQ(timeUps, 1);
  EXPECT_FALSE(clock->isTimerOn);
  EXPECT_FALSE(clock->bar->node()->activeSelf());
  now += 1;
  clock->Tick();
  EXPECT_EQ(timeUps, 1);
  // The fade runs on world time, not on `now`: 70 frames are about 1.17 seconds.
  for (int i = 0; i < 70; ++i) world->Step(1.0 / 60);
  EXPECT_FLOAT_EQ(clock->clockBackdrop->color.a, 0.f) << "the backdrop fades when the time is up";
}

}  // namespace
