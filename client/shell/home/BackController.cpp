/*
 * Decides what a back press does on the home screen. Update turns the press into a GoBack call,
 * which walks a fixed list of dialogs and pages and closes the first one showing, so one press
 * undoes one layer. With none showing, it returns to the home page, or starts the exit from there.
 */
#include "client/shell/BackController.h"

#include "client/shell/HomeController.h"
#include "client/shell/MessageController.h"
#include "client/shell/ShellUi.h"
#include "client/shell/home/Navigation.h"
#include "client/shell/home/Pages.h"
#include "engine/core/node.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/input/input.h"

namespace Zekora::Controllers {

using engine::Node;

namespace {
bool Showing(Node* n) {
  return n != nullptr && !n->destroyed() && n->activeInHierarchy();
}

// Callers check Showing first, since n is used without a null test. An open message dialog takes
// precedence over a fragment; a plain node is just hidden.
void Close(Node* n) {
  if (auto* mc = n->GetComponent<MessageController>(); mc != nullptr && mc->isOpen)
    mc->CloseCustomDialog();
  else if (auto* f = n->GetComponent<FragmentController>())
    f->UnLoad();
  else
    n->SetActive(false);
}
}  // namespace

void BackController::Bind(engine::Binder& b) {
  menuScroller = FindInScene<MenuScrollController>(node());
  homeController = FindInScene<HomeController>(node());
  // A part the scene lacks keeps its reference unbound, and Showing treats null as not visible.
  auto optional = [&](const char* name, Node*& ref) {
    if (Ui::HasPart(node(), name)) b(name, ref);
  };
  optional("competitionPage", competitionPage);
  optional("gameRules", gameRules);
  optional("aboutDialog", aboutDialog);
  optional("editProfilePage", editProfilePage);
  optional("usersSearchingPage", usersSearchingPage);
  optional("challengePage", challengePage);
  optional("personalPageDialog", personalPageDialog);
  optional("miniGameSuggestionDialog", miniGameSuggestionDialog);
}

void BackController::Update(float) {
  // disableBack stops only the key press; a direct GoBack call is stopped by fullyDisableBack
  // alone.
  if (disableBack || fullyDisableBack) return;
  if (world()->input().backPressedThisFrame()) GoBack();
}

void BackController::GoBack() {
  if (fullyDisableBack) return;
  // A true result means the finish dialog used up this press.
  if (closeFinishDialog && closeFinishDialog()) return;
  if (Showing(miniGameSuggestionDialog)) return Close(miniGameSuggestionDialog);
  if (Showing(gameRules)) {
    gameRules->SetActive(false);
    return;
  }
  if (Showing(personalPageDialog)) return Close(personalPageDialog);
  if (Showing(competitionPage)) {
    MenuController::startPage = "home";
    return Close(competitionPage);
  }
  for (Node* page : {usersSearchingPage, editProfilePage}) {
    if (!Showing(page)) continue;
    if (auto* f = page->GetComponent<FragmentController>())
      f->UnLoad();
    else
      page->SetActive(false);
    // These two pages also hide this node's first child.
    if (Node* first = node()->Child(0)) first->SetActive(false);
    return;
  }
  if (Showing(challengePage)) {
    Close(challengePage);
    // The menu may have been hidden behind the challenge page, so it is shown again.
    if (menuScroller != nullptr && !menuScroller->node()->activeSelf()) menuScroller->node()->SetActive(true);
    return;
  }
  if (Showing(aboutDialog)) return Close(aboutDialog);
  if (menuScroller == nullptr) return;
  if (MenuScrollController::GetCurrentPage() == MenuScrollController::kHomePage) {
    if (homeController != nullptr) homeController->Exit();
    return;
  }
  menuScroller->ChangePage(MenuScrollController::kHomePage);
}

}  // namespace Zekora::Controllers
