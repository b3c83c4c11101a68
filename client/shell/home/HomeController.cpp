/*
 * Runs the home screen from its start to its teardown: it requests the version, the initial data
 * and the avatars, writes the replies into the shared DataManager::gameData and fills the screen
 * from there. StartMenu wires the dialogs and then either starts these requests or, when
 * initializingStatus already reads "initialized", only redraws from the store. That status
 * outlives a single home screen, so each one attaches a listener to it and empties the slot again
 * in OnDestroy. Event results wait in the MessageController queue and open one at a time. Hooks
 * such as reloadMatches may be unset and are tested before each call.
 */
#include "client/shell/HomeController.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "client/core/WebServiceController.h"
#include "client/core/helpers/AnalyticsHelper.h"
#include "client/core/serial/Json.h"
#include "client/core/store/DataManager.h"
#include "client/platform/http/UrlEncoding.h"
#include "client/platform/image/PictureTarget.h"
#include "client/platform/push/PushService.h"
#include "client/shell/AudioController.h"
#include "client/shell/GameAnalytics.h"
#include "client/shell/MessageController.h"
#include "client/shell/ShellUi.h"
#include "client/shell/Startup.h"
#include "client/shell/TopBarController.h"
#include "client/shell/TutorialController.h"
#include "client/shell/home/AvatarView.h"
#include "client/shell/home/Navigation.h"
#include "client/shell/home/Pages.h"
#include "client/shell/welcome/WelcomeController.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/platform/platform.h"
#include "engine/tween/tween.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"

