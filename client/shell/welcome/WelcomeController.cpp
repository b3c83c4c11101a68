/*
 * Takes the player from the logo to the menu. The logo waits and then loads the next scene; the
 * welcome screen loads the stored data, starts analytics and push messaging, and either opens the
 * menu for a known player or shows its first panel. Guest entry, login and sign-up each send a web
 * request, store the returned token, save and open the menu. A loading cover is up while a request
 * runs, and it also blocks the back button. The current scene and the push token are static,
 * because push callbacks use them without a controller object.
 */
#include "client/shell/welcome/WelcomeController.h"

#include <nlohmann/json.hpp>

#include "client/core/WebServiceController.h"
#include "client/core/helpers/AlphaNumericInputValidator.h"
#include "client/core/helpers/AnalyticsHelper.h"
#include "client/core/helpers/Helper.h"
#include "client/core/store/DataManager.h"
#include "client/platform/push/PushService.h"
#include "client/shell/GameAnalytics.h"
#include "client/shell/HomeController.h"
#include "client/shell/MessageController.h"
#include "client/shell/ShellUi.h"
#include "client/shell/Startup.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/sequence/sequence.h"
#include "engine/ui/button.h"
#include "engine/ui/input_field.h"

namespace Zekora::Controllers {

using Project::Common::Controllers::DataManager;
namespace Events = Helpers::AnalyticsEvents;

namespace {

constexpr const char* kWait = "لطفا شکیبا باشید.";
constexpr const char* kWelcome = "خوش آمدید.";
constexpr const char* kNoInternet = "فکر کنم به اینترنت متصل نیستی.";

// Lengths as the sign-up rules count them: UTF-16 code units.
size_t Utf16Length(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if ((c & 0xC0) == 0x80) continue;  // continuation byte
    // A lead byte from 0xF0 up starts a code point beyond U+FFFF, which takes two UTF-16 units. So
    // "a" counts 1, a two-byte Persian letter counts 1 and a four-byte emoji counts 2.
    n += c >= 0xF0 ? 2 : 1;
  }
  return n;
}

// Both parameters are taken by value so that the coroutine frame owns them during the wait; a
// reference could dangle once the caller has returned.
engine::Sequence AfterSeconds(double seconds, std::function<void()> fn) {
  co_await engine::Wait(seconds);
  fn();
}

// A failed save is only logged. Callers carry on with the data in memory, so the change lasts for
// this run but may be missing at the next start.
void Save() {
  std::string error;
  if (!DataManager::Current().Save(&error)) engine::LogError("Saving data.xml failed: " + error);
}

}  // namespace

void LogoController::Start() {
  if (nextScene.empty()) return;
  world()->StartSequence(node(),
                         AfterSeconds(kSeconds,
                                      [w = world()] {
                                        // The target is read again after the wait: a name changed
                                        // meanwhile is the one loaded, and a cleared one cancels
                                        // the load. The callback captures the world and not the
                                        // logo component.
                                        if (!LogoController::nextScene.empty())
                                          w->LoadSceneAsync(LogoController::nextScene);
                                      }),
                         "logo");
}

void WelcomeController::SendDesignEvent(std::string_view name) {
  GameAnalytics::Design(name);
}

// Returns the message for the first rule broken, or an empty string when all hold, which is what
// SignUp tests for. The order matters: an empty name gets its own message before the length tests
// would call it too short. Both ends of each range are allowed, 3 to 20 units for the name and 8
// to 50 for the password, so a name of 20 passes and one of 21 is refused.
std::string WelcomeController::SignUpProblem(std::string_view username, std::string_view password,
                                             std::string_view repeat) {
  if (username.empty()) return "نام کاربری نمیتواند خالی باشد.";
  if (Helpers::Helper::isPersianText(username)) return "نام کاربری نمیتواند شامل حروف فارسی باشد.";
  if (Utf16Length(username) > 20) return "نام کاربری  حداکثر 20 کاراکتر میتواند باشد.";
  if (Utf16Length(username) < 3) return "نام کاربری باید حداقل دارای 3 حرف باشد.";
  if (password.empty()) return "رمزعبور نمیتواند خالی باشد.";
  if (Utf16Length(password) > 50) return "رمزعبور حداکثر 50 کاراکتر میتواند باشد.";
  if (Utf16Length(password) < 8) return "رمز عبور حداقل 8 کاراکتر باید باشد.";
  if (repeat != password) return "رمزعبور با تکرارش یکی نیست.";
  return {};
}

