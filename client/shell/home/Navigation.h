#pragma once
// The home screen's five pages side by side (ranking, chat, home, exercise games, shop),
// switched by dragging the strip or with the navigation bar below it, and the screen's
// choice of what opens first when a play returns to it.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "client/core/models/Generic.h"
#include "engine/core/component.h"
#include "engine/tween/easing.h"

namespace engine {
class Node;
}

namespace Zekora::Controllers {

class MenuScrollController : public engine::Behaviour {
 public:
  static constexpr int kRankingPage = 0;
  static constexpr int kHomePage = 2;
  static constexpr int kExercisePage = 3;
  static constexpr int kShopPage = 4;
  float percentThreshold = 0.2f;
  float easing = 0.5f;
  int totalPages = 1;
  engine::Ease easingCurve = engine::Ease::OutCubic;
  engine::Node* navBarButtons = nullptr;
  engine::Node* navBarSelector = nullptr;
  engine::Node* topBar = nullptr;
  engine::Node* pages = nullptr;  // the strip; this object unless set
  int panelPosition = 0;
  static inline int currentPage = kHomePage;
  int screenWidth = 0;
  float screenHeight = 0;
  std::vector<int> pagesNeedTopBar{2, 4, 3};
  std::vector<std::string> gaKeys{"MenuRanking", "MenuChat", "MenuHome", "MenuExerciseGame", "MenuShop"};

  void ChangePage(int newPageIndex) { ChangePage(newPageIndex, true, true); }
  void ChangePage(int newPageIndex, bool withAnimation, bool clearDialogQueue);
  static int GetCurrentPage() { return currentPage; }
  bool TopBarWanted(int page) const;
  // Where the top bar rests when shown, and where it hides above the screen.
  float TopBarShownY() const;
  float TopBarHiddenY() const;

  void Load(const nlohmann::json& j, engine::LoadContext& ctx) override;
  void Bind(engine::Binder& b) override;
  void Start() override;
  bool IsPointerTarget() const override { return true; }
  bool HandlesDrag() const override { return true; }
  void OnBeginDrag(engine::PointerEvent& e) override;
  void OnDrag(engine::PointerEvent& e) override;
  void OnEndDrag(engine::PointerEvent& e) override;

 private:
  float pressX_ = 0;
  int shownPage_ = -1;  // the page whose navigation button is raised
  void PlaceStrip(float x);
};

class MenuController : public engine::Behaviour {
 public:
  static constexpr const char* kChangeUserInfoPath = "/user_management/change_user_info/";
  // "home", "competition", "challenge" or "single_player".
  static inline std::string startPage = "home";
  static inline int currentGameID = 0;
  engine::Node* competitionPage = nullptr;
  engine::Node* scrollMenu = nullptr;
  engine::Node* challenge = nullptr;

  // Where a play that has just ended wants the home screen to open (start page and match),
  // taken once; installed by whoever links the game screen in.
  static inline std::function<std::pair<std::string, int>()> takePlayReturn;
  // Opens the match page for `currentGameID`; installed by the match screen.
  static inline std::function<void(int)> openMatchPage;

  // `failed` (optional) runs after the failure is logged.
  static void UpdateUserInfo(engine::Node* owner, std::vector<std::pair<std::string, std::string>> info,
                             Models::Function success, Models::Function failed = nullptr);
  void GoToCompetationPage();
  void Bind(engine::Binder& b) override;
  void Awake() override;
  void Start() override;
};

}  // namespace Zekora::Controllers
