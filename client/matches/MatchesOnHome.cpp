#include "client/matches/MatchesOnHome.h"

#include "client/matches/CompetationController.h"
#include "client/matches/GamesListController.h"
#include "client/shell/HomeController.h"
#include "client/shell/home/Navigation.h"
#include "client/social/profile/PersonalPageController.h"
#include "engine/core/node.h"
#include "engine/core/registry.h"
#include "engine/ui/button.h"

namespace Zekora::Controllers {

namespace {

// The home screen's own node: the games list and the match screen cover it whole.
engine::Node* HomeRoot() {
  return HomeController::current != nullptr ? HomeController::current->node() : nullptr;
}

}  // namespace

void GamesListOpener::Start() {
  if (auto* button = node()->GetComponent<engine::Button>()) {
    button->AddListener([] {
      if (GamesListController::current == nullptr) GamesListController::Open(HomeRoot());
    });
  }
}

void InstallMatchesOnHome() {
  RegisterMatchComponents();
  engine::ComponentRegistry::Global().Register<GamesListOpener>("GamesListOpener");
  // Back from a match's play: the games list lies under the match screen again.
  MenuController::openMatchPage = [](int gameId) {
    engine::Node* root = HomeRoot();
    if (root == nullptr) return;
    if (GamesListController::current == nullptr) GamesListController::Open(root);
    CompetationController::Open(root, gameId);
  };
  // A player found by the search: a friendly match with them, made from the games list.
  UsersSearchingController::createNewGame = [](bool extraGame, bool extraWithVideo, int rivalUserId) {
    if (GamesListController::current == nullptr) GamesListController::Open(HomeRoot());
    if (GamesListController::current != nullptr)
      GamesListController::current->CreateNewGame(extraGame, extraWithVideo, rivalUserId);
  };
  HomeController::reloadMatches = [] {
    if (GamesListController::current != nullptr) GamesListController::current->GetUserGames();
  };
}

}  // namespace Zekora::Controllers
