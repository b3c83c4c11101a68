#pragma once
// The one-line instruction above a mini-game, chosen per mini-game and step.
#include <map>
#include <string>
#include <vector>

#include "engine/core/component.h"

namespace engine {
class Text;
}

namespace Zekora::Controllers {

class MiniGameHintController : public engine::Behaviour {
 public:
  struct HintModel {
    std::string miniGameType;
    int fontSize = 0;   // 0: leave as is
    int positionY = 0;  // 0: leave as is
    std::vector<std::string> hintSteps;
  };
  std::vector<HintModel> miniGamesHints;
  engine::Text* txtHint = nullptr;
  std::map<std::string, HintModel> miniGamesHintsDict;
  // The mini-game being played; the game screen sets it when it loads one.
  std::string miniGameName;

  void ShowHint(int step);

  void Load(const nlohmann::json& j, engine::LoadContext& ctx) override;
  void Bind(engine::Binder& b) override;
  void Awake() override;
};

}  // namespace Zekora::Controllers
