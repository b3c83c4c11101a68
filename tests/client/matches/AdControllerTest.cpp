// The rewarded video on our local ad service: it pays only when watched to the end, shows as
// soon as it has loaded when asked for early, and reports what happened; and the native ad.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/matches/ADController.h"
#include "client/platform/ads/LocalAdService.h"
#include "client/platform/analytics/AnalyticsService.h"
#include "client/shell/GameAnalytics.h"
#include "client/shell/SmallControllers.h"
#include "engine/core/node.h"
#include "engine/core/world.h"
#include "engine/testing/driver.h"

namespace {

using namespace Zekora::Controllers;
using Zekora::Platform::AdAction;
using Zekora::Platform::AdType;

// Keeps the ad events.
class AdEvents : public Zekora::Platform::AnalyticsService {
 public:
  std::vector<std::string> ads;  // "<action>:<type>:<placement>"
  std::vector<std::string> timers;
  void SetCustomUserId(const std::string&) override {}
  void SetCustomDimension(int, const std::string&) override {}
  void Initialize() override {}
  void DesignEvent(const std::string&, std::optional<double>) override {}
  void ResourceEvent(Zekora::Platform::ResourceFlow, const std::string&, double, const std::string&,
                     const std::string&) override {}
  void ProgressionEvent(Zekora::Platform::ProgressionStatus, const std::string&, const std::string&,
                        const std::string&, std::optional<int>) override {}
  void ErrorEvent(Zekora::Platform::ErrorSeverity, const std::string&) override {}
  void AdEvent(AdAction action, AdType type, const std::string& sdk, const std::string& placement) override {
    // The SDK name is checked on each ad event as it arrives, so no single test has to repeat the
    // check.
    EXPECT_EQ(sdk, ADController::sdkName);
    // Both enums are stored as their integer values, which keeps an entry a plain string that can
    // be compared and printed.
    ads.push_back(std::to_string(static_cast<int>(action)) + ":" + std::to_string(static_cast<int>(type)) +
                  ":" + placement);
  }
  void StartTimer(const std::string& n) override { timers.push_back("start " + n); }
  void PauseTimer(const std::string& n) override { timers.push_back("pause " + n); }
  void ResumeTimer(const std::string& n) override { timers.push_back("resume " + n); }
  std::optional<long long> StopTimer(const std::string& n) override {
    timers.push_back("stop " + n);
    return 1;
  }
  Zekora::Platform::RemoteConfigStore& RemoteConfigs() override { return store_; }
  // Builds the key in the same form as AdEvent, so the two must change together. It tells whether
  // an event came at least once, not how often.
  bool Has(AdAction action, AdType type, const std::string& placement) const {
    const std::string key = std::to_string(static_cast<int>(action)) + ":" +
                            std::to_string(static_cast<int>(type)) + ":" + placement;
    for (const auto& a : ads)
      if (a == key) return true;
    return false;
  }

 private:
  Zekora::Platform::RemoteConfigStore store_;
};

// Runs the controller over the local ad service in a driven world, where time moves only through
// Advance.
class Ads : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterShellComponents();
    // This is a static pointer to a fixture member. TearDown clears it, or the next user of the
    // service would reach a destroyed object.
    GameAnalytics::service = &events;
    auto local = std::make_unique<Zekora::Platform::LocalAdService>(d.world());
    // The raw pointer is taken before the move, since `local` is empty afterwards. Tests use it to
    // look at the video and to make loading fail.
    service = local.get();
    ad = ADController::Install(d.world(), std::move(local));
    loading = d.world().CreateNode("loading");
    // The mark starts hidden, so a visible mark right after Ask can only come from the request.
    loading->SetActive(false);
  }
  void TearDown() override { GameAnalytics::service = nullptr; }
  // The callback holds `rewards` by reference, so the caller's counter must outlive the ad.
  void Ask(int& rewards) {
    ADController::ShowRewardedAd(
        d.world(), "placement-1", "DoubleCoinInRewards", [&rewards] { ++rewards; }, loading);
  }

  // Members are destroyed in reverse order, so the world outlives `events`; the service pointer is
  // already null by then.
  engine::TestDriver d;
  AdEvents events;
  Zekora::Platform::LocalAdService* service = nullptr;
  ADController* ad = nullptr;
  engine::Node* loading = nullptr;
};

