#pragma once
// The first two scenes: the logo, and the welcome screen that loads the store, starts the
// analytics and push services and signs the player in (guest, log-in, sign-up, forgotten
// password) before the home screen opens.
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/component.h"

namespace engine {
class Node;
class World;
class InputField;
}  // namespace engine

namespace Zekora::Platform {
struct PushMessage;
struct PushAnalytics;
}  // namespace Zekora::Platform

namespace Zekora::Controllers {

// Waits on the logo, then opens the welcome scene.
class LogoController : public engine::Behaviour {
 public:
  static constexpr double kSeconds = 4;
  // Where the logo goes; empty while a quick play opens its own screen instead.
  static inline std::string nextScene = "welcome";
  void Start() override;
};

class WelcomeController : public engine::Behaviour {
 public:
  bool developerMode = false;
  engine::Node* devBtn = nullptr;
  engine::Node* whiteBackground = nullptr;
  engine::Node* cnvLogin = nullptr;
  engine::Node* cnvWelcome = nullptr;
  engine::Node* cnvSignup = nullptr;
  engine::Node* cnvForget = nullptr;
  engine::Node* btnSignup = nullptr;
  engine::Node* btnLogin = nullptr;
  engine::Node* btnGuest = nullptr;
  engine::Node* objLoading = nullptr;
  engine::Node* container = nullptr;
  engine::InputField* forgetPassInp = nullptr;
  engine::Node* forgetPassErrTxt = nullptr;

  // The screen in front: "welcome", "menu", "competition" or "unknown".
  static inline std::string currentScene = "welcome";
  // Set by those screens when they open (and cleared when they close).
  static inline engine::Component* homeController = nullptr;
  static inline engine::Component* gamesListController = nullptr;
  static inline engine::Component* competationController = nullptr;
  // What a push message does to them: the match screen refreshes its match, the games list
  // reloads the player's matches. Set by those screens along with the references above.
  static inline std::function<void()> refreshCompetation;
  static inline std::function<void()> reloadUserGames;
  static inline Platform::PushAnalytics* pushAnalytics = nullptr;
  static inline std::string pushToken;
  static inline bool pushIsEnabled = false;
  static inline std::string appVersion;

  static void SendDesignEvent(std::string_view name);
  // The handler of every push message.
  static void OnPushMessage(const Platform::PushMessage& message);
  // The nine A/B values from the analytics service into the store.
  void OnRemoteConfigsUpdate();
  // Sign-out: a fresh store and the welcome scene.
  static void SignOut(engine::World& world);

  void LoginAsGuest();
  void Login();
  void SignUp();
  void ForgetPass();
  void BackToWelcome();
  void LoginOrSignup(bool login);
  void OpenForgetPass();
  void OpenDeveloperOptions();

  // The first failing check of a sign-up form, or empty text when it may be sent.
  static std::string SignUpProblem(std::string_view username, std::string_view password,
                                   std::string_view repeat);

  void Load(const nlohmann::json& j, engine::LoadContext& ctx) override;
  void Bind(engine::Binder& b) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void InitializePush();
  void OnBack();
  void ShowLoading(bool on);
  void SetError(engine::Node* panel, const std::string& text);
  std::string Input(engine::Node* panel, const char* name) const;
  void OpenMenu();
  void Wire(engine::Node* from, const char* name, std::function<void()> fn);
  int backListener_ = 0;
  unsigned long long remoteListener_ = 0;
};

void RegisterWelcomeComponents();

}  // namespace Zekora::Controllers
