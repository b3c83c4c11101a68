/*
 * Gives the shell tests a fixture that puts the process-wide shell state into a known condition
 * before a test and undoes it afterwards. Code under test reaches the fixture through static
 * hooks: the analytics pointer, the form sender, the audio device and the data store. What goes
 * through the first two is copied into plain vectors that tests read back. Time moves only when a
 * test steps the world, so timing checks count frames and not the clock. A derived fixture has to
 * run the base SetUp first and the base TearDown last, because its own steps use the world and the
 * data folder.
 */
#pragma once
// A headless screen for the shell's tests: a world with a full-screen "Canvas", a fresh
// store in a temporary folder, recorded analytics and recorded server form requests.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/core/store/DataManager.h"
#include "client/core/store/ServerForm.h"
#include "client/matches/GameCardController.h"
#include "client/shell/BackController.h"
#include "client/shell/GameAnalytics.h"
#include "client/shell/MessageController.h"
#include "client/shell/SmallControllers.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/audio.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"

namespace shell_test {

// Design events fill only kind and id and leave amount at 0. Resource events fill every field.
struct RecordedEvent {
  std::string kind;  // "design" or "resource"
  std::string id;    // design id, or currency
  double amount = 0;
  std::string flow, itemType, itemId;
};

class RecordingAnalytics : public Zekora::Platform::AnalyticsService {
 public:
  // Kept in order of arrival and not cleared by the fixture, so a count covers the whole test.
  std::vector<RecordedEvent> events;
  void SetCustomUserId(const std::string&) override {}
  void SetCustomDimension(int, const std::string&) override {}
  void Initialize() override {}
  // The optional value is dropped, so a test cannot check it through the record.
  void DesignEvent(const std::string& id, std::optional<double>) override {
    events.push_back({"design", id, 0, {}, {}, {}});
  }
  void ResourceEvent(Zekora::Platform::ResourceFlow flow, const std::string& currency, double amount,
                     const std::string& itemType, const std::string& itemId) override {
    // The flow is kept as text, which lets tests compare it with "sink" or "source".
    events.push_back({"resource", currency, amount, Zekora::Platform::ToString(flow), itemType, itemId});
  }
  void ProgressionEvent(Zekora::Platform::ProgressionStatus, const std::string&, const std::string&,
                        const std::string&, std::optional<int>) override {}
  void ErrorEvent(Zekora::Platform::ErrorSeverity, const std::string&) override {}
  void AdEvent(Zekora::Platform::AdAction, Zekora::Platform::AdType, const std::string&,
               const std::string&) override {}
  void StartTimer(const std::string&) override {}
  void PauseTimer(const std::string&) override {}
  void ResumeTimer(const std::string&) override {}
  std::optional<long long> StopTimer(const std::string&) override { return std::nullopt; }
  Zekora::Platform::RemoteConfigStore& RemoteConfigs() override { return store_; }

  size_t CountDesign(const std::string& id) const {
    size_t n = 0;
    for (auto& e : events) n += e.kind == "design" && e.id == id;
    return n;
  }
  // Searches from the newest event back and gives null when the currency was not reported. The
  // pointer goes into the vector, so the next recorded event may invalidate it.
  const RecordedEvent* LastResource(const std::string& currency) const {
    for (auto it = events.rbegin(); it != events.rend(); ++it)
      if (it->kind == "resource" && it->id == currency) return &*it;
    return nullptr;
  }

