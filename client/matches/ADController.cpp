/*
 * Shows rewarded videos and native banners through one ad service owned by a component on the
 * persistent root. A rewarded request stores its event name, reward and loading object in the
 * component, then shows the video at once or waits for the service to report it loaded. The
 * service's callbacks finish the job: they report analytics, hide the loading object and run the
 * reward. Since those fields hold a single request, the callbacks work on whichever request was
 * stored last.
 */
#include "client/matches/ADController.h"

#include "client/shell/GameAnalytics.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace Zekora::Controllers {

using Platform::AdAction;
using Platform::AdType;

namespace {
Platform::AnalyticsService* Analytics() {
  return GameAnalytics::service;
}
}  // namespace

ADController* ADController::Find(engine::World& world) {
  engine::Node* n = world.persistentRoot().FindChild(kObjectName);
  return n != nullptr ? n->GetComponent<ADController>() : nullptr;
}

ADController* ADController::Install(engine::World& world, std::unique_ptr<Platform::AdService> service) {
  // A second call returns the existing component, and the service passed in is destroyed with the
  // unused argument.
  if (ADController* existing = Find(world)) return existing;
  engine::Node* n = world.CreateNode(kObjectName, &world.persistentRoot());
  auto* c = n->AddComponent<ADController>();
  c->service_ = std::move(service);
  c->service_->Configure(appKey);
  engine::NodeRef self(n);
  // The callbacks look the component up through a NodeRef each time instead of keeping a pointer,
  // so a call that comes after the node is gone does nothing.
  auto alive = [self]() -> ADController* {
    engine::Node* node = self.Get();
    return node != nullptr ? node->GetComponent<ADController>() : nullptr;
  };
  c->service_->onLoaded = [alive](const std::string&) {
    ADController* ad = alive();
    // A load that nobody is waiting for must not open a video, so nowRequested is checked and
    // cleared before showing.
    if (ad == nullptr || !ad->nowRequested) return;
    ad->nowRequested = false;
    ad->ShowLoaded();
  };
  c->service_->onError = [alive](const std::string&, const std::string& error) {
    ADController* ad = alive();
    if (ad == nullptr) return;
    engine::LogWarning("rewarded video failed: " + error);
    if (Analytics() != nullptr)
      Analytics()->AdEvent(AdAction::FailedShow, AdType::RewardedVideo, sdkName, ad->eventName);
    ad->nowRequested = false;
    ad->HideLoading();
  };
  c->service_->onClosed = [alive](const std::string&, bool rewarded) {
    ADController* ad = alive();
    if (ad == nullptr) return;
    if (Analytics() != nullptr) {
      Analytics()->StopTimer(ad->eventName);
      Analytics()->AdEvent(AdAction::Show, AdType::RewardedVideo, sdkName, ad->eventName);
    }
    ad->HideLoading();
    // The reward is moved out and the field emptied before it runs, so one request cannot pay
    // twice, and a reward that stores a new one in the field does not have it wiped here.
    Models::Function reward = std::move(ad->receiveReward);
    ad->receiveReward = nullptr;
    if (rewarded) {
      if (Analytics() != nullptr)
        Analytics()->AdEvent(AdAction::RewardReceived, AdType::RewardedVideo, sdkName, ad->eventName);
      if (reward) reward();
    }
    ad->eventName.clear();
  };
  return c;
}

void ADController::ShowRewardedAd(engine::World& world, const std::string& configId,
                                  const std::string& eventName, Models::Function receiveReward,
                                  engine::Node* objLoading) {
  ADController* ad = Find(world);
  if (ad == nullptr) {
    engine::LogError("no ad component to show a video");
    return;
  }
  ad->StartRewardedAd(configId, eventName, std::move(receiveReward), objLoading);
}

void ADController::StartRewardedAd(const std::string& placementId, const std::string& eventName_,
                                   Models::Function receiveReward_, engine::Node* objLoading_) {
  // All request fields are stored before the service is asked anything, because ShowLoaded and the
  // callbacks read them.
  eventName = eventName_;
  receiveReward = std::move(receiveReward_);
  objLoading = objLoading_;
  placement_ = placementId;
  if (objLoading_ != nullptr) objLoading_->SetActive(true);
  if (service_->IsLoaded(placementId)) {
    ShowLoaded();
    return;
  }
  // Set before Prepare, so a service that reports the load from inside that call still finds the
  // request waiting.
  nowRequested = true;
  service_->Prepare(placementId);
}

void ADController::ShowLoaded() {
  if (!service_->IsLoaded(placement_)) return;
  service_->Show(placement_);
  // This timer is stopped in onClosed and paused by OnApplicationPause, all under the same event
  // name.
  if (Analytics() != nullptr) Analytics()->StartTimer(eventName);
}

void ADController::HideLoading() {
  if (engine::Node* n = objLoading.Get()) n->SetActive(false);
}

void ADController::OnApplicationPause(bool paused) {
  // The event name is cleared when a video closes, so an empty name means there is no timer to
  // pause.
  if (eventName.empty() || Analytics() == nullptr) return;
  if (paused)
    Analytics()->PauseTimer(eventName);
  else
    Analytics()->ResumeTimer(eventName);
}

std::shared_ptr<Platform::NativeAd> ADController::ShowBannerAd(engine::World& world,
                                                               const std::string& configId,
                                                               const std::string& placementIId,
                                                               Models::Function onAdLoaded) {
  ADController* ad = Find(world);
  return ad != nullptr ? ad->StartBannerAd(configId, placementIId, std::move(onAdLoaded)) : nullptr;
}

std::shared_ptr<Platform::NativeAd> ADController::StartBannerAd(const std::string& configId,
                                                                const std::string& placementIId,
                                                                Models::Function onAdLoaded) {
  eventName = placementIId;
  native = service_->LoadNative(configId);
  // The callbacks carry their own copy of the placement, because eventName may belong to another
  // ad by the time the banner loads or is clicked.
  native->onLoaded = [onAdLoaded, placementIId] {
    if (onAdLoaded) onAdLoaded();
    if (Analytics() != nullptr) Analytics()->AdEvent(AdAction::Show, AdType::Banner, sdkName, placementIId);
  };
  native->onClicked = [placementIId] {
    if (Analytics() != nullptr)
      Analytics()->AdEvent(AdAction::Clicked, AdType::Banner, sdkName, placementIId);
  };
  return native;
}

}  // namespace Zekora::Controllers
