/*
 * Ties the string names of the home screen's components to their C++ classes in the one global
 * registry, then calls the avatar, social, exercise list and match functions so that each adds its
 * own part. A component can be looked up by one of these names only after this has run.
 */
#include "client/shell/home/HomeComponents.h"

#include "client/shell/BackController.h"
#include "client/shell/HomeController.h"
#include "client/shell/home/Navigation.h"
#include "client/shell/home/Pages.h"
#include "client/shell/home/TabViewScroll.h"
#include "client/social/SocialComponents.h"
#include "engine/core/registry.h"

namespace Zekora::Controllers {

void RegisterHomeComponents() {
  auto& r = engine::ComponentRegistry::Global();
  r.Register<HomeController>("HomeController");
  r.Register<MenuScrollController>("MenuScrollController");
  r.Register<MenuController>("MenuController");
  r.Register<BackController>("BackController");
  r.Register<PageController>("PageController");
  r.Register<PageButton>("PageButton");
  r.Register<FragmentController>("FragmentController");
  r.Register<MyScrollView>("MyScrollView");
  // These two classes live in the IL_TabView namespace but are registered under their bare names,
  // without it.
  r.Register<IL_TabView::TabViewScroll>("TabViewScroll");
  r.Register<IL_TabView::IL_testing>("IL_testing");
  RegisterAvatarComponents();
  // The home screen's pages for rankings, the store and personal pages.
  RegisterSocialComponents();
  RegisterExerciseListComponents();
  InstallMatchesOnHome();  // the games list and the match screen
}

}  // namespace Zekora::Controllers
