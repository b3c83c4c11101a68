#pragma once
// The device back key on the home screen. While a tutorial overlay is up the key is
// switched off; `fullyDisableBack` switches it off whatever shows.
#include <functional>

#include "engine/core/component.h"

namespace engine {
class Node;
}

namespace Zekora::Controllers {

class MenuScrollController;
class HomeController;

class BackController : public engine::Behaviour {
 public:
  static inline bool disableBack = false;
  static inline bool fullyDisableBack = false;

  // Closes the finish dialog and stops its games-list display; installed by the finish
  // dialog, which says whether it was open.
  static inline std::function<bool()> closeFinishDialog;

  MenuScrollController* menuScroller = nullptr;
  engine::Node* competitionPage = nullptr;
  engine::Node* gameRules = nullptr;
  engine::Node* aboutDialog = nullptr;
  engine::Node* editProfilePage = nullptr;
  engine::Node* usersSearchingPage = nullptr;
  engine::Node* challengePage = nullptr;
  engine::Node* personalPageDialog = nullptr;
  engine::Node* miniGameSuggestionDialog = nullptr;
  HomeController* homeController = nullptr;

  // One step back: the top-most thing showing closes, else the strip goes home, else the
  // exit dialog opens.
  void GoBack();
  void Bind(engine::Binder& b) override;
  void Update(float dt) override;
};

}  // namespace Zekora::Controllers
