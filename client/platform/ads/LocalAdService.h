#pragma once
// Our own stand-in for the ad network: a "video" is a full-screen card with a count-down and
// a close button, drawn over everything; it pays its reward only when the count-down has run
// out before it is closed. Native ads are our own house ads.
#include <map>
#include <string>

#include "client/platform/ads/AdService.h"
#include "engine/core/node.h"

namespace Zekora::Platform {

class LocalAdService : public AdService {
 public:
  static constexpr const char* kVideoPrefab = "Matches/AdVideo";
  explicit LocalAdService(engine::World& world) : world_(world) {}

  // Length of a video, and how long an ad takes to load.
  float videoSeconds = 5;
  float loadSeconds = 0.3f;
  // An ad service that cannot load (no network) reports an error instead.
  bool failLoading = false;

  void Configure(const std::string& appKey) override { appKey_ = appKey; }
  void Prepare(const std::string& placement) override;
  bool IsLoaded(const std::string& placement) const override;
  void Show(const std::string& placement) override;
  std::shared_ptr<NativeAd> LoadNative(const std::string& placement) override;

  // The video on screen, if any.
  engine::Node* video() const { return video_.Get(); }
  // Seconds the video on screen has left.
  float remaining() const { return remaining_; }

 private:
  engine::World& world_;
  std::string appKey_;
  std::map<std::string, bool> loaded_;
  engine::NodeRef video_;
  float remaining_ = 0;
  void Close(const std::string& placement);
};

}  // namespace Zekora::Platform