void WelcomeController::Load(const nlohmann::json& j, engine::LoadContext&) {
  // Only a real boolean is taken; a missing key or a value of another type leaves the setting as
  // it was.
  if (auto it = j.find("developerMode"); it != j.end() && it->is_boolean()) developerMode = it->get<bool>();
}

void WelcomeController::Bind(engine::Binder& b) {
  b("devBtn", devBtn);
  b("whiteBackground", whiteBackground);
  b("cnvLogin", cnvLogin);
  b("cnvWelcome", cnvWelcome);
  b("cnvSignup", cnvSignup);
  b("cnvForget", cnvForget);
  b("btnSignup", btnSignup);
  b("btnLogin", btnLogin);
  b("btnGuest", btnGuest);
  b("objLoading", objLoading);
  b("container", container);
  b("forgetPassInp", forgetPassInp);
  b("forgetPassErrTxt", forgetPassErrTxt);
}

void WelcomeController::Wire(engine::Node* from, const char* name, std::function<void()> fn) {
  // Accepts either the button itself or a panel that contains it, which is why Awake can pass
  // btnGuest and cnvLogin in the same way. If the node or its Button is missing, nothing is wired
  // and no error is raised.
  engine::Node* n = from == nullptr ? nullptr : (from->name() == name ? from : from->FindDescendant(name));
  if (n == nullptr) return;
  if (auto* b = n->GetComponent<engine::Button>()) b->AddListener(std::move(fn));
}

void WelcomeController::Awake() {
  Helpers::AlphaNumericInputValidator::AttachToAll(node());  // every field here is a credential
  Wire(btnGuest, "btnGuest", [this] { LoginAsGuest(); });
  Wire(btnLogin, "btnLogin", [this] { LoginOrSignup(true); });
  Wire(btnSignup, "btnSignup", [this] { LoginOrSignup(false); });
  Wire(cnvLogin, "btn_submit", [this] { Login(); });
  Wire(cnvLogin, "btn_forget", [this] { OpenForgetPass(); });
  Wire(cnvLogin, "btn_back", [this] { BackToWelcome(); });
  Wire(cnvSignup, "btn_submit", [this] { SignUp(); });
  Wire(cnvSignup, "btn_back", [this] { BackToWelcome(); });
  Wire(cnvForget, "btn_submit", [this] { ForgetPass(); });
  Wire(cnvForget, "btn_back", [this] { BackToWelcome(); });
  Wire(devBtn, "devBtn", [this] { OpenDeveloperOptions(); });
  // The input object belongs to the world and the callback captures `this`, so the handle is kept
  // for OnDestroy to remove.
  backListener_ = world()->input().onBack.Add([this] { OnBack(); });
}

void WelcomeController::OnDestroy() {
  world()->input().onBack.Remove(backListener_);
  // Zero means that Start registered no listener for remote values.
  if (auto* analytics = InstalledAnalytics(); analytics != nullptr && remoteListener_ != 0)
    analytics->RemoteConfigs().RemoveListener(remoteListener_);
}

