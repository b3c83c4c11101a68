// Developer options, the sound switch and the store links.
#include "ShellTestSupport.h"
#include "client/shell/AudioController.h"
#include "engine/platform/platform.h"
#include "engine/ui/input_field.h"

namespace shell_test {
namespace {

using Zekora::Controllers::AudioController;
using Zekora::Controllers::CafeIntent;
using Zekora::Controllers::DeveloperOptions;
using Zekora::Controllers::MessageController;

// Exercises the shell's small settings pieces inside a simulated world: the developer panel, the
// music switch, and the links that leave the game. Each fixture extends ShellTest, builds its one
// component under the shared canvas, and lets the world step where a component needs frames to
// settle. Results are read from the in-memory store, from a copy loaded back from disk, and from
// recorders for sound, analytics and opened addresses.
class DeveloperOptionsTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // Written before the panel is created, so that the values it shows can only have come from the
    // store.
    store().localData.SvAddress = "http://10.0.0.2:8000";
    store().localData.readFromAnalytics = true;
    engine::Node* n = world->Instantiate("Common/DeveloperOptions", canvas);
    ASSERT_NE(n, nullptr);
    n->SetActive(true);
    world->Step(1.f / 60);
    dev = n->GetComponent<DeveloperOptions>();
  }
  void Select(const std::string& property) {
    // The position in the list is the value to set: "startCoin" gives 1, as entry 0 is "no
    // select". A failed assertion leaves only this helper, not the test that called it.
    const auto& options = dev->remoteKey->options;
    auto it = std::find(options.begin(), options.end(), property);
    ASSERT_NE(it, options.end()) << property;
    dev->remoteKey->SetValue(static_cast<int>(it - options.begin()));
  }
  DeveloperOptions* dev = nullptr;
};

TEST_F(DeveloperOptionsTest, PanelShowsTheStoreAndListsTheValuesInDeclarationOrder) {
  EXPECT_EQ(dev->svAddress->text(), "http://10.0.0.2:8000");
  EXPECT_TRUE(dev->readFromAnalytics->isOn());
  EXPECT_EQ(dev->remoteKey->options,
            (std::vector<std::string>{"no select", "startCoin", "miniGamesOrder", "miniGamesTutorial",
                                      "freezeTime", "productItems", "botMethod", "tutorialType",
                                      "ageClassify", "scoringMethod"}));
  EXPECT_EQ(dev->remoteValue->text(), "");
  Select("startCoin");
  EXPECT_EQ(dev->remoteValue->text(), "1000");
  Select("tutorialType");
  EXPECT_EQ(dev->remoteValue->text(), "new");
  dev->remoteKey->SetValue(0);
  // Going back to the first entry must clear the field, or the value of the previous property
  // would seem to belong to none.
  EXPECT_EQ(dev->remoteValue->text(), "");
}

TEST_F(DeveloperOptionsTest, SubmitConvertsTheValueByItsType) {
  // The cases share one store and their order matters. "abc" keeps the 1000 that was there, " 250
  // " is trimmed and taken, and "12.5" is refused as a whole, leaving 250 and not 12. "yes" counts
  // as false, which is visible only because "TRUE" came just before it.
  struct Case {
    const char* property;
    const char* typed;
    std::string want;
  } cases[] = {
      {"startCoin", "abc", "1000"},   {"startCoin", " 250 ", "250"},   {"startCoin", "12.5", "250"},
      {"scoringMethod", "1", "1"},    {"ageClassify", "TRUE", "true"}, {"ageClassify", "yes", "false"},
      {"tutorialType", "old", "old"}, {"miniGamesOrder", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.property << " <- '" << c.typed << "'");
    // A new capture for each case, so a message logged by an earlier one cannot satisfy the checks
    // below.
    engine::LogCapture log;
    Select(c.property);
    dev->remoteValue->SetText(c.typed);
    dev->Submit();
    EXPECT_EQ(store().remoteConfigs.GetProperty(c.property), c.want);
    // The success line is expected even where the typed value was refused, as with "abc".
    EXPECT_TRUE(log.Contains("ثبت شد."));
    EXPECT_FALSE(log.Contains("مشکل در ثبت مقدار ریموت کانفیگ"));
    // Loaded into a separate object to prove that Submit wrote the value to disk and did not just
    // change it in memory.
    Zekora::Models::GameData saved;
    std::string error;
    ASSERT_TRUE(Zekora::Models::GameData::Load(saved, error)) << error;
    EXPECT_EQ(saved.remoteConfigs.GetProperty(c.property), c.want);
  }
}

