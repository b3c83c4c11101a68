#pragma once
// Registers every component type of the home screen by name: the home controller, the page
// strip and its pages, the back key, the tab view, the avatar figure, the exercise list and the match
// screens.
namespace Zekora::Controllers {

void RegisterHomeComponents();

// Defined by the libraries that own them (social, mini-games); the game links them all.
void RegisterAvatarComponents();
void RegisterExerciseListComponents();
void InstallMatchesOnHome();

}  // namespace Zekora::Controllers