void WelcomeController::Start() {
  currentScene = "welcome";
  if (devBtn != nullptr) devBtn->SetActive(developerMode);
  appVersion = engine::GetPlatform().AppVersion();
  if (engine::Node* version = node()->FindChild("version")) Ui::SetText(version, "v" + appVersion);
  ShowLoading(false);
  for (engine::Node* panel : {cnvLogin, cnvSignup, cnvForget})
    if (panel != nullptr) panel->SetActive(false);
  // The panel waits until we know whether the player is signed in.
  if (cnvWelcome != nullptr) cnvWelcome->SetActive(false);

  auto* analytics = InstalledAnalytics();
  if (analytics != nullptr) {
    analytics->SetCustomUserId(engine::GetPlatform().DeviceUniqueIdentifier());
    // Registered before Initialize below, so that values which arrive during initialization are
    // not missed.
    remoteListener_ = analytics->RemoteConfigs().AddListener([this] { OnRemoteConfigsUpdate(); });
  }

  // The stored data is loaded before analytics is initialized, because OnRemoteConfigsUpdate
  // writes its values into that data and saves it. The result is kept so that the first-time event
  // can be sent after initialization.
  bool fresh = DataManager::LoadOrCreate();
  if (analytics != nullptr) analytics->Initialize();
  if (fresh) SendDesignEvent(Events::WelcomeEnteredFirstTime);
  // Values that arrived before this screen opened count as well.
  if (analytics != nullptr && analytics->RemoteConfigs().Ready()) OnRemoteConfigsUpdate();

  // The flag is part of the saved data: once InitializePush has set it, later starts skip push
  // messaging as long as that data is kept.
  if (!DataManager::Current().localData.pushServiceDisabled) InitializePush();

  // The stored username, not the token, marks a known player. The welcome panel is still hidden
  // here, so such a player goes on to the menu without seeing it.
  if (!DataManager::Current().user.username.empty()) {
    OpenMenu();
    return;
  }
  if (cnvWelcome != nullptr) {
    cnvWelcome->SetActive(true);
    Ui::PlayAnimation(cnvWelcome, "show_canvas");
  }
}

void WelcomeController::OnRemoteConfigsUpdate() {
  auto& data = DataManager::Current();
  engine::LogInfo(std::string("readFromAnalytics: ") + (data.localData.readFromAnalytics ? "True" : "False"));
  // In developer mode the configuration already stored is kept unless reading from analytics is
  // switched on. Outside developer mode the switch has no effect.
  if (developerMode && !data.localData.readFromAnalytics) return;
  auto* analytics = InstalledAnalytics();
  if (analytics == nullptr) return;
  SendDesignEvent(Events::WelcomeRemoteConfigReceived);
  auto& store = analytics->RemoteConfigs();
  // The model is replaced as a whole; each lookup hands the store a default along with the key.
  // Saving it right away lets the next start begin with these values, and LoginAsGuest takes its
  // starting coins from them.
  data.remoteConfigs =
      Models::RemoteConfigModel::FromRemote([&store](std::string_view key, std::string_view def) {
        return store.Get(std::string(key), std::string(def));
      });
  Save();
  const auto& r = data.remoteConfigs;
  engine::LogInfo("OnRemoteConfigsUpdate. startCoin: " + std::to_string(r.startCoin) +
                  " miniGamesOrder: " + r.miniGamesOrder + " miniGamesTutorial: " + r.miniGamesTutorial +
                  " freezeTime: " + r.freezeTime + " productItems: " + r.productItems +
                  " botMethod: " + r.botMethod + " tutorialType: " + r.tutorialType + " ageClassify: " +
                  (r.ageClassify ? "True" : "False") + " scoringMethod: " + std::to_string(r.scoringMethod));
}

void WelcomeController::InitializePush() {
  auto* push = Platform::PushService::Current();
  if (push == nullptr) {
    engine::LogError("Push messaging is not installed");
    return;
  }
  // This handler is static and uses no controller, so it can still serve messages after the
  // welcome scene has given way to another.
  push->SetMessageHandler(&WelcomeController::OnPushMessage);
  // The token arrives through a callback, so pushToken may still be empty when a login or sign-up
  // form is sent. The log records only that it came, not its value.
  push->RequestToken([](std::string token) {
    pushToken = std::move(token);
    engine::LogInfo("Push token received");
    if (pushAnalytics != nullptr) {
      pushAnalytics->Login("Norvane_" + engine::GetPlatform().DeviceUniqueIdentifier());
      pushAnalytics->AddTag("Norvane");
    }
  });
  // Push messaging can fail in two ways: the check cannot be started, which the return value
  // tells, or it runs and reports something other than Available. Both set the saved flag that
  // makes Start skip push messaging next time.
  bool started = push->CheckDependencies([push](Platform::PushAvailability a) {
    if (a == Platform::PushAvailability::Available) {
      pushIsEnabled = true;
      push->Start();
      return;
    }
    engine::LogError(std::string("Push messaging is not available: ") + Platform::ToString(a));
    push->Stop();
    DataManager::Current().localData.pushServiceDisabled = true;
    Save();
  });
  if (!started) {
    DataManager::Current().localData.pushServiceDisabled = true;
    Save();
  }
}

