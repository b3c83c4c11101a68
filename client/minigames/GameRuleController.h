#pragma once
// The rules page: the stored rules as lines of text and pictures, in order.
#include <string>

#include "engine/core/component.h"

namespace Zekora::Platform {
class ImageLoader;
}

namespace Zekora::Controllers {

class GameRuleController : public engine::Behaviour {
 public:
  static constexpr const char* kImagePrefix = "image_url:";
  // Downloads the rule pictures; without one the picture rows keep their placeholder.
  static inline Platform::ImageLoader* pictures = nullptr;
  std::string textRuleItem = "MiniGames/RuleText";
  std::string imageRuleItem = "MiniGames/RuleImage";

  void Load(const nlohmann::json& j, engine::LoadContext& ctx) override;
  void Awake() override;
};

}  // namespace Zekora::Controllers
