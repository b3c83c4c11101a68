/*
 * Runs a contact dialog, links into a store app, a scene-switch button and a panel that edits
 * stored settings. Bind attaches the parts the layout has, Awake hooks the buttons, and later
 * clicks go to the platform, to the MessageController on the same node or to
 * DataManager::gameData. Optional parts stay null when the layout lacks them, so code that uses
 * them tests first. RegisterShellComponents makes the shell's types known by name and has to run
 * before a template or scene that names them is built.
 */
#include "client/shell/SmallControllers.h"

#include <cctype>
#include <charconv>

#include "client/core/store/DataManager.h"
#include "client/core/store/RemoteConfigModel.h"
#include "client/shell/AudioController.h"
#include "client/shell/LookGallery.h"
#include "client/shell/MessageController.h"
#include "client/shell/ShellUi.h"
#include "client/shell/TopBarController.h"
#include "client/shell/TutorialController.h"
#include "engine/core/node.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/platform/platform.h"
#include "engine/ui/button.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"

namespace Zekora::Controllers {

using Project::Common::Controllers::DataManager;

// ---- contact ----------------------------------------------------------------------------

void ContactUsController::Bind(engine::Binder& b) {
  if (Ui::HasPart(node(), "sponserPanel")) b("sponserPanel", sponserPanel);
}

void ContactUsController::Load(const nlohmann::json& j, engine::LoadContext& ctx) {
  // The section is optional: without "links" the list stays as it is and Awake hooks no link
  // buttons.
  if (auto it = j.find("links"); it != j.end()) {
    if (!it->is_object()) ctx.FailAt("links", "expected an object of button name: address");
    for (auto& [name, address] : it->items()) {
      if (!address.is_string()) ctx.FailAt("links", "addresses are texts");
      links.emplace_back(name, address.get<std::string>());
    }
  }
}

void ContactUsController::Awake() {
  // A name with no node below this one, or with a node that has no Button, is skipped, so a layout
  // may leave out some of the listed buttons.
  for (const auto& [name, address] : links) {
    engine::Node* n = node()->FindDescendant(name);
    auto* b = n != nullptr ? n->GetComponent<engine::Button>() : nullptr;
    if (b == nullptr) continue;
    // The listener owns this copy of the address, so it does not depend on the loop variable or on
    // later changes to `links`.
    std::string to = address;
    b->AddListener([this, to] { GoToWebsite(to); });
  }
  if (engine::Node* close = node()->FindDescendant("btn_close"))
    if (auto* b = close->GetComponent<engine::Button>())
      b->AddListener([this] {
        // The dialog is looked up at click time; without a MessageController on this node the
        // button does nothing.
        if (auto* mc = node()->GetComponent<MessageController>()) mc->CloseCustomDialog(false);
      });
}

void ContactUsController::OpenDialog() {
  if (auto* mc = node()->GetComponent<MessageController>()) mc->ShowCustomDialog();
}

void ContactUsController::GoToWebsite(const std::string& address) {
  engine::GetPlatform().OpenURL(address);
}

// ---- store links ------------------------------------------------------------------------

namespace {
// Replaces the first "{id}" and nothing after it, 4 being the length of that marker. The form
// "app/{id}" with the id "a.b" gives "app/a.b"; a form without the marker comes back unchanged.
std::string Fill(const std::string& form, std::string_view id) {
  std::string out = form;
  size_t at = out.find("{id}");
  if (at != std::string::npos) out.replace(at, 4, id);
  return out;
}
}  // namespace

std::string StoreLinks::AppDetails(std::string_view packageName) {
  // The flag is read on each call, so changing useWebPages takes effect with the next link.
  return Fill(useWebPages ? appDetailsWeb : appDetailsLink, packageName);
}

std::string StoreLinks::Developer(std::string_view developerName) {
  return Fill(useWebPages ? developerWeb : developerLink, developerName);
}

void CafeIntent::Bind(engine::Binder& b) {
  if (Ui::HasPart(node(), "container")) b("container", container);
}

void CafeIntent::OpenAPP(const std::string& PackageName) {
  engine::GetPlatform().OpenURL(StoreLinks::AppDetails(PackageName));
}

void CafeIntent::Like(const std::string& PackageName) {
  // The result of OpenURL decides: on success the method ends here, otherwise the alert is shown
  // under `container`, or under this node when the layout has no container.
  if (engine::GetPlatform().OpenURL(StoreLinks::AppDetails(PackageName))) return;
  MessageController::ShowAlertDialog(container != nullptr ? container : node(), "بازار نصب نیست",
                                     "برای ثبت نظر نیاز به نصب اپلیکیشن کافه بازار دارید.", "ﻡﺪﺷ ﻪﺟﻮﺘﻣ",
                                     nullptr);
}

void CafeIntent::OpenDeveloperWeb(const std::string& DeveloperName) {
  engine::GetPlatform().OpenURL(StoreLinks::Developer(DeveloperName));
}

void MainMenu::SceneButton_OnClick(const std::string& sceneName) {
  if (world() != nullptr) world()->LoadScene(sceneName);
}

// ---- developer options ------------------------------------------------------------------

namespace {
enum class Kind { Integer, Text, Boolean };

// Decides how Submit treats the typed text. A property not named here counts as plain text, so a
// new number or flag must be added here to be parsed.
Kind KindOf(std::string_view property) {
  if (property == "startCoin" || property == "scoringMethod") return Kind::Integer;
  if (property == "ageClassify") return Kind::Boolean;
  return Kind::Text;
}

// Decimal integer with optional blanks around it and an optional sign.
bool ParseInt(std::string_view text, int& out) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  // std::from_chars takes a leading minus but rejects a plus, so the plus is removed first: " +12
  // " gives 12.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  int v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The error code catches text without digits and numbers too large for an int; the end pointer
  // catches leftovers such as "12a". In each case `out` keeps its old value.
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  out = v;
  return true;
}

std::string Lower(std::string s) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which bytes outside ASCII can be where char is signed.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

void DeveloperOptions::Bind(engine::Binder& b) {
  // Binds a field when the layout has a part of that name and otherwise leaves it null, so the
  // panel also works with some of its fields missing.
  auto opt = [this, &b](const char* name, auto*& ref) {
    if (Ui::HasPart(node(), name)) b(name, ref);
  };
  opt("svAddress", svAddress);
  opt("readFromAnalytics", readFromAnalytics);
  opt("remoteKey", remoteKey);
  opt("remoteValue", remoteValue);
}

void DeveloperOptions::Awake() {
  if (engine::Node* submit = node()->FindDescendant("btn_submit"))
    if (auto* b = submit->GetComponent<engine::Button>()) b->AddListener([this] { Submit(); });
  if (engine::Node* close = node()->FindDescendant("btn_close"))
    if (auto* b = close->GetComponent<engine::Button>())
      b->AddListener([this] {
        if (auto* mc = node()->GetComponent<MessageController>()) mc->CloseCustomDialog(false);
      });
  if (remoteKey != nullptr) {
    remoteKey->ClearOptions();
    // The "no select" entry takes index 0, so the first remote key sits at index 1.
    // SelectedProperty relies on this order.
    std::vector<std::string> names{kNoSelect};
    for (const auto& k : Models::RemoteConfigModel::kRemoteKeys) names.emplace_back(k.property);
    remoteKey->AddOptions(names);
    // The index passed in is ignored, since UpdateRemoteValue reads the selection from the
    // dropdown itself.
    remoteKey->onValueChanged.Add([this](int) { UpdateRemoteValue(); });
  }
}

void DeveloperOptions::OnEnable() {
  if (!DataManager::gameData) return;
  const auto& local = DataManager::gameData->localData;
  if (svAddress != nullptr) svAddress->SetText(local.SvAddress);
  if (readFromAnalytics != nullptr) readFromAnalytics->SetIsOn(local.readFromAnalytics, false);
  UpdateRemoteValue();
}

// Returns the option's text, which is also the property name used with the remote configs. The
// result is empty without a dropdown, at index 0 and for an index outside the options.
std::string DeveloperOptions::SelectedProperty() const {
  if (remoteKey == nullptr) return {};
  int index = remoteKey->value();
  if (index <= 0 || index >= static_cast<int>(remoteKey->options.size())) return {};
  return remoteKey->options[static_cast<size_t>(index)];
}

void DeveloperOptions::UpdateRemoteValue() {
  if (remoteValue == nullptr || !DataManager::gameData) return;
  std::string property = SelectedProperty();
  // With nothing selected the field is cleared, so the value of the key chosen before does not
  // linger.
  remoteValue->SetText(property.empty() ? std::string()
                                        : DataManager::gameData->remoteConfigs.GetProperty(property));
}

// Copies the panel into the store in memory and then saves once for local and remote values
// together. Fields missing from the layout leave their stored values alone.
void DeveloperOptions::Submit() {
  if (!DataManager::gameData) return;
  auto& gd = *DataManager::gameData;
  if (svAddress != nullptr) gd.localData.SvAddress = svAddress->text();
  if (readFromAnalytics != nullptr) gd.localData.readFromAnalytics = readFromAnalytics->isOn();
  std::string property = SelectedProperty();
  if (!property.empty()) {
    std::string text = remoteValue != nullptr ? remoteValue->text() : std::string();
    bool known = false;
    switch (KindOf(property)) {
      case Kind::Integer: {
        int v = 0;
        known = true;
        // The number is written back from the parsed int, so "+007" is stored as "7".
        if (ParseInt(text, v)) gd.remoteConfigs.SetProperty(property, std::to_string(v));
        break;
      }
      case Kind::Boolean:
        // Any letter case of "true" counts as true; all other text, empty text included, is stored
        // as "false".
        known = gd.remoteConfigs.SetProperty(property, Lower(text) == "true" ? "true" : "false");
        break;
      case Kind::Text:
        known = gd.remoteConfigs.SetProperty(property, text);
        break;
    }
    if (!known) MessageController::ShowToast("مشکل در ثبت مقدار ریموت کانفیگ", 2);
  }
  gd.Save();
  MessageController::ShowToast("ثبت شد.", 3);
}

// ---- registration -----------------------------------------------------------------------

void RegisterShellComponents() {
  auto& r = engine::ComponentRegistry::Global();
  r.Register<MessageController>("MessageController");
  r.Register<ToastPresenter>("ToastPresenter");
  r.Register<TutorialController>("TutorialController");
  r.Register<AudioController>("AudioController");
  r.Register<OneShotAudio>("OneShotAudio");
  r.Register<TopBarController>("TopBarController");
  r.Register<CollectEffect>("CollectEffect");
  r.Register<CoinCollider>("CoinCollider");
  r.Register<ContactUsController>("ContactUsController");
  r.Register<CafeIntent>("CafeIntent");
  r.Register<MainMenu>("MainMenu");
  r.Register<DeveloperOptions>("DeveloperOptions");
  r.Register<LookGallery>("LookGallery");
  // Without the media library (headless tools and tests) shaped texts are laid out as stored.
  if (!r.Has("RtlText"))
    r.Register("RtlText", [] {
      // Each call of this factory makes a new plain Text with shaping switched on. A type already
      // registered as "RtlText" is kept, so one that should win must be registered before this
      // function runs.
      auto t = std::make_unique<engine::Text>();
      t->style.shape = true;
      return t;
    });
}

}  // namespace Zekora::Controllers