TEST_F(DeveloperOptionsTest, SubmitWithNoSelectionSavesOnlyTheAddressAndTheToggle) {
  // A copy, not a reference: it has to keep the old values while the store may change.
  Zekora::Models::RemoteConfigModel before = store().remoteConfigs;
  dev->remoteKey->SetValue(0);
  // Typed with no property selected, so this number must not end up in any of them.
  dev->remoteValue->SetText("777");
  dev->svAddress->SetText("http://127.0.0.1:9000");
  dev->readFromAnalytics->SetIsOn(false);
  // Goes through the button, which also covers its connection to Submit.
  ASSERT_TRUE(Click(dev->node()->FindDescendant("btn_submit")));
  EXPECT_EQ(store().localData.SvAddress, "http://127.0.0.1:9000");
  EXPECT_FALSE(store().localData.readFromAnalytics);
  for (const auto& k : Zekora::Models::RemoteConfigModel::kRemoteKeys)
    EXPECT_EQ(store().remoteConfigs.GetProperty(k.property), before.GetProperty(k.property)) << k.property;
}

class AudioTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    engine::Node* n = world->CreateNode("music", canvas);
    audioController = n->AddComponent<AudioController>();
    // Music has to be playing before the switch is turned, or pausing and resuming would have
    // nothing to act on.
    audio->PlayMusic("Sounds/music_menu", true);
    world->Step(1.f / 60);
  }
  // Counts the one-shot player nodes in the whole scene, since they need not lie under the canvas.
  size_t Players() { return Shown("audio_source", &world->sceneRoot()).size(); }
  AudioController* audioController = nullptr;
};

TEST_F(AudioTest, SwitchRulesMusicEffectsAndVolume) {
  audioController->Play("Sounds/click", 6);
  EXPECT_EQ(Players(), 1u);
  EXPECT_EQ(audio->effectsPlayed.back(), "Sounds/click");
  world->Step(1.f / 60);
  world->Step(1.f / 60);
  EXPECT_EQ(Players(), 0u);  // a one-shot player goes once its sound is out

  audioController->TurnMusic();
  EXPECT_FALSE(store().localData.isMusicOn);
  EXPECT_TRUE(audio->musicPaused);
  // The one switch mutes effects along with the music, so both volumes drop to 0.
  EXPECT_FLOAT_EQ(audio->musicVolume, 0);
  EXPECT_FLOAT_EQ(audio->effectsVolume, 0);
  EXPECT_EQ(analytics.CountDesign("GameSettings:Music:Off"), 1u);
  // Remembered because the earlier click is already in the list; with the sound off, Play must
  // neither add to it nor create a player node.
  size_t played = audio->effectsPlayed.size();
  audioController->Play("Sounds/click", 1);
  EXPECT_EQ(Players(), 0u);
  EXPECT_EQ(audio->effectsPlayed.size(), played);
  EXPECT_FLOAT_EQ(audio->effectsVolume, 0);

  audioController->TurnMusic();
  EXPECT_TRUE(store().localData.isMusicOn);
  EXPECT_FALSE(audio->musicPaused);
  EXPECT_EQ(audio->music, "Sounds/music_menu");  // resumed, not restarted
  EXPECT_FLOAT_EQ(audio->musicVolume, 1);
  EXPECT_EQ(analytics.CountDesign("GameSettings:Music:On"), 1u);
  // After two turns the switch is on again, and the stored copy has to agree with the one in
  // memory.
  Zekora::Models::GameData saved;
  std::string error;
  ASSERT_TRUE(Zekora::Models::GameData::Load(saved, error)) << error;
  EXPECT_TRUE(saved.localData.isMusicOn);
}

class StoreLinksTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // Replaces the real opener, so no browser starts; the returned flag lets a test play a device
    // that cannot open the address.
    engine::GetPlatform().SetUrlOpener([this](const std::string& url) {
      opened.push_back(url);
      return opens;
    });
    intent = world->CreateNode("cafe", canvas)->AddComponent<CafeIntent>();
    intent->container = canvas;
  }
  void TearDown() override {
    // The opener holds a pointer to this fixture while the platform object lives on, so it is
    // taken out before the fixture goes.
    engine::GetPlatform().SetUrlOpener(nullptr);
    ShellTest::TearDown();
  }
  std::vector<std::string> opened;
  bool opens = true;
  CafeIntent* intent = nullptr;
};

TEST_F(StoreLinksTest, LinksOpenTheStorePagesAndAMissingStoreIsExplained) {
  intent->OpenAPP("ir.norvane.game");
  intent->OpenDeveloperWeb("norvane");
  intent->Like("ir.norvane.game");
  EXPECT_EQ(opened, (std::vector<std::string>{"https://cafebazaar.ir/app/ir.norvane.game",
                                              "https://cafebazaar.ir/developer/norvane",
                                              "https://cafebazaar.ir/app/ir.norvane.game"}));
  // Time passes before the check, so a dialog that appears a frame late would still be caught.
  Advance(0.1);
  EXPECT_TRUE(Shown("simple_dialog").empty());

  // From here each address fails to open. The two calls use the same link but differ in this case:
  // OpenAPP stays quiet, while Like explains itself with a dialog.
  opens = false;
  intent->OpenAPP("ir.norvane.game");  // fails silently
  Advance(0.1);
  EXPECT_TRUE(Shown("simple_dialog").empty());
  intent->Like("ir.norvane.game");
  Advance(0.1);
  auto alerts = Shown("simple_dialog");
  // Exactly one dialog, which also makes the access to the first entry below valid.
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(TextOf(alerts[0]->FindDescendant("title")), "بازار نصب نیست");
  EXPECT_EQ(TextOf(alerts[0]->FindDescendant("rtltxt_message")),
            "برای ثبت نظر نیاز به نصب اپلیکیشن کافه بازار دارید.");
  // This label is compared in the form it is drawn in, with joined letter shapes in reversed
  // order, while the title and message above are compared as ordinary text.
  EXPECT_EQ(TextOf(alerts[0]->FindDescendant("btn_ok")), "ﻡﺪﺷ ﻪﺟﻮﺘﻣ");
}

TEST_F(StoreLinksTest, ContactDialogButtonsOpenTheirAddresses) {
  engine::Node* contact = world->Instantiate("Common/ContactUs", canvas);
  ASSERT_NE(contact, nullptr);
  contact->GetComponent<Zekora::Controllers::ContactUsController>()->OpenDialog();
  Advance(0.1);
  EXPECT_TRUE(contact->activeSelf());
  ASSERT_TRUE(Click(contact->FindDescendant("btn_site")));
  ASSERT_TRUE(Click(contact->FindDescendant("btn_mail")));
  // Both buttons leave the dialog open, as its close button can still be clicked afterwards.
  EXPECT_EQ(opened, (std::vector<std::string>{"https://norvane.ir", "mailto:support@norvane.ir"}));
  ASSERT_TRUE(Click(contact->FindDescendant("btn_close")));
  // Closing takes a moment, so the node is checked only after 0.4 seconds.
  Advance(0.4);
  EXPECT_FALSE(contact->activeSelf());
}

}  // namespace
}  // namespace shell_test