namespace Zekora::Controllers {

using engine::Node;
using Project::Common::Controllers::DataManager;

namespace {

// Dereferences without a check, so gameData has to exist first; StartMenu calls LoadOrCreate for
// that before anything in it reads the store.
Models::GameData& Store() {
  return *DataManager::gameData;
}

// Every scene change of this screen passes through here, so a loadScene hook, once set, replaces
// the plain asynchronous load for all of them.
void LoadScreen(engine::World& world, const std::string& scene) {
  if (HomeController::loadScene)
    HomeController::loadScene(world, scene);
  else
    world.LoadSceneAsync(scene);
}

// Takes null so that callers can pass scene parts that Bind left unbound.
void Show(Node* n, bool shown) {
  if (n != nullptr) n->SetActive(shown);
}

engine::Button* ButtonOf(Node* n) {
  return n != nullptr ? n->GetComponent<engine::Button>() : nullptr;
}

// Every page already filled once is filled again from the new store.
void RefreshLoadedPages(Node* n) {
  if (n == nullptr) return;
  // Fires onLoad directly on pages whose initialized flag is set. Other pages are passed over, but
  // the walk still goes down into their children.
  if (auto* pc = n->GetComponent<PageController>(); pc != nullptr && pc->initialized) pc->onLoad.Invoke();
  for (size_t i = 0; i < n->childCount(); ++i) RefreshLoadedPages(n->Child(i));
}

constexpr const char* kUpdateTitle = "بروزرسانی";
// The same word as kUpdateTitle, but written in presentation forms and in visual order, last
// letter first. The other button captions here are written the same way, while titles and message
// bodies use ordinary letters.
constexpr const char* kUpdateButton = "ﯽﻧﺎﺳﺭﺯﻭﺮﺑ";

}  // namespace

// The container and the two loading covers are bound unconditionally. Every other part is bound
// only if the scene has it, which is why the code below tests those pointers before use.
void HomeController::Bind(engine::Binder& b) {
  b("container", container);
  b("objLoading", objLoading);
  b("loadingSpinner", loadingSpinner);
  auto optional = [&](const char* name, auto*& ref) {
    if (Ui::HasPart(node(), name)) b(name, ref);
  };
  optional("gift", gift);
  optional("exitDialog", exitDialog);
  optional("age_dialog", age_dialog);
  optional("tutorialController", tutorialController);
  optional("objExitAD", objExitAD);
  optional("ADBanner", ADBanner);
  optional("playerName", playerName);
  optional("playerrank", playerrank);
  optional("playerWeeklyRank", playerWeeklyRank);
  optional("btnRankingTab", btnRankingTab);
  optional("btnWeeklyRankingTab", btnWeeklyRankingTab);
  optional("eventRewardsDialog", eventRewardsDialog);
  optional("rewards", rewards);
  optional("rankTxt", rankTxt);
  optional("rankTitletxt", rankTitletxt);
  optional("inputInsta", inputInsta);
  if (Ui::HasPart(node(), "avatar")) {
    Node* a = b.Resolve("avatar");
    // Walks down the chain of first children, starting at the "avatar" node itself, until a node
    // carries an AvatarView. The figure may therefore sit several levels below the named node, but
    // not under a second or later child.
    for (Node* n = a; n != nullptr && avatar == nullptr; n = n->Child(0))
      for (auto& c : n->components())
        if (auto* v = dynamic_cast<AvatarView*>(c.get())) avatar = v;
  }
}

// Later uses check both pointers for null, so a scene may lack the top bar or the page strip.
void HomeController::Awake() {
  topBarController = FindInScene<TopBarController>(node());
  menuScrollController = FindInScene<MenuScrollController>(node());
}

void HomeController::Start() {
  StartMenu();
}

// The order matters: the store must exist before the dialogs, requests and widgets read it, and
// the status listener is attached before InitializeGame can change the status.
void HomeController::StartMenu() {
  engine::GetPlatform().SetTargetFrameRate(60);
  current = this;
  WelcomeController::currentScene = "menu";
  Platform::PushService::SetActiveScreen(Platform::PushService::kHomeScreen, true);
  if (!DataManager::gameData) DataManager::LoadOrCreate();

  // The dialogs' buttons.
  if (exitDialog != nullptr) {
    // ButtonOf passes null on, so a dialog without one of its buttons simply gets no listener for
    // it.
    if (auto* quit = ButtonOf(exitDialog->node()->FindDescendant("btn_quit")))
      quit->AddListener([this] { ApplicationQuit(); });
    if (auto* stay = ButtonOf(exitDialog->node()->FindDescendant("btn_stay")))
      stay->AddListener([this] { exitDialog->CloseCustomDialog(); });
  }
  // The number in the node's name is the value sent to the server: a click on "age_3" calls
  // OnClickAge(3), which posts age_range=3. Zero is left out because InitializeGame reads it as
  // "not chosen yet".
  if (age_dialog != nullptr)
    for (int age = 1; age <= 5; ++age)
      if (auto* btn = ButtonOf(age_dialog->node()->FindDescendant("age_" + std::to_string(age))))
        btn->AddListener([this, age] { OnClickAge(age); });
  if (eventRewardsDialog != nullptr) {
    if (auto* insta = ButtonOf(eventRewardsDialog->node()->FindDescendant("btn_insta")))
      insta->AddListener([this] { OnClickInsta(); });
    if (auto* close = ButtonOf(eventRewardsDialog->node()->FindDescendant("btn_close")))
      close->AddListener([this] { eventRewardsDialog->CloseCustomDialog(); });
  }

  // A connection that comes back runs the bootstrap again.
  engine::NodeRef self(node());
  // The listener holds a NodeRef instead of this, because initializingStatus can outlive the
  // screen. Only the exact step from "disconnected" to "connected" restarts the requests;
  // OnInitialDataError sets the first of these values.
  Models::Observable<std::string>::Listener listener =
      [self](Models::Observable<std::string>&, const std::string& old, const std::string& now) {
        Node* n = self.Get();
        auto* home = n != nullptr ? n->GetComponent<HomeController>() : nullptr;
        if (home != nullptr && old == "disconnected" && now == "connected") home->InitializeGame();
      };
  // The slot an earlier home screen left empty is taken again, so the list does not grow
  // with every return to the home screen.
  auto& listeners = initializingStatus.OnChanged;
  // An empty std::function tests false, so this finds the first vacated slot. With slots {used,
  // empty, used} the listener goes to index 1; with two used slots it is appended as index 2.
  auto free = std::find_if(listeners.begin(), listeners.end(), [](const auto& l) { return !l; });
  if (free != listeners.end()) {
    *free = std::move(listener);
    statusListener_ = static_cast<int>(free - listeners.begin());
  } else {
    // The size is read before push_back, so it equals the index the new listener gets.
    statusListener_ = static_cast<int>(listeners.size());
    listeners.push_back(std::move(listener));
  }

  // On a return to the home screen after a finished bootstrap nothing is requested again; matches,
  // banner and password check work from the store.
  if (initializingStatus.Value() != "initialized") {
    InitializeGame();
  } else {
    if (reloadMatches) reloadMatches();
    ShowBannerOrChallenge();
    if (Store().information.must_change_password) LoadScreen(*world(), "profile");
  }
  // Shows the stored values at once. When the initial data arrives, OnInitialData repeats both
  // calls with the new ones.
  Show(gift, Store().information.payDailyPrize);
  SetProfileInformation();
  // AvatarView is not itself used as a component, so a cross cast reaches the component behind it
  // and then the button at or above its node. The user id is read at the click, not now, so it is
  // the one stored at that moment.
  if (avatar != nullptr)
    if (auto* c = dynamic_cast<engine::Component*>(avatar))
      if (auto* btn = c->node()->GetComponentInParent<engine::Button>())
        btn->SetListener([] {
          if (openProfileDialog) openProfileDialog(Store().user.userId, "FromMainPage");
        });
  if (auto* audio = FindInScene<AudioController>(node())) {
    audio->SetSoundBtnSprite();
    if (auto* sound = ButtonOf(node()->FindDescendant("btn_sound")))
      sound->AddListener([audio] { audio->TurnMusic(); });
  }
  PreloadExitAd();
}

// The slot is emptied and not erased: erasing would shift the indices that other listeners' owners
// hold in statusListener_. StartMenu can then reuse it.
void HomeController::OnDestroy() {
  if (statusListener_ >= 0 && static_cast<size_t>(statusListener_) < initializingStatus.OnChanged.size())
    initializingStatus.OnChanged[static_cast<size_t>(statusListener_)] = nullptr;
  // Both values are reset only if they still belong to this screen, since a following screen may
  // already have set its own before this one is destroyed.
  if (current == this) current = nullptr;
  if (WelcomeController::currentScene == "menu") WelcomeController::currentScene = "unknown";
  Platform::PushService::SetActiveScreen(Platform::PushService::kHomeScreen, false);
}

// While the welcome tutorial has not been seen, objLoading is the cover; afterwards it is the
// spinner. Hiding clears both, because the flag can change between the two calls, for instance
// when OnInitialData replaces the stored information.
void HomeController::ShowLoading(bool show) {
  if (!show) {
    Show(loadingSpinner, false);
    Show(objLoading, false);
    return;
  }
  if (Store().information.welcomeTutorial)
    Show(loadingSpinner, true);
  else
    Show(objLoading, true);
}

// The three requests do not use one another's replies. Only the initial data moves the status to
// "initialized"; a failed version or avatar request is just logged.
void HomeController::InitializeGame() {
  if (Store().remoteConfigs.ageClassify && Store().user.ageRange == 0) ShowAgeDialog();
  CheckVersion();
  GetInitialData();
  GetAvatars();
}

// Compares the server's version with the running one and offers the update link. The text is
// escaped because it becomes part of the request's address.
void HomeController::CheckVersion() {
  if (appVersion.empty()) appVersion = engine::GetPlatform().AppVersion();
  WebServiceController<Models::VersionModel> ws;
  ws.Request(
      node(), kVersionPath + Platform::EscapeUrl(appVersion), "GET", false,
      [this](long long, Models::VersionModel v) {
        const std::string today = Models::LocalDataModel::TodayText();
        // Only equality is tested, not order: with appVersion "1.9", a reply of "1.10" and one of
        // "1.8" both lead to a dialog.
        if (v.versionNumber == appVersion) return;
        const std::string link = v.link;
        engine::World* w = world();
        if (v.mandatory) {
          // A mandatory update ignores the date kept below, so it is offered at every check, and
          // its second button quits the game.
          MessageController::ShowQuestionDialog(
              container, kUpdateTitle,
              "نسخه جدیدی از نروین منتشر شده است. بروزرسانی به این نسخه به دلیل تغییرات گسترده "
              "اجباریست.\nتغییرات:\n" +
                  v.description,
              kUpdateButton, "ﯼﺯﺎﺑ ﺯﺍ ﺝﻭﺮﺧ", [link] { engine::GetPlatform().OpenURL(link); },
              [] { engine::GetPlatform().Quit(); }, false);
          return;
        }
        Models::GameData& data = Store();
        // Limits the optional offer to one per day: the first check stores today's date, and a
        // second check on the same day ends here.
        if (data.localData.lastDateOfShowingUpdateDialog == today) return;
        MessageController::ShowQuestionDialog(
            container, kUpdateTitle,
            "نسخه جدیدی از نروین منتشر شده است. لطفا در صورت امکان و برای بهره گیری از امکانات جدید، "
            "بروزرسانی نمایید.\nتغییرات:\n" +
                v.description,
            kUpdateButton, "ﻼﻌﻓ ﻪﻧ", [link] { engine::GetPlatform().OpenURL(link); }, nullptr, true);
        // Recorded when the dialog is requested, whatever the player then answers.
        data.localData.lastDateOfShowingUpdateDialog = today;
        data.Save();
        (void)w;
      },
      [](long long, std::string error, std::optional<Models::IQModel>) {
        engine::LogError("Retrofit Error On GetLastVersion:" + error);
      });
}

// The qualified name selects the free function; a bare InitialDataPath would find this member
// first. The platform's version is used if CheckVersion has not filled appVersion yet.
std::string HomeController::InitialDataPath() {
  return Controllers::InitialDataPath(Store(), WelcomeController::pushToken,
                                      engine::GetPlatform().DeviceUniqueIdentifier(),
                                      appVersion.empty() ? engine::GetPlatform().AppVersion() : appVersion);
}

// The cover raised here stays until OnInitialData or OnInitialDataError takes it down. The top bar
// is refreshed from the stored values meanwhile.
void HomeController::GetInitialData() {
  ShowLoading(true);
  if (topBarController != nullptr) topBarController->RefreshAll();
  WebServiceController<Models::InitialModel> ws;
  ws.Request(
      node(), InitialDataPath(), "GET", true,
      [this](long long, Models::InitialModel reply) { OnInitialData(reply); },
      [this](long long code, std::string error, std::optional<Models::IQModel>) {
        OnInitialDataError(code, error);
      });
}

// Merges the reply into the store, saves it and only then updates the screen, since the widgets
// read the store and not the reply.
void HomeController::OnInitialData(Models::InitialModel reply) {
  Models::GameData& data = Store();
  Models::UserModel user = reply.userProfile ? *reply.userProfile : data.user;
  // The profile from the reply replaces the stored one as a whole, so the token and the guest flag
  // are carried over first; otherwise the assignment to data.user would overwrite them.
  user.token = data.user.token;
  user.isguest = data.user.isguest;
  for (const auto& reward : reply.event_rewards) renderEventRewards(reward);
  data.user = user;
  // The challenge and the lists are taken as they come, so a reply without a challenge clears the
  // stored one. The information and config just below keep their old values when the reply has
  // none.
  data.challenge = reply.challenge;
  if (reply.extraData) data.information = *reply.extraData;
  if (reply.config) data.config = *reply.config;
  data.miniGameTypes = reply.miniGameTypes;
  data.gameRules = reply.gameRules;
  data.Products = reply.products;
  const std::string today = Models::LocalDataModel::TodayText();
  // Counts days, not starts: with 4 days stored and yesterday's date, the first reply today makes
  // it 5, and later replies today leave it at 5.
  if (data.localData.lastLoginDate != today) {
    ++data.localData.numberOfDaysLoggedIn;
    data.localData.lastLoginDate = today;
  }
  data.Save();

  if (topBarController != nullptr) topBarController->RefreshAll();
  // Has to follow the store update, because the tutorial's flag is part of the information just
  // received.
  ShowWelcomeTutorial();
  if (showGamesListTutorials) showGamesListTutorials();
  if (topBarController != nullptr) topBarController->CheckForNextLevel();
  Show(gift, data.information.payDailyPrize);
  if (data.information.must_change_password) LoadScreen(*world(), "profile");
  if (Platform::AnalyticsService* a = GameAnalytics::service) {
    // The dimensions are computed after the day counter was raised, so today is already included.
    a->SetCustomDimension(1, Helpers::AnalyticsHelper::Dimension1(data.localData.numberOfPlayedGames));
    a->SetCustomDimension(2, Helpers::AnalyticsHelper::Dimension2(data.localData.numberOfDaysLoggedIn));
    a->SetCustomDimension(3, Helpers::AnalyticsHelper::Dimension3(data.user.score));
  }

  // Set only after the store is filled and saved, because StartMenu takes "initialized" to mean
  // that it can draw without asking the server.
  initializingStatus.Value("initialized");
  if (reloadMatches) reloadMatches();
  ShowBannerOrChallenge();
  SetProfileInformation();
  RefreshLoadedPages(node());
  // Lowered last, so the cover stays up until the pages have been filled again.
  ShowLoading(false);
}

// Three outcomes: code 0 means no HTTP status came back and is treated as a lost connection, 401
// means the login is not accepted and leads to the welcome scene with a reset store, and any other
// code is reported and ends in a dialog whose button quits.
void HomeController::OnInitialDataError(long long code, const std::string& error) {
  ShowLoading(false);
  if (code == 0) {
    // Also arms the listener from StartMenu, which waits for a change away from this very value.
    initializingStatus.Value("disconnected");
    // Without any stored initial data the screen has nothing to show: offer to try again.
    Function retry;
    // Stored game rules serve as the sign of an earlier successful bootstrap. With them the dialog
    // gets an empty retry; without them the retry repeats only the initial data request, not the
    // version check or the avatars.
    if (Store().gameRules.empty()) retry = [this] { GetInitialData(); };
    MessageController::ShowCheckInternetConnection(container, retry);
    return;
  }
  if (code == 401) {
    ClearDB(*world());
    return;
  }
  if (Platform::AnalyticsService* a = GameAnalytics::service)
    a->ErrorEvent(Platform::ErrorSeverity::Critical, "Game Initializing failed: " + std::to_string(code) +
                                                         " " + error + " user: " + Store().user.username);
  MessageController::ShowAlertDialog(
      container, "مشکلی پیش آمده!",
      "نروین در حال اعمال تغییرات می باشد و فعلا در دسترس نیست. لطفا چند ساعت دیگر "
      "امتحان کنید. از صبوری شما متشکریم.",
      "ﺝﻭﺮﺧ", [] { engine::GetPlatform().Quit(); });
}

// The callbacks touch only the store, not this screen. On failure the avatar items stored earlier
// stay in use.
void HomeController::GetAvatars() {
  WebServiceController<std::vector<std::vector<Models::AvatarItemModel>>> ws;
  ws.Request(
      node(), kAvatarsPath, "GET", true,
      [](long long, std::vector<std::vector<Models::AvatarItemModel>> items) {
        Store().AvatarObj = std::move(items);
        Store().Save();
      },
      [](long long, std::string error, std::optional<Models::IQModel>) {
        engine::LogError("Can't receve avatars: " + error);
      });
}

void HomeController::ClearDB(engine::World& world) {
  // Without this reset, a status of "initialized" would make the next home screen skip its
  // requests and draw from the freshly reset store.
  initializingStatus.Value("notStarted");
  DataManager::ResetDb();
  LoadScreen(world, "welcome");
}

// A challenge takes precedence over the banner. With a challenge but no showChallengeCard hook,
// neither is touched; without a challenge, RenderAdBanner also handles the empty address by hiding
// the banner.
void HomeController::ShowBannerOrChallenge() {
  if (Store().challenge && showChallengeCard) {
    showChallengeCard();
    return;
  }
  if (!Store().challenge) RenderAdBanner(Store().config.bannerUrl, Store().config.bannerLink);
}

void HomeController::RefreshMenu() {
  if (reloadMatches) reloadMatches();
  GetUserRanking();
}

void HomeController::GetUserRanking() {
  WebServiceController<Models::UserModel> ws;
  ws.Request(
      node(), kRankPath, "GET", true,
      [this](long long, Models::UserModel u) {
        // Only the two ranks are copied. Assigning the whole reply would replace the other stored
        // fields too, including the token.
        Store().user.rank = u.rank;
        Store().user.weeklyRank = u.weeklyRank;
        Store().Save();
        SetProfileInformation();
      },
      [this](long long, std::string error, std::optional<Models::IQModel>) {
        MessageController::ShowCheckInternetConnection(container, nullptr);
        engine::LogError("Retrofit Error On GetUserRanking:" + error);
      });
}

// Runs on the stored data, after the initial data and after a rank update, so it must cope with
// missing widgets. Without AvatarItems the figure keeps the look it has.
void HomeController::SetProfileInformation() {
  const Models::UserModel& u = Store().user;
  if (playerName != nullptr) playerName->SetText(u.username);
  if (avatar != nullptr && u.AvatarItems) avatar->setAvatarItems(u.AvatarItems);
  if (playerrank != nullptr) playerrank->SetText(std::to_string(u.rank));
  if (playerWeeklyRank != nullptr) playerWeeklyRank->SetText(std::to_string(u.weeklyRank));
}

// Half a second after the page change begins, the tab is clicked in code, so its normal listeners
// choose the list. It is held by NodeRef because it may be gone by then, and ButtonOf accepts the
// null.
void HomeController::GoToRanking(bool weekly) {
  if (menuScrollController != nullptr) menuScrollController->ChangePage(MenuScrollController::kRankingPage);
  engine::Button* tab = weekly ? btnWeeklyRankingTab : btnRankingTab;
  engine::NodeRef tabRef(tab != nullptr ? tab->node() : nullptr);
  Ui::RunAfter(node(), 0.5, [tabRef] {
    if (auto* b = ButtonOf(tabRef.Get())) b->Click();
  });
}

// Called from StartMenu and again from Exit; the flag lets the request go out at most once per
// screen.
void HomeController::PreloadExitAd() {
  // The ad component fills the exit dialog's slot once it is built; until then the slot
  // keeps its placeholder.
  if (exitAdAsked_) return;
  exitAdAsked_ = true;
  if (preloadNativeAd && objExitAD != nullptr) preloadNativeAd(objExitAD, "ExitDialog");
}

void HomeController::Exit() {
  // A second call while the dialog is open does nothing, so the dialog is not shown twice.
  if (exitDialog == nullptr || exitDialog->isOpen) return;
  PreloadExitAd();
  exitDialog->ShowCustomDialog();
}

void HomeController::ApplicationQuit() {
  engine::GetPlatform().Quit();
}

void HomeController::UpdateGame(const std::string& link) {
  engine::GetPlatform().OpenURL(link);
}

void HomeController::ChangeScene(const std::string& scene) {
  LoadScreen(*world(), scene);
}

void HomeController::SelectAvatar(int id) {
  avatarID = id;
}

void HomeController::SenClickToGameAna(const std::string& Name) {
  GameAnalytics::Design(Name);
}

void HomeController::ShowAgeDialog() {
  if (age_dialog != nullptr) age_dialog->ShowCustomDialog();
}

// The age is stored and the dialog closed only once the server has accepted it. On failure
// ageRange stays 0, so a later InitializeGame asks again if ageClassify is on.
void HomeController::OnClickAge(int Ageslct) {
  MenuController::UpdateUserInfo(node(), {{"age_range", std::to_string(Ageslct)}}, [this, Ageslct] {
    Store().user.ageRange = Ageslct;
    Store().Save();
    if (age_dialog != nullptr) age_dialog->CloseCustomDialog();
  });
}

void HomeController::OnClickInsta() {
  std::string id = inputInsta != nullptr ? inputInsta->text() : std::string();
  if (id.empty()) {
    MessageController::ShowToast("لطفا نام کاربری اینستاگرام خود را وارد کنید", 3);
    return;
  }
  // Uses objLoading directly and not ShowLoading, so the choice of cover does not depend on the
  // welcome tutorial, and both callbacks hide this same node.
  Show(objLoading, true);
  // A failure leaves the dialog open for another try, without the loading cover over it.
  MenuController::UpdateUserInfo(
      node(), {{"insta_id", id}},
      [this] {
        Show(objLoading, false);
        if (eventRewardsDialog != nullptr) eventRewardsDialog->CloseCustomDialog();
      },
      [this] { Show(objLoading, false); });
}

// Builds the title from the event's type: 0 is the weekly league, 1 a challenge titled by its
// game, 2 a challenge titled by its own name. Any other type gives the bare word for "winner".
std::string HomeController::EventRewardTitle(const Models::eventRewardsModel& data) {
  std::string title = "برنده";
  if (data.type == 0) return title + " لیگ هفتگی ";
  if (data.type != 1 && data.type != 2) return title;
  Models::ChallengeModel challenge;
  std::string error;
  // If extraData cannot be decoded, the title still says that it was a challenge, just without a
  // name.
  if (!Serial::Decode(data.extraData, challenge, error)) return title + " چالش ";
  if (data.type == 2) return title + " چالش " + challenge.name;
  const Models::MiniGameTypeModel* game = Models::GameData::getMiniGameTypeInfo(challenge.game, -1, -1);
  return title + " چالش " + (game != nullptr ? game->persianTitle : std::string());
}

void HomeController::renderEventRewards(const Models::eventRewardsModel& data) {
  if (eventRewardsDialog == nullptr) return;
  // The dialog is one object: each result fills it only when its turn in the dialog queue
  // comes, so two results never show the texts of the second twice.
  engine::NodeRef self(node());
  // Captures the result by value, because the reply it came from is gone by the time a waiting
  // entry runs.
  auto show = [self, data] {
    Node* n = self.Get();
    auto* home = n != nullptr ? n->GetComponent<HomeController>() : nullptr;
    if (home == nullptr) {
      // With the home screen gone no dialog will open, so the turn has to be given up here or the
      // entries behind it would keep waiting.
      MessageController::ReleaseQueue();
      return;
    }
    home->OpenEventRewards(data);
  };
  MessageController::messagesQueue.push_back(show);
  // Size 1 right after the push means nothing is ahead, so the entry runs at once. Of three
  // results, the first opens here and the other two wait for the queue.
  if (MessageController::messagesQueue.size() == 1) show();
}

// Fills the shared dialog for one result, puts its parts into their starting state and animates
// them from the callback given to ShowCustomDialog. Requires eventRewardsDialog, which
// renderEventRewards has checked before queueing.
void HomeController::OpenEventRewards(const Models::eventRewardsModel& data) {
  Node* dialog = eventRewardsDialog->node();
  if (rankTxt != nullptr) rankTxt->SetText(std::to_string(data.rank));
  if (rankTitletxt != nullptr) rankTitletxt->SetText(EventRewardTitle(data));
  Models::RewardModel reward = data.reward ? *data.reward : Models::RewardModel{};
  std::vector<Node*> shown;
  if (rewards != nullptr) {
    // Slots revealed for an earlier result would otherwise stay visible, since the dialog is
    // reused.
    for (size_t i = 0; i < rewards->childCount(); ++i) rewards->Child(i)->SetActive(false);
    auto reveal = [&](size_t slot, const std::string& text) {
      Node* n = rewards->Child(slot);
      if (n == nullptr) return;
      n->SetActive(true);
      if (auto* t = Ui::FirstText(n->FindChild("value"))) t->SetText(text);
      shown.push_back(n);
    };
    // The slot number is the child's fixed place under rewards, while the order of these calls is
    // the order of appearance: coin, xp, medal, sundry. With only xp and sundry present, shown
    // holds children 1 and 0, in that order.
    if (reward.coin != 0) reveal(2, std::to_string(reward.coin));
    if (reward.xp != 0) reveal(1, std::to_string(reward.xp));
    if (reward.medal) reveal(3, std::to_string(reward.medal->total));
    // A sundry text of "0" counts as no reward, just like an empty one.
    if (!reward.sundry.empty() && reward.sundry != "0") reveal(0, reward.sundry);
  }
  // Prepared for the reveal: the badge hidden, the panel a little small, the slots clear.
  Node* badge = dialog->FindDescendant("rankBadge");
  Node* panel = dialog->FindDescendant("panel");
  if (badge != nullptr) {
    auto* g = badge->GetComponent<engine::CanvasGroup>();
    // Added only when missing, so showing the dialog again reuses the same group.
    if (g == nullptr) g = badge->AddComponent<engine::CanvasGroup>();
    g->alpha = 0;
  }
  if (panel != nullptr) panel->rect.scale = {0.8f, 0.8f};
  for (Node* n : shown) {
    auto* g = n->GetComponent<engine::CanvasGroup>();
    if (g == nullptr) g = n->AddComponent<engine::CanvasGroup>();
    g->alpha = 0;
  }
  // The animation runs later and over several seconds, so nodes are kept as references that are
  // checked again, and the numbers are copied.
  engine::NodeRef self(node()), dialogRef(dialog), badgeRef(badge), panelRef(panel);
  std::vector<engine::NodeRef> slots(shown.begin(), shown.end());
  const int coin = reward.coin, xp = reward.xp;
  const float score = reward.score;
  const int rank = data.rank;
  eventRewardsDialog->ShowCustomDialog(
      true,
      [self, dialogRef, badgeRef, panelRef, slots, coin, xp, score, rank] {
        Node* home = self.Get();
        Node* d = dialogRef.Get();
        if (home == nullptr || d == nullptr) return;
        auto* h = home->GetComponent<HomeController>();
        if (h != nullptr && h->topBarController != nullptr)
          home->world()->StartSequence(
              home, h->topBarController->ChangeUserCSX(coin, xp, score, "EventRewards",
                                                       "EventRewardsRank" + std::to_string(rank),
                                                       d->GetComponent<MessageController>(), nullptr, 2));
        engine::TweenManager& tw = home->world()->tweens();
        if (Node* b = badgeRef.Get()) {
          // The badge falls into place: it starts at six times its size and shrinks to normal
          // within one second while it fades in.
          b->rect.scale = {6, 6};
          tw.Fade(b, 1, 1).SetEase(engine::Ease::InQuart);
          tw.Scale(b, {1, 1}, 1).SetEase(engine::Ease::InQuart);
        }
        if (Node* p = panelRef.Get()) {
          // One turn about the horizontal axis, seen from the front: the panel's height folds
          // through zero and back.
          engine::NodeRef pr(p);
          tw.Value(p, 0, 1, 2.5f,
                   [pr](float t) {
                     if (Node* n = pr.Get()) {
                       // The size grows during the first quarter, so t = 0.125 gives s = 0.9 and
                       // from t = 0.25 it stays 1, even when the elastic curve overshoots. The
                       // cosine is 0 at t = 0.25, -1 at 0.5 (upside down), 0 at 0.75 and 1 again
                       // at the end.
                       float s = 0.8f + 0.2f * std::min(t * 4, 1.f);
                       n->rect.scale = {s, s * std::cos(2 * std::numbers::pi_v<float> * t)};
                     }
                   })
              .SetDelay(1)
              .SetEase(engine::Ease::OutElastic)
              .OnComplete([pr] {
                if (Node* n = pr.Get()) n->rect.scale = {1, 1};
              });
        }
        for (size_t i = 0; i < slots.size(); ++i) {
          Node* s = slots[i].Get();
          if (s == nullptr) continue;
          // Slots follow each other at half-second steps: 2.25, 2.75, 3.25. Each grows towards
          // triple size for 0.7 s, and its return to normal starts 0.5 s after its own beginning.
          float at = 2.25f + 0.5f * static_cast<float>(i);
          tw.Fade(s, 1, 0.5f).SetDelay(at);
          tw.Scale(s, {3, 3}, 0.7f).SetDelay(at).SetEase(engine::Ease::OutElastic);
          tw.Scale(s, {1, 1}, 0.7f).SetDelay(at + 0.5f).SetEase(engine::Ease::OutElastic);
        }
      },
      false);
}

void HomeController::RenderAdBanner(const std::string& bannerUrl, const std::string& bannerLink) {
  if (ADBanner == nullptr) return;
  if (bannerUrl.empty()) {
    ADBanner->SetActive(false);
    return;
  }
  ADBanner->SetActive(true);
  // The picture is expected in the banner's second child; a banner built without it keeps its
  // button but loads no image.
  if (Node* pic = ADBanner->Child(1))
    if (auto* raw = pic->GetComponent<engine::RawImage>()) {
      raw->color.a = 1;
      Platform::ShowPicture(Web::WebService::Images(), raw, bannerUrl, 0.5f);
    }
  // SetListener and not AddListener, because this runs again whenever the initial data arrives,
  // and added listeners would leave earlier links attached.
  if (auto* b = ButtonOf(ADBanner))
    b->SetListener([bannerLink] { engine::GetPlatform().OpenURL(bannerLink); });
}

void HomeController::ShowWelcomeTutorial() {
  // The flag is set in the callback below and not at this point, so a tutorial whose callback
  // never ran is offered again.
  if (Store().information.welcomeTutorial || tutorialController == nullptr) return;
  tutorialController->ShowTutorial(
      container, nullptr, TutorialController::Type::NoClick, "welcome", nullptr, false, 0.7f,
      [] {
        Store().information.welcomeTutorial = true;
        Store().Save();
        if (showGamesListTutorials) showGamesListTutorials();
      },
      0.8f);
}

}  // namespace Zekora::Controllers
