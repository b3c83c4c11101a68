/*
 * Binds string names to the mini-game behaviour classes in the engine's global component registry.
 * A template refers to a behaviour by such a string, so registration has to come before any
 * template that uses one is instantiated. The function holds no state of its own; it only fills
 * the shared registry.
 */
#include "client/minigames/MiniGameComponents.h"

#include "client/minigames/GameRuleController.h"
#include "client/minigames/MiniGameHintController.h"
#include "client/minigames/SampleControllers.h"
#include "client/minigames/TouchDrag.h"
#include "client/minigames/calculation/CalculationControllers.h"
#include "client/minigames/findwinner/FindWinnerController.h"
#include "client/minigames/hamburger/HamburgerController.h"
#include "client/minigames/memory/PairsController.h"
#include "client/minigames/memory/SortNumbersController.h"
#include "client/minigames/moving/MovingComponents.h"
#include "client/minigames/rps/RPSController.h"
#include "client/minigames/spider/SpiderController.h"
#include "client/minigames/trash/TrashController.h"
#include "client/minigames/visual/SwipeDetector.h"
#include "client/minigames/visual/VisualControllers.h"
#include "engine/core/registry.h"

namespace Zekora::Controllers {

void RegisterMiniGameComponents() {
  // The registry is taken by reference, so the entries land in the global instance and not in a
  // local copy.
  auto& r = engine::ComponentRegistry::Global();
  // The string is the lookup key and is independent of the C++ class name. Renaming a class leaves
  // templates working as long as its string stays the same.
  r.Register<MiniGameHintController>("MiniGameHintController");
  r.Register<GameRuleController>("GameRuleController");
  r.Register<TouchDrag>("TouchDrag");
  r.Register<MultiItemsSample>("MultiItemsSample");
  r.Register<SampleController>("SampleController");
  r.Register<TargetPointSample>("TargetPointSample");
  r.Register<SpiderController>("SpiderController");
  r.Register<TrashController>("TrashController");
  r.Register<SequentialCalculationsController>("SequentialCalculationsController");
  r.Register<ComparisonController>("ComparisonController");
  r.Register<ChangeMoneyController>("ChangeMoneyController");
  r.Register<ColorsController>("ColorsController");
  r.Register<ChooseMoreController>("ChooseMoreController");
  r.Register<SingleCardController>("SingleCardController");
  r.Register<MergeController>("MergeController");
  r.Register<ArrowController>("ArrowController");
  r.Register<SwipeDetector>("SwipeDetector");
  r.Register<HamburgerController>("HamburgerController");
  r.Register<FindWinnerController>("FindWinnerController");
  r.Register<PairsController>("PairsController");
  r.Register<SortNumbersController>("SortNumbersController");
  r.Register<RPSController>("RPSController");
  r.Register<RPSQuizStarter>("RPSQuizStarter");
  // The moving-object games add their own entries to the same registry, so a new game of that
  // family belongs in that function.
  RegisterMovingObjectGames(r);
}

}  // namespace Zekora::Controllers
