#pragma once
// The game's one ad component: rewarded videos for whoever pays something for a watched video
// (coin store, double coins, extra match, new suggestions) and native banners. It lives for
// the whole run in the object named "ad_controller"; the reward action runs only for a video
// watched to the end.
#include <memory>
#include <string>

#include "client/core/models/Generic.h"
#include "client/platform/ads/AdService.h"
#include "engine/core/component.h"
#include "engine/core/node.h"

namespace Zekora::Controllers {

class ADController : public engine::Behaviour {
 public:
  static constexpr const char* kObjectName = "ad_controller";
  // The ad network's label carried by every ad event, and the service's key.
  static inline std::string sdkName = "norvane-local";
  static inline std::string appKey = "6f1d2c3b-4a59-4e7f-9a1b-2c3d4e5f6a7b";

  std::string eventName;
  engine::NodeRef objLoading;
  Models::Function receiveReward;
  bool nowRequested = false;
  std::shared_ptr<Platform::NativeAd> native;

  // Creates the component (once) with its service, kept across screen changes.
  static ADController* Install(engine::World& world, std::unique_ptr<Platform::AdService> service);
  static ADController* Find(engine::World& world);

  static void ShowRewardedAd(engine::World& world, const std::string& configId, const std::string& eventName,
                             Models::Function receiveReward, engine::Node* objLoading);
  static std::shared_ptr<Platform::NativeAd> ShowBannerAd(engine::World& world, const std::string& configId,
                                                          const std::string& placementIId,
                                                          Models::Function onAdLoaded);

  void StartRewardedAd(const std::string& placementId, const std::string& eventName_,
                       Models::Function receiveReward_, engine::Node* objLoading_);
  std::shared_ptr<Platform::NativeAd> StartBannerAd(const std::string& configId,
                                                    const std::string& placementIId,
                                                    Models::Function onAdLoaded);
  // The app went to the background or came back while a video runs.
  void OnApplicationPause(bool paused);
  Platform::AdService* service() const { return service_.get(); }

 private:
  std::unique_ptr<Platform::AdService> service_;
  std::string placement_;
  void ShowLoaded();
  void HideLoading();
};

}  // namespace Zekora::Controllers