void WelcomeController::OnPushMessage(const Platform::PushMessage& message) {
  engine::LogInfo("Push message: " + message.kind);
  // The message serves only as a signal to refresh; apart from its kind, which is logged, nothing
  // in it is read here. The open scene decides which hook runs, an unset hook is skipped, and in
  // other scenes nothing is refreshed.
  if (currentScene == "competition") {
    if (refreshCompetation) refreshCompetation();
  } else if (currentScene == "menu") {
    if (reloadUserGames) reloadUserGames();
  }
}

void WelcomeController::SignOut(engine::World& world) {
  HomeController::initializingStatus.Value("notStarted");
  // The data is reset before the scene loads, because Start would otherwise find the old username
  // and go straight back to the menu.
  DataManager::ResetDb();
  world.LoadSceneAsync("welcome");
}

void WelcomeController::OnBack() {
  if (!node()->activeInHierarchy()) return;
  // While the loading cover is up a request is still running, and its callbacks expect the panel
  // that started it, so back is ignored.
  if (objLoading != nullptr && objLoading->activeSelf()) return;
  if (cnvWelcome != nullptr && cnvWelcome->activeSelf()) {
    // The welcome panel is the first step, so back leaves the program from there; from any other
    // panel it goes one step back.
    engine::GetPlatform().Quit();
    return;
  }
  BackToWelcome();
}

void WelcomeController::BackToWelcome() {
  // The forgotten-password panel is opened from login, so going back returns there and leaves the
  // background at full scale. A second call then takes the login panel back to the welcome panel.
  if (cnvForget != nullptr && cnvForget->activeSelf()) {
    cnvForget->SetActive(false);
    if (cnvLogin != nullptr) {
      cnvLogin->SetActive(true);
      Ui::PlayAnimation(cnvLogin, "show_canvas");
    }
    return;
  }
  Ui::PlayAnimation(whiteBackground, "scale_normal");
  if (cnvLogin != nullptr) cnvLogin->SetActive(false);
  if (cnvSignup != nullptr) cnvSignup->SetActive(false);
  if (cnvWelcome != nullptr) {
    cnvWelcome->SetActive(true);
    Ui::PlayAnimation(cnvWelcome, "show_canvas");
  }
}

void WelcomeController::LoginOrSignup(bool login) {
  Ui::PlayAnimation(whiteBackground, "scale_full");
  if (cnvWelcome != nullptr) cnvWelcome->SetActive(false);
  engine::Node* panel = login ? cnvLogin : cnvSignup;
  SendDesignEvent(login ? Events::WelcomeLoginEntered : Events::WelcomeSignUpEntered);
  if (panel == nullptr) return;
  panel->SetActive(true);
  // Clears the message left from an earlier visit, since panels are hidden and shown again and not
  // rebuilt.
  SetError(panel, "");
  Ui::PlayAnimation(panel, "show_canvas");
}

void WelcomeController::OpenForgetPass() {
  // The background was already scaled up by LoginOrSignup, so only the panels change here.
  if (cnvLogin != nullptr) cnvLogin->SetActive(false);
  if (cnvForget == nullptr) return;
  cnvForget->SetActive(true);
  if (forgetPassErrTxt != nullptr) Ui::SetText(forgetPassErrTxt, "");
  Ui::PlayAnimation(cnvForget, "show_canvas");
}

void WelcomeController::OpenDeveloperOptions() {
  if (!developerMode) return;
  engine::Node* parent = container != nullptr ? container : node();
  // An existing panel is used again, so opening the options repeatedly does not pile up copies.
  engine::Node* panel = parent->FindChild("DeveloperOptions");
  if (panel == nullptr) panel = world()->Instantiate("Common/DeveloperOptions", parent);
  if (panel == nullptr) return;
  if (auto* mc = panel->GetComponent<MessageController>()) mc->ShowCustomDialog();
}

void WelcomeController::ShowLoading(bool on) {
  if (objLoading != nullptr) objLoading->SetActive(on);
}

void WelcomeController::SetError(engine::Node* panel, const std::string& text) {
  if (panel == nullptr) return;
  if (engine::Node* line = panel->FindDescendant("txt_error")) Ui::SetText(line, text);
}

