#pragma once
// The small card that draws one mini-game wherever one is offered (match suggestions,
// exercise list, challenge card, the dialog of newly unlocked mini-games). It reads only the
// mini-game record and the server configuration; taps go to its owner.
#include <string>

#include "client/core/models/Generic.h"
#include "client/core/models/MiniGames.h"
#include "client/shell/MiniGameCardView.h"
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
class Node;
class Image;
class Text;
}  // namespace engine

namespace Zekora::Controllers {

class GameCardController : public engine::Behaviour, public MiniGameCardView {
 public:
  static constexpr const char* kIconFolder = "MiniGames/Icons/";
  static constexpr const char* kUnknownIcon = "MiniGames/Icons/Unknown";

  engine::Image* icon = nullptr;
  engine::Text* name = nullptr;       // optional
  engine::Text* level = nullptr;      // unlock level
  engine::Text* tryNumber = nullptr;  // optional free-tries badge
  engine::Node* lockObj = nullptr;
  engine::Node* dificulity = nullptr;  // child 0: three bars; child 1: the label
  bool iconGreyOut = true;             // the icon greys out on a locked card

  // Which action a tap runs.
  enum class Tap { OnClick, OnClickLocked };
  static Tap ChooseTap(const Models::MiniGameTypeModel& data, int numOfFreeTryLockedGames);
  // The badge text "used/free", the used count capped at the free count.
  static std::string TriesBadge(int tryingNumber, int numOfFreeTryLockedGames);
  // The icon path for a mini-game name, or the "Unknown" picture when there is none.
  static std::string IconPath(const std::string& miniGameName);

  void setCardProperties(const Models::MiniGameTypeModel& data, Models::Function onClick,
                         Models::Function onClickLokedCard, bool isShiny) override;
  void SetLockProperties(bool isUnLocked, int unLockLevel);

  void Bind(engine::Binder& b) override;
  void Load(const nlohmann::json& j, engine::LoadContext& ctx) override;
  // A shiny card sweeps its shine across once every few seconds.
  void Update(float dt) override;

 private:
  float shineClock_ = 0;
  void SetDifficulty(const std::string& difficulty);
};

void RegisterGameCardController();

}  // namespace Zekora::Controllers
