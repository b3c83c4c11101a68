#pragma once
// The exercise list: every mini-game of the catalogue, grouped by brain type, to practise
// alone at a chosen difficulty. Locked mini-games get a few free tries, then tries for coins
// or a pointer to the level accelerator in the store.
#include <string>

#include "client/core/models/Generic.h"
#include "client/core/models/MiniGames.h"
#include "client/matches/PlaySettings.h"
#include "client/shell/home/Pages.h"
#include "engine/core/component.h"
#include "engine/sequence/sequence.h"

namespace engine {
class Node;
class Text;
class Button;
}  // namespace engine

namespace Zekora::Controllers {

class TopBarController;
class MessageController;

class MiniGamesListController : public engine::Behaviour, public PageLoadHandler {
 public:
  // Section names by brain type, stored shaped as they are shown.
  static constexpr const char* kBrainTypeNames[4] = {"ﺰﮐﺮﻤﺗ", "ﺕﺎﺒﺳﺎﺤﻣ", "ﻪﻈﻓﺎﺣ", "ﯼﺭﺍﺪﯾﺩ"};
  static constexpr const char* kPlayTryLabel = "<b> ﻦﮐ ﻥﺎﺤﺘﻣﺍ</b>";

  engine::Node* container = nullptr;
  TopBarController* topBarController = nullptr;
  engine::Node* objLoading = nullptr;
  engine::Node* objMiniGameListContainer = nullptr;
  std::string brainTypeItem = "Home/BrainTypeItem";
  std::string miniGameItem = "Common/GameCard";
  engine::Node* brainTypeItemInstance = nullptr;
  MessageController* lockGameDialog = nullptr;
  engine::Text* dialogTitle = nullptr;
  engine::Text* dialogCap = nullptr;
  engine::Button* dialogPlayBtn = nullptr;
  engine::Button* dialogBuyAcc = nullptr;
  std::string toolTip = "Home/DifficultyTooltip";
  engine::Button* shopBtn = nullptr;

  // Scrolls the store to its end, where the level accelerator is; installed by the store.
  static inline Models::Function shopGoToEnd;

  static std::string BrainTypeName(int brainType);
  static std::string LockCaption(int unlockLevel);

  void RenderMiniGamesList();
  engine::Node* OpenDifficultyTooltip(engine::Node* miniGameItemInstance,
                                      const Models::MiniGameTypeModel& miniGameType, int bt, int costToPlay);
  void OpenGameLockDialog(engine::Node* miniGameItemInstance, const Models::MiniGameTypeModel& miniGameType,
                          int bt);
  void StartMiniGame(int brainType, int miniGameType, const Models::MiniGameTypeModel& miniGameTypeModel,
                     PlayEnums::DifficultyMode difficultyLevel, int constToPlay,
                     engine::Node* toolTipDifficultyLevel);
  engine::Sequence GoToShopAccelerator();

  void OnPageLoad() override { RenderMiniGamesList(); }
  void Load(const nlohmann::json& j, engine::LoadContext& ctx) override;
  void Bind(engine::Binder& b) override;
  void Start() override;
};

void RegisterExerciseListComponents();

}  // namespace Zekora::Controllers
