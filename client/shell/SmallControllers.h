#pragma once
// Small shell services: the contact dialog, links into the store app, the developer
// options and a scene-switch button.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/core/ClientSettings.h"
#include "engine/core/component.h"

namespace engine {
class Node;
class InputField;
class Toggle;
class Dropdown;
}  // namespace engine

namespace Zekora::Controllers {

class ContactUsController : public engine::Behaviour {
 public:
  engine::Node* sponserPanel = nullptr;
  // Button name -> the address it opens ("btn_site": "https://...").
  std::vector<std::pair<std::string, std::string>> links;
  // The contact dialog is the custom dialog on this object.
  void OpenDialog();
  void GoToWebsite(const std::string& address);
  void Bind(engine::Binder& b) override;
  void Load(const nlohmann::json& j, engine::LoadContext& ctx) override;
  void Awake() override;
};

// Where the store links go. The phone opens the store app by its package id; the desktop has
// no store app and opens the store's web pages in the system browser. "{id}" is replaced by the
// package or developer name.
// The links themselves are the client's settings.
struct StoreLinks {
  static inline std::string& storePackage = ClientSettings::storePackage;
  static inline std::string& appDetailsLink = ClientSettings::storeAppDetailsLink;
  static inline std::string& developerLink = ClientSettings::storeDeveloperLink;
  static inline std::string& appDetailsWeb = ClientSettings::storeAppDetailsWeb;
  static inline std::string& developerWeb = ClientSettings::storeDeveloperWeb;
  static inline bool useWebPages = true;  // no store app on this platform

  static std::string AppDetails(std::string_view packageName);
  static std::string Developer(std::string_view developerName);
};

class CafeIntent : public engine::Behaviour {
 public:
  engine::Node* container = nullptr;  // dialog parent
  void OpenAPP(const std::string& PackageName);
  // The store's rating page; when it cannot be opened an alert says the store is missing.
  void Like(const std::string& PackageName);
  void OpenDeveloperWeb(const std::string& DeveloperName);
  void Bind(engine::Binder& b) override;
};

class MainMenu : public engine::Behaviour {
 public:
  void SceneButton_OnClick(const std::string& sceneName);
};

class DeveloperOptions : public engine::Behaviour {
 public:
  static constexpr const char* kNoSelect = "no select";
  engine::InputField* svAddress = nullptr;
  engine::Toggle* readFromAnalytics = nullptr;
  engine::Dropdown* remoteKey = nullptr;
  engine::InputField* remoteValue = nullptr;

  // Fills the panel from the store; runs each time the panel opens.
  void OnEnable() override;
  void UpdateRemoteValue();
  void Submit();
  void Bind(engine::Binder& b) override;
  void Awake() override;

 private:
  std::string SelectedProperty() const;
};

// Registers every shell component type by name, so templates and scenes can attach them.
void RegisterShellComponents();

}  // namespace Zekora::Controllers
