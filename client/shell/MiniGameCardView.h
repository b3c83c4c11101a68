#pragma once
// What the shell needs of a mini-game card (the card itself lives with the match screens):
// the top bar fills cards in its dialog of newly unlocked mini-games through this.
#include "client/core/models/Generic.h"
#include "client/core/models/MiniGames.h"

namespace Zekora::Controllers {

class MiniGameCardView {
 public:
  virtual ~MiniGameCardView() = default;
  virtual void setCardProperties(const Models::MiniGameTypeModel& data, Models::Function onClick,
                                 Models::Function onClickLokedCard, bool isShiny) = 0;
};

}  // namespace Zekora::Controllers