 private:
  Zekora::Platform::RemoteConfigStore store_;
};

struct SentForm {
  std::string path, method;
  std::vector<std::pair<std::string, std::string>> fields;
  // Returns the first field of that name. A missing field and an empty one both give an empty
  // string.
  std::string Field(const std::string& name) const {
    for (auto& [k, v] : fields)
      if (k == name) return v;
    return {};
  }
};

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Zekora::Controllers::RegisterShellComponents();
    Zekora::Controllers::RegisterGameCardController();
    // The process id keeps parallel runs apart and the counter keeps the tests of one process
    // apart, so each test starts with an empty folder.
    dir_ = std::filesystem::temp_directory_path() /
           ("norvane-shell-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::create_directories(dir_);
    Project::Common::Controllers::DataManager::SetDataFolder(dir_.string());
    Project::Common::Controllers::DataManager::gameData = Zekora::Models::GameData{};
    Zekora::Controllers::MessageController::ClearQueue();
    Zekora::Controllers::BackController::disableBack = false;
    // A raw pointer to a member of this fixture, which is why TearDown must clear it before the
    // fixture dies.
    Zekora::Controllers::GameAnalytics::service = &analytics;
    // The lambda captures this fixture, so it must not stay installed beyond TearDown.
    Zekora::Store::SetFormSender([this](engine::Node*, Zekora::Store::FormRequest r,
                                        std::function<void(Zekora::Store::FormReply)> done) {
      forms.push_back({r.path, r.method, r.fields});
      // The reply is a success with status 200 and arrives before the send call returns, so no
      // frames are needed to wait for it.
      if (done) done(Zekora::Store::FormReply{true, 200, {}});
    });
    audio = std::make_shared<engine::SilentAudioDevice>();
    engine::SetAudioDevice(audio);
    world = std::make_unique<engine::World>();
    canvas = world->CreateNode("Canvas");
    // Anchors from 0 to 1 with no extra size stretch the canvas over the whole screen.
    canvas->rect.anchorMin = {0, 0};
    canvas->rect.anchorMax = {1, 1};
    canvas->rect.sizeDelta = {0, 0};
    world->Step(0);
  }
  void TearDown() override {
    // The world goes first, while the store, analytics and form sender that its nodes may still
    // use are in place.
    world.reset();
    Zekora::Controllers::MessageController::ClearQueue();
    Zekora::Controllers::GameAnalytics::service = nullptr;
    Zekora::Store::SetFormSender(nullptr);
    engine::SetAudioDevice(std::make_shared<engine::SilentAudioDevice>());
    Project::Common::Controllers::DataManager::gameData.reset();
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    std::filesystem::remove_all(dir_, ec);
  }

  // Valid only between SetUp, which fills the optional, and TearDown, which empties it.
  Zekora::Models::GameData& store() { return *Project::Common::Controllers::DataManager::gameData; }

  // Runs frames of 1/60 s for `seconds`.
  void Advance(double seconds) {
    // Rounds to the nearest whole frame: 0.05 s gives 3 frames and 0.45 s gives 27.
    int frames = static_cast<int>(seconds * 60 + 0.5);
    for (int i = 0; i < frames; ++i) world->Step(1.f / 60.f);
  }

  // Nodes named `name` that are live and shown, anywhere under `root` (the canvas by default).
  std::vector<engine::Node*> Shown(const std::string& name, engine::Node* root = nullptr) {
    std::vector<engine::Node*> out;
    Collect(root != nullptr ? root : canvas, name, out);
    return out;
  }
  static void Collect(engine::Node* n, const std::string& name, std::vector<engine::Node*>& out) {
    // A hidden or destroyed node ends the search of its whole branch, so children below it are not
    // reported either.
    if (n->destroyed() || !n->activeInHierarchy()) return;
    if (n->name() == name) out.push_back(n);
    for (size_t i = 0; i < n->childCount(); ++i) Collect(n->Child(i), name, out);
  }
  static std::string TextOf(engine::Node* n) {
    auto* t = n != nullptr ? n->GetComponentInChildren<engine::Text>() : nullptr;
    // The marker tells a node without a text component from one whose text is empty.
    return t != nullptr ? t->text() : std::string("<no text>");
  }
  // False covers a null node, a node without a button and a click the button itself turns down.
  static bool Click(engine::Node* n) {
    auto* b = n != nullptr ? n->GetComponent<engine::Button>() : nullptr;
    return b != nullptr && b->Click();
  }
  size_t FormsTo(const std::string& path) const {
    size_t k = 0;
    for (auto& f : forms) k += f.path == path;
    return k;
  }

  RecordingAnalytics analytics;
  std::vector<SentForm> forms;
  std::shared_ptr<engine::SilentAudioDevice> audio;
  std::unique_ptr<engine::World> world;
  engine::Node* canvas = nullptr;

 private:
  std::filesystem::path dir_;
  // Shared by all tests of the process, and so never reset between them.
  static inline int counter_ = 0;
};

}  // namespace shell_test