std::string WelcomeController::Input(engine::Node* panel, const char* name) const {
  // A missing panel, node or field reads as empty text, which the checks in Login and SignUp then
  // refuse like an empty entry.
  if (panel == nullptr) return {};
  engine::Node* n = panel->FindDescendant(name);
  auto* field = n != nullptr ? n->GetComponent<engine::InputField>() : nullptr;
  return field != nullptr ? field->text() : std::string();
}

void WelcomeController::OpenMenu() {
  currentScene = "menu";
  world()->LoadSceneAsync("menu");
}

void WelcomeController::LoginAsGuest() {
  SendDesignEvent(Events::WelcomeLoginAsGuestTried);
  ShowLoading(true);
  // Read once and captured, so that the amount in the request, in the resource event and in the
  // coin record is the same even if new remote values arrive before the reply.
  const int startCoin = DataManager::Current().remoteConfigs.startCoin;
  WebServiceController<Models::UserModel> ws;
  ws.Request(
      node(), "/user_management/create_random_user/?start_coin=" + std::to_string(startCoin), "GET", false,
      [this, startCoin](long long, Models::UserModel reply) {
        auto& data = DataManager::Current();
        // Only the token is taken from the reply. It is saved before the menu opens, so the saved
        // data already has it when that scene loads.
        data.user.token = reply.token;
        data.user.isguest = true;
        Save();
        SendDesignEvent(Events::WelcomeLoginAsGuestSuccessful);
        SendDesignEvent(Events::WelcomeCompleted);
        GameAnalytics::Resource(Platform::ResourceFlow::Source, "Coin", startCoin, "InitialCoin",
                                "InitialCoin");
        // The record outlives this scene: it goes with the long-lived state holder.
        engine::Node* owner = world()->Find(kDataManagerNode);
        Helpers::AnalyticsHelper::SendAnalyticsData(owner != nullptr ? owner : node(),
                                                    Events::KeyCoinsReceived, static_cast<float>(startCoin));
        // The loading cover is left up while the menu loads, so OnBack stays blocked until this
        // scene is gone.
        OpenMenu();
      },
      [this](long long code, std::string error, std::optional<Models::IQModel>) {
        ShowLoading(false);
        // A retry runs the whole method again: it counts as a new attempt in analytics and reads
        // the coin amount afresh.
        MessageController::ShowCheckInternetConnection(container != nullptr ? container : node(),
                                                       [this] { LoginAsGuest(); });
        engine::LogError("Retrofit Error on create random user:" + error + " " + std::to_string(code));
      });
}

void WelcomeController::Login() {
  SendDesignEvent(Events::WelcomeLoginTried);
  std::string username = Input(cnvLogin, "inp_username");
  std::string password = Input(cnvLogin, "inp_password");
  // Login checks only that both fields are filled. The length and alphabet rules of SignUpProblem
  // are not applied, so any other mistake is left to the server to report. Both returns come
  // before ShowLoading, so a refused entry leaves no cover up.
  if (username.empty()) return SetError(cnvLogin, "نام کاربری نمیتواند خالی باشد.");
  if (password.empty()) return SetError(cnvLogin, "رمزعبور نمیتواند خالی باشد.");
  SetError(cnvLogin, kWait);
  ShowLoading(true);
  WebServiceController<Models::LoginModel> ws;
  ws.data.AddField("identifier", username);
  ws.data.AddField("password", password);
  ws.data.AddField("pushe_id", pushToken);
  ws.Request(
      node(), "/user_management/login/", "POST", false,
      [this](long long, Models::LoginModel reply) {
        SetError(cnvLogin, kWelcome);
        DataManager::Current().user.token = reply.token;
        Save();
        SendDesignEvent(Events::WelcomeLoginSuccessful);
        SendDesignEvent(Events::WelcomeCompleted);
        OpenMenu();
      },
      [this](long long code, std::string error, std::optional<Models::IQModel> data) {
        ShowLoading(false);
        // The server's own text is shown only for these two codes and only if the reply could be
        // read. Any other failure, such as a 500 or a 404 without a body, ends in the
        // no-connection message below.
        if ((code == 403 || code == 404) && data) return SetError(cnvLogin, data->description);
        SetError(cnvLogin, kNoInternet);
        engine::LogError("Retrofit Error on login1:" + error);
      });
}

