#include "client/minigames/MiniGameComponents.h"

#include "client/minigames/GameRuleController.h"
#include "client/minigames/MiniGameHintController.h"
#include "client/minigames/SampleControllers.h"
#include "client/minigames/TouchDrag.h"
#include "client/minigames/moving/MovingComponents.h"
#include "client/minigames/spider/SpiderController.h"
#include "client/minigames/trash/TrashController.h"
#include "engine/core/registry.h"

namespace Zekora::Controllers {

void RegisterMiniGameComponents() {
  auto& r = engine::ComponentRegistry::Global();
  r.Register<MiniGameHintController>("MiniGameHintController");
  r.Register<GameRuleController>("GameRuleController");
  r.Register<TouchDrag>("TouchDrag");
  r.Register<MultiItemsSample>("MultiItemsSample");
  r.Register<SampleController>("SampleController");
  r.Register<TargetPointSample>("TargetPointSample");
  r.Register<SpiderController>("SpiderController");
  r.Register<TrashController>("TrashController");
  RegisterMovingObjectGames(r);
}

}  // namespace Zekora::Controllers