TEST_F(Ads, AVideoClosedEarlyPaysNothing) {
  int rewards = 0;
  Ask(rewards);
  EXPECT_TRUE(loading->activeSelf());
  d.Advance(0.5);  // loaded, shown at once
  ASSERT_NE(service->video(), nullptr);
  d.Advance(2);
  // There are 3 seconds left on the countdown, so the close below comes before the end.
  EXPECT_EQ(d.TextOf(service->video()->FindDescendant("countdown")), "3");
  ASSERT_TRUE(d.Tap(service->video()->FindDescendant("btn_close"))) << d.lastError();
  d.Advance(0.1);
  EXPECT_EQ(service->video(), nullptr);
  EXPECT_EQ(rewards, 0);
  EXPECT_FALSE(loading->activeSelf());
  EXPECT_TRUE(events.Has(AdAction::Show, AdType::RewardedVideo, "DoubleCoinInRewards"));
  EXPECT_FALSE(events.Has(AdAction::RewardReceived, AdType::RewardedVideo, "DoubleCoinInRewards"));
  // Comparing the whole list also proves that no pause or resume was recorded.
  EXPECT_EQ(events.timers,
            (std::vector<std::string>{"start DoubleCoinInRewards", "stop DoubleCoinInRewards"}));
}

TEST_F(Ads, AVideoWatchedToTheEndPaysOnce) {
  int rewards = 0;
  Ask(rewards);
  d.Advance(0.5);
  ASSERT_NE(service->video(), nullptr);
  // The pause is passed straight to the controller. It falls between start and stop, so the timer
  // list begins with start, pause.
  ad->OnApplicationPause(true);
  ad->OnApplicationPause(false);
  // The extra 0.2 seconds carry the clock past the end, so the countdown shows its final mark.
  d.Advance(service->videoSeconds + 0.2);
  EXPECT_EQ(d.TextOf(service->video()->FindDescendant("countdown")), "✓");
  EXPECT_EQ(rewards, 0) << "the reward waits for the close";
  ASSERT_TRUE(d.Tap(service->video()->FindDescendant("btn_close"))) << d.lastError();
  d.Advance(0.1);
  EXPECT_EQ(rewards, 1);
  EXPECT_TRUE(events.Has(AdAction::RewardReceived, AdType::RewardedVideo, "DoubleCoinInRewards"));
  EXPECT_EQ(events.timers[1], "pause DoubleCoinInRewards");
  EXPECT_TRUE(ad->eventName.empty());

  // A second video is loaded afresh and pays only its own reward.
  Ask(rewards);
  // One step covers the loading, the whole video and a margin, so the video has to start by itself
  // within it.
  d.Advance(0.5 + service->videoSeconds + 0.2);
  ASSERT_TRUE(d.Tap(service->video()->FindDescendant("btn_close"))) << d.lastError();
  d.Advance(0.1);
  // The counter is shared by both requests: 1 + 1 = 2. Had the first callback fired again, it
  // would be 3.
  EXPECT_EQ(rewards, 2);
}

TEST_F(Ads, AFailedLoadHidesTheLoadingMarkAndPaysNothing) {
  // Set before Ask, so that the load started by this request is the one that fails.
  service->failLoading = true;
  int rewards = 0;
  Ask(rewards);
  d.Advance(0.5);
  EXPECT_EQ(service->video(), nullptr);
  EXPECT_FALSE(loading->activeSelf());
  EXPECT_EQ(rewards, 0);
  // A failed load is reported as a failed show, although no video was ever on screen.
  EXPECT_TRUE(events.Has(AdAction::FailedShow, AdType::RewardedVideo, "DoubleCoinInRewards"));
}

TEST_F(Ads, NativeBannerLoadsAndReportsItsShowAndClick) {
  int loaded = 0;
  auto native = ADController::ShowBannerAd(d.world(), "banner-1", "ExitDialog", [&loaded] { ++loaded; });
  ASSERT_NE(native, nullptr);
  // The ad object is returned at once and filled in later, so its texts and images may be read
  // only after `loaded` turns true.
  EXPECT_FALSE(native->loaded);
  d.Advance(0.5);
  EXPECT_EQ(loaded, 1);
  EXPECT_TRUE(native->loaded);
  EXPECT_FALSE(native->headline.empty());
  EXPECT_FALSE(native->description.empty());
  EXPECT_FALSE(native->icon.empty());
  EXPECT_FALSE(native->image.empty());
  // The show is reported within the same half second as the load, with no further call from the
  // test.
  EXPECT_TRUE(events.Has(AdAction::Show, AdType::Banner, "ExitDialog"));
  native->Click();
  EXPECT_TRUE(events.Has(AdAction::Clicked, AdType::Banner, "ExitDialog"));
}

}  // namespace
