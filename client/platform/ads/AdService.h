#pragma once
// What the game needs of a rewarded-video and native-ad service: configure with a key;
// prepare, query and show a rewarded ad per placement with loaded, error and
// closed-with-reward notifications; load a native ad per placement with loaded and clicked
// notifications.
#include <functional>
#include <memory>
#include <string>

namespace engine {
class World;
}

namespace Zekora::Platform {

struct NativeAd {
  std::string placement;
  std::string headline;
  std::string description;
  std::string icon;   // picture resource path
  std::string image;  // picture resource path
  bool loaded = false;
  std::function<void()> onLoaded;
  std::function<void()> onClicked;
  // The player tapped the ad.
  void Click() {
    if (onClicked) onClicked();
  }
};

class AdService {
 public:
  virtual ~AdService() = default;
  std::function<void(const std::string& placement)> onLoaded;
  std::function<void(const std::string& placement, const std::string& error)> onError;
  std::function<void(const std::string& placement, bool rewarded)> onClosed;

  virtual void Configure(const std::string& appKey) = 0;
  virtual void Prepare(const std::string& placement) = 0;
  virtual bool IsLoaded(const std::string& placement) const = 0;
  virtual void Show(const std::string& placement) = 0;
  // Starts loading a native ad; its onLoaded runs once it has.
  virtual std::shared_ptr<NativeAd> LoadNative(const std::string& placement) = 0;
};

}  // namespace Zekora::Platform
