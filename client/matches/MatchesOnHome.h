#pragma once
// The match screens reached from the home screen: the home page's matches panel opens the games
// list over the home screen, and a play that comes back from a match reopens that match.
#include "engine/core/component.h"

namespace Zekora::Controllers {

// On the home page's matches panel: a tap opens the games list over the home screen.
class GamesListOpener : public engine::Behaviour {
 public:
  void Start() override;
};

// Registers the opener and tells the home screen how to open a match and reload the list.
void InstallMatchesOnHome();

}  // namespace Zekora::Controllers