void WelcomeController::SignUp() {
  SendDesignEvent(Events::WelcomeSignUpTried);
  std::string username = Input(cnvSignup, "inp_username");
  std::string password = Input(cnvSignup, "inp_password");
  std::string repeat = Input(cnvSignup, "inp_password_repeat");
  // Checked before the cover goes up and before any request is made, so a refused form stays open
  // for editing.
  if (std::string problem = SignUpProblem(username, password, repeat); !problem.empty())
    return SetError(cnvSignup, problem);
  ShowLoading(true);
  SetError(cnvSignup, kWait);
  WebServiceController<Models::UserModel> ws;
  ws.data.AddField("username", username);
  ws.data.AddField("password", password);
  ws.data.AddField("pushe_id", pushToken);
  ws.Request(
      node(), "/user_management/", "POST", false,
      [this, username, password](long long, Models::UserModel) {
        WebServiceController<Models::UserModel> token;
        token.data.AddField("username", username);
        token.data.AddField("password", password);
        token.data.AddField("pushe_id", pushToken);
        token.Request(
            node(), "/auth/token/login/", "POST", false,
            [this](long long, Models::UserModel reply) {
              ShowLoading(false);
              SetError(cnvSignup, kWelcome);
              DataManager::Current().user.token = reply.token;
              Save();
              SendDesignEvent(Events::WelcomeSignUpSuccessful);
              SendDesignEvent(Events::WelcomeCompleted);
              OpenMenu();
            },
            [this](long long, std::string error, std::optional<Models::IQModel>) {
              // At this point the account request has already succeeded; only fetching the token
              // failed, and nothing has been stored.
              ShowLoading(false);
              SetError(cnvSignup, kNoInternet);
              engine::LogError("Retrofit Error on login2:" + error);
            });
      },
      [this](long long code, std::string error, std::optional<Models::IQModel> data) {
        ShowLoading(false);
        // For sign-up the server's text is used with code 400, unlike login, where it is 403 or
        // 404.
        if (code == 400 && data) return SetError(cnvSignup, data->description);
        SetError(cnvSignup, kNoInternet);
        engine::LogError("Retrofit Error on signup:" + error);
      });
}

void WelcomeController::ForgetPass() {
  SendDesignEvent(Events::WelcomeForgetPassTried);
  std::string identifier = forgetPassInp != nullptr ? forgetPassInp->text() : std::string();
  if (Utf16Length(identifier) < 3) {
    MessageController::ShowToast("باید بیشتر از 3 کاراکتر وارد کنید", 4);
    return;
  }
  ShowLoading(true);
  WebServiceController<Models::LoginModel> ws;
  ws.data.AddField("identifier", identifier);
  ws.Request(
      node(), "/user_management/forget_password/", "POST", false,
      [this](long long, Models::LoginModel reply) {
        ShowLoading(false);
        MessageController::ShowToast(reply.description, 3);
        SendDesignEvent(Events::WelcomeForgetPassSuccessful);
        // The forgotten-password panel is still active, so this leads to the login panel and not
        // to the welcome panel.
        BackToWelcome();
      },
      [this](long long code, std::string error, std::optional<Models::IQModel> data) {
        ShowLoading(false);
        if (code == 400 && data) {
          // This panel's message goes to its own bound text node; SetError, used by the other
          // panels, looks for one by name. The panel stays open so that the player can correct the
          // entry and send it again.
          if (forgetPassErrTxt != nullptr) Ui::SetText(forgetPassErrTxt, data->description);
          return;
        }
        if (forgetPassErrTxt != nullptr) Ui::SetText(forgetPassErrTxt, "فکر کنم به اینترنت متصل نیستی!");
        engine::LogError("Retrofit Error on login1:" + error);
      });
}

void RegisterWelcomeComponents() {
  auto& r = engine::ComponentRegistry::Global();
  // The strings are the registry keys and are separate from the class names, so renaming a class
  // does not change its key.
  r.Register<LogoController>("LogoController");
  r.Register<WelcomeController>("WelcomeController");
}

}  // namespace Zekora::Controllers
