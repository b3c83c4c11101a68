#include "client/minigames/moving/MovingComponents.h"

#include "client/minigames/moving/DropsAndBucketsController.h"
#include "client/minigames/moving/SwitchController.h"
#include "engine/core/registry.h"
#include "engine/physics/body2d.h"

namespace Zekora::Controllers {

void RegisterMovingObjectGames(engine::ComponentRegistry& r) {
  // The falling drops and the track run on bodies and trigger areas, also where the rest of
  // the media library is not installed (headless plays).
  if (!r.Has("Body2D")) r.Register<engine::Body2D>("Body2D");
  if (!r.Has("Trigger2D")) r.Register<engine::Trigger2D>("Trigger2D");
  r.Register<DropsAndBucketsController>("DropsAndBucketsController");
  r.Register<BucketCollider>("BucketCollider");
  r.Register<FloorCollider>("FloorCollider");
  r.Register<DropSteer>("DropSteer");
  r.Register<SwitchController>("SwitchController");
  r.Register<SwitchGameBallTriger>("SwitchGameBallTriger");
}

}  // namespace Zekora::Controllers
