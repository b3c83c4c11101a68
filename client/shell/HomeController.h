#pragma once
// The home screen. Its connection state is the request runner's, which turns a lost
// connection back into "connected" when a request succeeds.
#include <functional>
#include <optional>
#include <string>

#include "client/core/Observable.h"
#include "client/core/models/Models.h"
#include "client/core/web/ConnectionStatus.h"
#include "engine/core/component.h"

namespace engine {
class Node;
class Text;
class Button;
class InputField;
}  // namespace engine

namespace Zekora::Controllers {

class TopBarController;
class TutorialController;
class MessageController;
class MenuScrollController;
class MenuController;
class AvatarView;

class HomeController : public engine::Behaviour {
 public:
  // "notStarted", "initialized", "disconnected" or "connected".
  static inline Models::Observable<std::string>& initializingStatus = Web::connectionStatus;

  static constexpr const char* kVersionPath = "/api/app-version/get_last_version/?current_version=";
  static constexpr const char* kAvatarsPath = "/avatar/all_items/";
  static constexpr const char* kRankPath = "/user_management/get_user_rank/";

  // The home screen in front, or none.
  static inline HomeController* current = nullptr;
  // The app's version text the version check sends; the platform's unless set.
  static inline std::string appVersion;
  // Loads a scene by name ("welcome" after sign-out, "profile", "game"); the world's
  // asynchronous load unless a caller installs another.
  static inline std::function<void(engine::World&, const std::string&)> loadScene;
  // Opens a player's profile dialog (user id, where from); installed by the personal pages.
  static inline std::function<void(int, const std::string&)> openProfileDialog;
  // Reloads the player's matches; installed by the games list.
  static inline Models::Function reloadMatches;
  // Shows the current challenge's card; installed by the challenge page.
  static inline Models::Function showChallengeCard;
  // Lets the games list show its first-time tutorials; installed by the games list.
  static inline Models::Function showGamesListTutorials;
  // Asks the ad component for a native ad into an ad area under a name; installed by it.
  static inline std::function<void(engine::Node*, const std::string&)> preloadNativeAd;

  engine::Node* container = nullptr;
  engine::Node* objLoading = nullptr;
  engine::Node* loadingSpinner = nullptr;
  engine::Node* gift = nullptr;
  MessageController* exitDialog = nullptr;
  MessageController* age_dialog = nullptr;
  int avatarID = 0;
  TopBarController* topBarController = nullptr;
  TutorialController* tutorialController = nullptr;
  bool nativeAdLoaded = false;
  engine::Node* objExitAD = nullptr;
  engine::Node* ADBanner = nullptr;
  AvatarView* avatar = nullptr;
  engine::Text* playerName = nullptr;
  engine::Text* playerrank = nullptr;
  engine::Text* playerWeeklyRank = nullptr;
  engine::Button* btnRankingTab = nullptr;
  engine::Button* btnWeeklyRankingTab = nullptr;
  MenuScrollController* menuScrollController = nullptr;
  MessageController* eventRewardsDialog = nullptr;
  engine::Node* rewards = nullptr;  // child 0 sundry, 1 XP, 2 coins, 3 medal
  engine::Text* rankTxt = nullptr;
  engine::Text* rankTitletxt = nullptr;
  engine::InputField* inputInsta = nullptr;

  void StartMenu();
  void InitializeGame();
  static void ClearDB(engine::World& world);
  void RefreshMenu();
  void GetUserRanking();
  void SetProfileInformation();
  void GoToRanking(bool weekly);
  void Exit();
  void ApplicationQuit();
  void UpdateGame(const std::string& link);
  void ChangeScene(const std::string& scene);
  void SelectAvatar(int id);
  void SenClickToGameAna(const std::string& Name);
  void ShowAgeDialog();
  void OnClickAge(int Ageslct);
  void OnClickInsta();
  void renderEventRewards(const Models::eventRewardsModel& data);
  void RenderAdBanner(const std::string& bannerUrl, const std::string& bannerLink);
  void ShowWelcomeTutorial();

  // The initial-data path with every A/B value the server is told about.
  static std::string InitialDataPath();
  // The title line of the event-rewards dialog.
  static std::string EventRewardTitle(const Models::eventRewardsModel& data);

  void Bind(engine::Binder& b) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void CheckVersion();
  void GetInitialData();
  void GetAvatars();
  void OnInitialData(Models::InitialModel reply);
  void OnInitialDataError(long long code, const std::string& error);
  void ShowBannerOrChallenge();
  void OpenEventRewards(const Models::eventRewardsModel& data);
  void PreloadExitAd();
  void ShowLoading(bool show);
  int statusListener_ = -1;
  bool exitAdAsked_ = false;
};

}  // namespace Zekora::Controllers
