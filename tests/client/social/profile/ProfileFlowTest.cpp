// The profile settings screen and its mobile-number dialog against a real norvane-server, driven
// headless the way a player would; the codes are read from the server's outbox.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include "ProfileServer.h"
#include "client/core/helpers/AlphaNumericInputValidator.h"
#include "client/core/store/DataManager.h"
#include "client/core/web/WebService.h"
#include "client/shell/HomeController.h"
#include "client/shell/SmallControllers.h"
#include "client/shell/home/HomeComponents.h"
#include "client/shell/home/Pages.h"
#include "client/shell/welcome/WelcomeController.h"
#include "client/social/profile/PhoneSubmitController.h"
#include "client/social/profile/ProfileController.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/platform/platform.h"
#include "engine/testing/driver.h"
#include "engine/ui/button.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"
#include "tests/client/shell/ShellTestSupport.h"
#include "tests/client/support/PlayFixture.h"

namespace profile_test {
namespace {

using namespace Zekora::Controllers;
using engine::Node;
using Project::Common::Controllers::DataManager;

// The three prizes differ, so paying the wrong one shows in the total: from 100 coins they lead to
// 150, 160 and 170.
constexpr int kPrizeEmail = 50;
constexpr int kPrizeMobile = 60;
constexpr int kPrizeInviter = 70;
// Must stay equal to the start_coin that NewGuest asks the server for.
constexpr int kStartCoin = 100;

// The client's own 120-second wait is what these tests look at, so the server's is off, and
// its per-address limits are raised: every player here comes from 127.0.0.1.
nlohmann::json ServerConfig() {
  return {{"rules",
           {{"code_resend_seconds", 0},
            {"codes_per_destination_per_hour", 1000},
            {"codes_per_address_per_hour", 1000},
            {"guests_per_address_per_hour", 1000}}}};
}

struct Player {
  std::string token, username, invitationCode;
};

class ProfileFlow : public play_test::PlayFixture<> {
 protected:
  // The server and its outbox live through the whole suite, so tests use new guests and addresses
  // of their own.
  static void SetUpTestSuite() { server = new ProfileServer(ServerConfig()); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(server->ready()) << "norvane-server did not start";
    OpenClient("profile-client", server->url(), play_test::Media::Always);
    RegisterProfileComponents();
    GameAnalytics::service = &analytics;
    // The record of sent forms grows through the suite. This count marks where the test begins,
    // and Sent skips what came before.
    sentBefore_ = server->SentCount();
    // Scene changes are recorded instead of carried out. The hook refers to this fixture, so
    // TearDown must clear it.
    ProfileController::loadScene = [this](engine::World&, const std::string& s) { scenes.push_back(s); };
  }
  void TearDown() override {
    ProfileController::loadScene = nullptr;
    GameAnalytics::service = nullptr;
    CloseClient();
  }

  // Straight to the server, as another device or the test's own set-up would.
  httplib::Result Post(const std::string& path, const std::string& token, const std::string& form) {
    httplib::Client c("127.0.0.1", server->port());
    httplib::Headers h;
    // Calls made before signing in, such as the login itself, pass an empty token and go out
    // without the header.
    if (!token.empty()) h.emplace("Authorization", "Token " + token);
    return c.Post(path, h, form, "application/x-www-form-urlencoded");
  }
  nlohmann::json Get(const std::string& path, const std::string& token) {
    httplib::Client c("127.0.0.1", server->port());
    auto r = c.Get(path, {{"Authorization", "Token " + token}});
    // Parsing does not throw here: a bad body gives a discarded value, and a failed request gives
    // null.
    return r && r->status == 200 ? nlohmann::json::parse(r->body, nullptr, false) : nlohmann::json();
  }
  Player NewGuest() {
    httplib::Client c("127.0.0.1", server->port());
    auto r = c.Get("/user_management/create_random_user/?start_coin=100");
    if (!r || r->status != 200) return {};
    Player p;
    p.token = nlohmann::json::parse(r->body).value("auth_token", "");
    // The first reply is used for its token alone; the name and invitation code come from a second
    // request made with that token.
    auto profile = Get("/api/initial/", p.token).value("user_profile", nlohmann::json::object());
    p.username = profile.value("username", "");
    p.invitationCode = profile.value("invitation_code", "");
    return p;
  }
  // A fresh login shows which password the server really holds, whatever the client believes. Name
  // and password go into the form unescaped, so they must not contain characters such as & or +.
  bool CanLogIn(const std::string& name, const std::string& password) {
    auto r = Post("/user_management/login/", "", "identifier=" + name + "&password=" + password);
    return r && r->status == 200;
  }
  // The signed-in player of the store, as the home screen left it.
  void SignIn(const Player& p, bool guest) {
    // Fills the store directly instead of going through a login screen. The prizes written here
    // are the client's figures, which the tests then use to work out the expected coins.
    auto& g = *DataManager::gameData;
    g.user.token = p.token;
    g.user.username = p.username;
    g.user.isguest = guest;
    g.user.coin = kStartCoin;
    g.config.prizeEmail = kPrizeEmail;
    g.config.prizeMobile = kPrizeMobile;
    g.config.prizeOfSetInviter = Zekora::Models::RewardModel{};
    g.config.prizeOfSetInviter->coin = kPrizeInviter;
    ASSERT_TRUE(g.Save());
  }
  // Whatever the screen should show at the start has to be in the store before this call, so
  // SignIn comes first.
  void OpenProfile() {
    ASSERT_TRUE(d.StartScene("profile"));
    d.Advance(0.5);
  }

  // A named screen part, or a path below one ("drpGender/Label").
  Node* N(const std::string& name) const {
    Node* root = d.Find("Canvas");
    if (root == nullptr) return nullptr;
    // The part before the slash is searched for at any depth, the rest is a path below what was
    // found. Without a slash, substr takes the whole name.
    const size_t slash = name.find('/');
    Node* first = root->FindDescendant(name.substr(0, slash));
    return first == nullptr || slash == std::string::npos ? first : first->Find(name.substr(slash + 1));
  }
  // Several dialogs have a btn_save or btn_close, so the search is kept within one of them.
  Node* In(const std::string& dialog, const std::string& name) const {
    Node* n = N(dialog);
    return n != nullptr ? n->FindDescendant(name) : nullptr;
  }
  engine::InputField* Field(const std::string& name) const {
    Node* n = N(name);
    return n != nullptr ? n->GetComponent<engine::InputField>() : nullptr;
  }
  // A missing node or button also gives false, so a false answer alone does not show that the
  // button is there.
  bool Interactable(const std::string& name) const {
    Node* n = N(name);
    auto* b = n != nullptr ? n->GetComponent<engine::Button>() : nullptr;
    return b != nullptr && b->interactable;
  }
  std::string TextOf(const std::string& name) const { return engine::TestDriver::TextOf(N(name)); }
  // Taps and waits for the dialog's opening spring to settle.
  void Open(const std::string& button) {
    ASSERT_TRUE(d.Tap(N(button))) << button << ": " << d.lastError();
    d.Advance(1.1);
  }
  // A failed tap marks the test as failed but returns only from this helper, and the test's next
  // line still runs.
  void Tap(Node* n, const std::string& what) { ASSERT_TRUE(d.Tap(n)) << what << ": " << d.lastError(); }
  // Empties the field and types into it, as a player would.
  void Retype(const std::string& name, const std::string& text) {
    ASSERT_NE(Field(name), nullptr) << name;
    // SetText puts text in whole, while typing goes through the character filter; emptying first
    // keeps old text from mixing with the new.
    Field(name)->SetText("");
    ASSERT_TRUE(d.Type(N(name), text)) << name << ": " << d.lastError();
  }

  bool Settled() { return PlayFixture::Settled(0.4); }

  std::vector<Node*> Alerts() {
    std::vector<Node*> found;
    Collect(&d.world().screen(), "simple_dialog", found);
    return found;
  }
  // A dialog without a title text adds nothing, so this list can be shorter than the one from
  // Alerts.
  std::vector<std::string> AlertTitles() {
    std::vector<std::string> titles;
    for (Node* n : Alerts())
      if (auto* t = n->Find("panel/title"))
        if (auto* text = t->GetComponent<engine::Text>()) titles.push_back(text->text());
    return titles;
  }
  void CloseAlert() {
    auto alerts = Alerts();
    ASSERT_FALSE(alerts.empty());
    Tap(alerts.front()->FindDescendant("btn_ok"), "alert button");
    // Gives the dialog time to go, so that a later AlertTitles sees new alerts only.
    d.Advance(0.6);
  }
  // With NORVANE_PROFILE_SHOTS=<folder>, the screen as it is now goes to <folder>/<name>.png.
  void Shot(const std::string& name) { ScreenshotInto("NORVANE_PROFILE_SHOTS", name); }
  // What the client sent in this test (the relay serves the whole suite).
  std::vector<SentForm> Sent(const std::string& path) { return server->Sent(path, sentBefore_); }
  size_t SentTo(const std::string& path) { return Sent(path).size(); }
  // A Persian digit takes more than one byte in UTF-8, so the table holds strings and not
  // characters. "09a" becomes "۰۹a".
  static std::string Persian(const std::string& digits) {
    static const char* kDigits[] = {"۰", "۱", "۲", "۳", "۴", "۵", "۶", "۷", "۸", "۹"};
    std::string out;
    for (char c : digits) out += c >= '0' && c <= '9' ? kDigits[c - '0'] : std::string(1, c);
    return out;
  }

  static inline ProfileServer* server = nullptr;
  shell_test::RecordingAnalytics analytics;
  std::vector<std::string> scenes;

 private:
  size_t sentBefore_ = 0;
};

// Name and password changes share this path, so a count of its forms includes both kinds.
constexpr const char* kChange = "/user_management/change_username_pass/";

TEST_F(ProfileFlow, NewUserNameIsCheckedAndOnlyAGoodOneIsSent) {
  struct Case {
    const char* what;
    std::string name;
    bool pasted;  // put in whole, past the per-character filter
    std::string error;
  };
  const Case cases[] = {
      {"empty", "", false, ""},
      {"two characters", "ab", false, "نام کاربری باید حداقل 3 کاراکتر داشته باشد."},
      {"21 characters", "abcdefghij0123456789x", false, "نام کاربری  حداکثر 20 کاراکتر میتواند باشد."},
      {"one Persian letter", "player_name_ب", true, "نام کاربری نمیتواند شامل حروف فارسی باشد."},
      {"3 characters", "abc", false, ""},
      {"20 characters", "abcdefghij0123456789", false, ""},
  };
  // One player goes through all the cases, and an accepted name stays for the next one.
  const Player p = NewGuest();
  ASSERT_FALSE(p.token.empty());
  SignIn(p, true);
  OpenProfile();
  EXPECT_EQ(TextOf("UsernameText"), p.username);
  Shot("guest_profile");
  std::string current = p.username;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open("btnEditUsername");
    if (c.pasted) {
      // Typing would lose the Persian letter to the filter, so the text is set whole to reach the
      // check on the complete name.
      Field("InpUserName")->SetText(c.name);
    } else if (!c.name.empty()) {
      ASSERT_TRUE(d.Type(N("InpUserName"), c.name)) << d.lastError();
    }
    EXPECT_EQ(TextOf("ErrUserNameTxt"), c.error);
    if (std::string(c.what) == "21 characters") Shot("username_too_long");
    // Earlier cases may have sent forms already, so this case is measured from here.
    const size_t before = SentTo(kChange);
    Tap(In("dialogUsername", "btn_save"), "save");
    ASSERT_TRUE(Settled());
    // An empty name shows no error yet must not be sent, so a missing error is not enough to call
    // a name good.
    const bool good = !c.name.empty() && c.error.empty();
    if (good) {
      ASSERT_EQ(SentTo(kChange), before + 1);
      // A guest has no password yet, so the form carries the name alone.
      EXPECT_EQ(Sent(kChange).back().body, "new_username=" + c.name);
      current = c.name;
    } else {
      EXPECT_EQ(SentTo(kChange), before);
      // A refused name leaves the dialog open; it is closed by hand so the next case can open it
      // again.
      Tap(In("dialogUsername", "btn_close"), "close");
      d.Advance(0.5);
    }
    EXPECT_EQ(DataManager::gameData->user.username, current);
    EXPECT_EQ(TextOf("UsernameText"), current);
    // Checked for good names alone: the dialog must have closed by itself after the save.
    EXPECT_FALSE(N("dialogUsername")->activeSelf() && good);
    d.Advance(0.5);
  }
  // The server took the last one.
  EXPECT_EQ(Get("/api/initial/", p.token)["user_profile"].value("username", ""), current);
}

TEST_F(ProfileFlow, GuestPasswordNeedsEightCharactersAndTheSameRepeat) {
  const Player p = NewGuest();
  SignIn(p, true);
  OpenProfile();
  // A guest is first asked for a password. Once that is saved the hint about the e-mail takes its
  // place, which the end of the test checks.
  EXPECT_TRUE(N("passAlert")->activeInHierarchy());
  EXPECT_FALSE(N("EmailAlert")->activeInHierarchy());
  Open("btnEditPassword");
  ASSERT_TRUE(N("DialogPasswordGuest")->activeSelf());

  struct Case {
    const char* what;
    std::string password, repeat, error;
  };
  // Each case breaks one rule: "secret1" is repeated correctly but has 7 characters, and
  // "secret12" is long enough but its repeat ends in 3.
  const Case refused[] = {
      {"seven characters", "secret1", "secret1", "رمز عبور حداقل 8 کاراکتر باید باشد."},
      {"eight characters, repeat differs by one", "secret12", "secret13", "رمزعبور با تکرارش یکی نیست."},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    Retype("InpPassword", c.password);
    Retype("InpPasswordRep", c.repeat);
    Tap(In("DialogPasswordGuest", "btn_save"), "save");
    ASSERT_TRUE(Settled());
    EXPECT_EQ(TextOf("ErrPasswordTxt"), c.error);
    EXPECT_EQ(SentTo(kChange), 0u);
  }

  // Exactly eight characters, the shortest password that is accepted.
  Retype("InpPassword", "secret12");
  Retype("InpPasswordRep", "secret12");
  Tap(In("DialogPasswordGuest", "btn_save"), "save");
  ASSERT_TRUE(Settled());
  ASSERT_EQ(SentTo(kChange), 1u);
  EXPECT_EQ(Sent(kChange).back().body, "new_password=secret12");
  // Saving a first password turns the guest into a registered player, here in memory and further
  // down in the saved file.
  EXPECT_FALSE(DataManager::gameData->user.isguest);
  EXPECT_FALSE(N("passAlert")->activeInHierarchy());
  EXPECT_TRUE(N("EmailAlert")->activeInHierarchy());
  EXPECT_EQ(TextOf("PasswordText"), ProfileController::kHiddenPassword);
  EXPECT_EQ(AlertTitles(), std::vector<std::string>{"اخطار"});
  Shot("guest_password_saved");
  EXPECT_TRUE(CanLogIn(p.username, "secret12"));
  Zekora::Models::GameData saved;
  std::string error;
  ASSERT_TRUE(Zekora::Models::GameData::Load(saved, error)) << error;
  EXPECT_FALSE(saved.user.isguest);
}

TEST_F(ProfileFlow, RegisteredChangeProvesThePasswordAndLaterChangesCarryTheNewOne) {
  const Player p = NewGuest();
  // The password is set at the server before the client opens, so that a player signed in as
  // registered really has one.
  auto set = Post(kChange, p.token, "new_password=first111");
  ASSERT_TRUE(set && set->status == 200);
  SignIn(p, false);
  OpenProfile();
  EXPECT_EQ(TextOf("PasswordText"), ProfileController::kHiddenPassword);
  EXPECT_EQ(TextOf("EmailAlert"), "ﻪﮑﺳ " + std::to_string(kPrizeEmail));
  EXPECT_EQ(TextOf("PhoneAlert"), "ﻪﮑﺳ " + std::to_string(kPrizeMobile));
  Shot("registered_profile");

  // The refusal is looked for in the log, so the capture has to start before the tap that causes
  // it.
  engine::LogCapture log;
  Open("btnEditPassword");
  ASSERT_TRUE(N("DialogPassword")->activeSelf());
  // The new password and its repeat are in order, so the wrong current password is the one reason
  // left for a refusal.
  Retype("InpCurrentPassword", "wrongpass");
  Retype("NewInpCurrentPassword", "second22");
  Retype("InpNewPasswordRep", "second22");
  Tap(In("DialogPassword", "btn_save"), "save");
  ASSERT_TRUE(Settled());
  EXPECT_TRUE(log.Contains("رمز عبور فعلی اشتباه است."));
  Shot("password_change");
  EXPECT_TRUE(N("DialogPassword")->activeSelf());
  EXPECT_TRUE(CanLogIn(p.username, "first111"));

  // The dialog stayed open with the new password and its repeat still filled in, so just the
  // current one is typed again.
  Retype("InpCurrentPassword", "first111");
  Tap(In("DialogPassword", "btn_save"), "save");
  ASSERT_TRUE(Settled());
  // Compared as a whole string, so the order of the two fields counts as well.
  EXPECT_EQ(Sent(kChange).back().body, "new_password=second22&current_password=first111");
  EXPECT_TRUE(CanLogIn(p.username, "second22"));
  d.Advance(0.5);
  EXPECT_FALSE(N("DialogPassword")->activeSelf());

  Open("btnEditUsername");
  // The remainder keeps the number to five digits at most, so the name has at most 13 characters
  // and stays under the limit of 20.
  ASSERT_TRUE(d.Type(N("InpUserName"), "renamed_" + std::to_string(::getpid() % 100000)));
  Tap(In("dialogUsername", "btn_save"), "save");
  ASSERT_TRUE(Settled());
  // The password the player has now, not the one typed before the change.
  EXPECT_EQ(Sent(kChange).back().body,
            "new_username=renamed_" + std::to_string(::getpid() % 100000) + "&current_password=second22");
  EXPECT_EQ(DataManager::gameData->user.username, "renamed_" + std::to_string(::getpid() % 100000));
}

constexpr const char* kEmailSend = "/user_management/email/send/";
constexpr const char* kEmailVerify = "/user_management/email/verify/";

TEST_F(ProfileFlow, EmailCodeWaitsTwoMinutesAndThePrizeIsPaidOnce) {
  const Player p = NewGuest();
  SignIn(p, false);
  OpenProfile();
  // CodesTo looks codes up by address, so one used in this test alone keeps other tests' codes out
  // of the counts.
  const std::string address = "player" + std::to_string(::getpid()) + "@example.com";
  Open("btnEditEmail");
  // There is no dot after the at sign's part, so the address is refused at once and the send
  // button sends nothing.
  Retype("InpEmail", "player@example");
  EXPECT_EQ(TextOf("ErrEmailTxt"), "ایمیل اشتباه است .");
  Tap(N("SendEmailrBtn"), "send");
  ASSERT_TRUE(Settled());
  EXPECT_EQ(SentTo(kEmailSend), 0u);

  Retype("InpEmail", address);
  EXPECT_EQ(TextOf("ErrEmailTxt"), "");
  // The code button stays off until a code has been sent, even though the address is now good.
  EXPECT_FALSE(Interactable("EmailCodeBtn"));
  Tap(N("SendEmailrBtn"), "send");
  ASSERT_TRUE(Settled());
  ASSERT_EQ(SentTo(kEmailSend), 1u);
  ASSERT_EQ(server->CodesTo(address).size(), 1u);
  EXPECT_TRUE(Interactable("EmailCodeBtn"));

  // The game clock is the test's: 119 seconds on, the wait still runs.
  d.Advance(119);
  EXPECT_FALSE(Interactable("SendEmailrBtn"));
  // At least 119 of the 120 seconds have passed, and what is left is shown as 1.
  EXPECT_NE(TextOf("EmailSended").find("برای ارسال مجدد کد 1 ثانیه صبر کنید."), std::string::npos)
      << TextOf("EmailSended");
  // The tap lands on a button that is switched off, so the number of forms must stay at 1.
  Tap(N("SendEmailrBtn"), "send while waiting");
  Shot("email_wait");
  ASSERT_TRUE(Settled());
  EXPECT_EQ(SentTo(kEmailSend), 1u);
  // 119 and 1.5 make 120.5 seconds, just beyond the wait.
  d.Advance(1.5);
  EXPECT_TRUE(Interactable("SendEmailrBtn"));
  EXPECT_EQ(TextOf("EmailSended"), "");
  Tap(N("SendEmailrBtn"), "second send");
  ASSERT_TRUE(Settled());
  ASSERT_EQ(SentTo(kEmailSend), 2u);
  const auto codes = server->CodesTo(address);
  ASSERT_EQ(codes.size(), 2u);
  // The outbox lists codes in the order they were sent, so the last is the newest.
  const std::string code = codes.back();
  ASSERT_EQ(code.size(), 6u);

  // Five and seven digits: one too few and one too many. Both are stopped in the client, so no
  // verify form goes out.
  for (const std::string& wrongLength : {code.substr(0, 5), code + "1"}) {
    SCOPED_TRACE(wrongLength);
    Retype("EmailCodeInp", wrongLength);
    Tap(N("EmailCodeBtn"), "verify");
    ASSERT_TRUE(Settled());
    EXPECT_EQ(SentTo(kEmailVerify), 0u);
  }
  // Typed in Persian digits, as a Persian keyboard gives them.
  Retype("EmailCodeInp", Persian(code));
  // The filter has changed the Persian digits while they were typed, so the field already holds
  // the code in the form the server sent it.
  EXPECT_EQ(Field("EmailCodeInp")->text(), code);
  Tap(N("EmailCodeBtn"), "verify");
  ASSERT_TRUE(Settled());
  ASSERT_EQ(SentTo(kEmailVerify), 1u);
  EXPECT_EQ(DataManager::gameData->user.email, address);
  EXPECT_EQ(TextOf("EmailText"), address);
  EXPECT_FALSE(N("EmailAlert")->activeInHierarchy());
  EXPECT_TRUE(DataManager::gameData->information.earnedEmailPrize);
  EXPECT_EQ(AlertTitles(), std::vector<std::string>{"تبریک"});
  EXPECT_EQ(DataManager::gameData->user.coin, kStartCoin + kPrizeEmail);
  Shot("email_prize");
  // Closed so that the later check for no alert is not met by this one.
  CloseAlert();

  // Confirming an address again pays nothing more.
  Open("btnEditEmail");
  Retype("InpEmail", address);
  Tap(N("SendEmailrBtn"), "third send");
  ASSERT_TRUE(Settled());
  // This code arrives although two minutes have not passed since the second, so the wait does not
  // outlast a confirmed address.
  ASSERT_EQ(server->CodesTo(address).size(), 3u);
  Retype("EmailCodeInp", server->CodesTo(address).back());
  Tap(N("EmailCodeBtn"), "verify again");
  ASSERT_TRUE(Settled());
  ASSERT_EQ(SentTo(kEmailVerify), 2u);
  EXPECT_TRUE(AlertTitles().empty());
  EXPECT_EQ(DataManager::gameData->user.coin, kStartCoin + kPrizeEmail);
  // Three codes asked for and two confirmed. The bad address, the tap during the wait and the
  // codes of wrong length add no event.
  EXPECT_EQ(analytics.CountDesign("ProfileSettings:SetEmail"), 3u);
  EXPECT_EQ(analytics.CountDesign("ProfileSettings:SubmitEmail"), 2u);
}

TEST_F(ProfileFlow, WrongEmailCodeIsRefusedWithAToast) {
  const Player p = NewGuest();
  SignIn(p, false);
  OpenProfile();
  const std::string address = "wrongcode" + std::to_string(::getpid()) + "@example.com";
  Open("btnEditEmail");
  Retype("InpEmail", address);
  Tap(N("SendEmailrBtn"), "send");
  ASSERT_TRUE(Settled());
  ASSERT_EQ(server->CodesTo(address).size(), 1u);
  const std::string code = server->CodesTo(address).back();
  // A wrong code that still has six digits, so it passes the length check. Should the real code be
  // all zeros, ones are used instead.
  const std::string wrong = code == "000000" ? "111111" : "000000";
  engine::LogCapture log;
  Retype("EmailCodeInp", wrong);
  Tap(N("EmailCodeBtn"), "verify");
  ASSERT_TRUE(Settled());
  EXPECT_TRUE(log.Contains("کد اشتباه است"));
  EXPECT_EQ(DataManager::gameData->user.email, "");
  // The dialog stays open for another try, and the address is not stored.
  EXPECT_TRUE(N("dialogemail")->activeSelf());
}

constexpr const char* kSmsSend = "/user_management/sms/send/";
constexpr const char* kSmsVerify = "/user_management/sms/verify/";

TEST_F(ProfileFlow, MobileNumberPatternCodeAndOnePrize) {
  const Player p = NewGuest();
  SignIn(p, false);
  OpenProfile();
  Open("btnEditPhone");
  ASSERT_TRUE(N("dialogphone")->activeSelf());
  struct Case {
    const char* what;
    std::string number;
    bool accepted;
  };
  // The three accepted forms differ in how they start: 0, +98, or straight from the 9. A refused
  // one fails either by its second digit or by being one digit short.
  const Case cases[] = {
      {"0 and 9 and nine digits", "09121234567", true},
      {"+98 instead of 0", "+989121234567", true},
      {"ten digits from the 9", "9121234567", true},
      {"second digit not 9", "08121234567", false},
      {"too short", "0912123456", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Retype("InpPhone", c.number);
    EXPECT_EQ(TextOf("ErrPhoneTxt"), c.accepted ? "" : "شماره اشتباه است .");
  }
  // The loop ends on the number that is too short, so that is what the field holds for this tap.
  Tap(N("SendNumberBtn"), "send a refused number");
  Shot("phone_wrong_number");
  ASSERT_TRUE(Settled());
  EXPECT_EQ(SentTo(kSmsSend), 0u);

  // The sum lies between 1000000 and 8999999 and so has seven digits, which makes 11 with the
  // prefix. Process 4242 gives 1004242.
  const std::string number = "0912" + std::to_string(1000000 + ::getpid() % 8000000);
  Retype("InpPhone", Persian(number));
  EXPECT_EQ(Field("InpPhone")->text(), number);
  Tap(N("SendNumberBtn"), "send");
  ASSERT_TRUE(Settled());
  ASSERT_EQ(SentTo(kSmsSend), 1u);
  ASSERT_EQ(server->CodesTo(number).size(), 1u);
  EXPECT_FALSE(Interactable("SendNumberBtn"));
  d.Advance(60);
  // A little over half of the 120 seconds is gone and the rest is rounded up, so the text says 60.
  EXPECT_EQ(TextOf("NumberSended"), PhoneSubmitController::WaitText(60));
  Shot("phone_wait");
  EXPECT_FALSE(Interactable("SendNumberBtn"));
  // 60 and 61 make 121 seconds, past the end of the wait.
  d.Advance(61);
  EXPECT_TRUE(Interactable("SendNumberBtn"));
  // A code typed and wiped again does not stop a second code to a good number.
  Retype("InpPhoneCode", "12");
  Field("InpPhoneCode")->SetText("");
  Tap(N("SendNumberBtn"), "second send");
  ASSERT_TRUE(Settled());
  ASSERT_EQ(SentTo(kSmsSend), 2u);
  ASSERT_EQ(server->CodesTo(number).size(), 2u);

  const std::string code = server->CodesTo(number).back();
  // One digit short, so the client holds it back and the verify count stays at 0.
  Retype("InpPhoneCode", code.substr(0, 5));
  Tap(N("CodeBtn"), "verify five");
  ASSERT_TRUE(Settled());
  EXPECT_EQ(SentTo(kSmsVerify), 0u);
  Retype("InpPhoneCode", code);
  Tap(N("CodeBtn"), "verify");
  ASSERT_TRUE(Settled());
  ASSERT_EQ(SentTo(kSmsVerify), 1u);
  EXPECT_EQ(DataManager::gameData->user.phone, number);
  EXPECT_EQ(TextOf("PhoneText"), number);
  EXPECT_FALSE(N("PhoneAlert")->activeInHierarchy());
  EXPECT_EQ(AlertTitles(), std::vector<std::string>{"تبریک"});
  EXPECT_EQ(DataManager::gameData->user.coin, kStartCoin + kPrizeMobile);
  CloseAlert();

  Open("btnEditPhone");
  Retype("InpPhone", number);
  Tap(N("SendNumberBtn"), "send again");
  ASSERT_TRUE(Settled());
  Retype("InpPhoneCode", server->CodesTo(number).back());
  Tap(N("CodeBtn"), "verify again");
  ASSERT_TRUE(Settled());
  // The second confirmation does reach the server; it brings neither an alert nor coins.
  ASSERT_EQ(SentTo(kSmsVerify), 2u);
  EXPECT_TRUE(AlertTitles().empty());
  EXPECT_EQ(DataManager::gameData->user.coin, kStartCoin + kPrizeMobile);
}

TEST_F(ProfileFlow, InviterCodeIsSetOnce) {
  // Two guests are needed: one lends the invitation code, the other enters it.
  const Player inviter = NewGuest();
  const Player p = NewGuest();
  ASSERT_FALSE(inviter.invitationCode.empty());
  SignIn(p, true);
  OpenProfile();
  EXPECT_EQ(TextOf("inviterGiftText"), "ﻪﮑﺳ " + std::to_string(kPrizeInviter));
  Open("btnSetInviter");
  Retype("InpInviterCode", "nosuchcode");
  Tap(In("dialogSetInviter", "btn_save"), "save");
  ASSERT_TRUE(Settled());
  EXPECT_EQ(TextOf("ErrInviterCodeTxt"), "کد معرف اشتباه است.");
  Shot("inviter_wrong");
  EXPECT_EQ(DataManager::gameData->user.inviter, "");

  Retype("InpInviterCode", inviter.invitationCode);
  Tap(In("dialogSetInviter", "btn_save"), "save");
  ASSERT_TRUE(Settled());
  // The store keeps the inviter's user name, not the code that was typed.
  EXPECT_EQ(DataManager::gameData->user.inviter, inviter.username);
  EXPECT_EQ(TextOf("inviterText"), inviter.username);
  EXPECT_FALSE(N("btnSetInviter")->activeInHierarchy());
  EXPECT_EQ(AlertTitles(), std::vector<std::string>{"تبریک"});
  // 100 coins and the inviter prize of 70 make 170.
  EXPECT_EQ(DataManager::gameData->user.coin, kStartCoin + kPrizeInviter);
  Shot("inviter_prize");

  // Opened again, the screen offers no second inviter.
  OpenProfile();
  EXPECT_FALSE(N("btnSetInviter")->activeInHierarchy());
  EXPECT_EQ(TextOf("inviterText"), inviter.username);
}

TEST_F(ProfileFlow, ForcedNewPasswordLocksTheScreenUntilSaved) {
  // A registered player with a confirmed e-mail asks for a temporary password and signs in with it.
  Player p = NewGuest();
  // The order matters: the account gets a password, then a confirmed address, because the
  // temporary password is read from the mail sent to that address.
  ASSERT_TRUE(Post(kChange, p.token, "new_password=original1"));
  const std::string address = "forced" + std::to_string(::getpid()) + "@example.com";
  auto sent =
      Post(kEmailSend, p.token, "email=" + address + "&username=" + p.username + "&validation_type=0");
  ASSERT_TRUE(sent && sent->status == 200) << (sent ? sent->body : "");
  auto verified =
      Post(kEmailVerify, p.token,
           "code=" + server->CodesTo(address).back() + "&email=" + address + "&validation_type=0");
  ASSERT_TRUE(verified && verified->status == 200) << (verified ? verified->body : "");
  auto forgot = Post("/user_management/forget_password/", "", "identifier=" + p.username);
  ASSERT_TRUE(forgot && forgot->status == 200) << (forgot ? forgot->body : "");
  // The newest entry for this address is now the temporary password; the verify code is the one
  // before it.
  const std::string temporary = server->CodesTo(address).back();
  auto login = Post("/user_management/login/", "", "identifier=" + p.username + "&password=" + temporary);
  ASSERT_TRUE(login && login->status == 200) << (login ? login->body : "");
  // The login gives a token of its own, which replaces the guest's from here on.
  p.token = nlohmann::json::parse(login->body).value("auth_token", "");
  ASSERT_TRUE(Get("/api/initial/", p.token)["extra_data"].value("must_change_password", false));

  SignIn(p, false);
  // SignIn does not carry this flag over, so it is set by hand, and before the screen opens and
  // reads it.
  DataManager::gameData->information.must_change_password = true;
  ASSERT_TRUE(DataManager::gameData->Save());
  OpenProfile();
  // No button is tapped: the dialog comes up by itself, and this is the time its opening spring
  // takes.
  d.Advance(1.1);
  EXPECT_FALSE(N("CloseBtn")->activeInHierarchy());
  ASSERT_TRUE(N("DialogPasswordGuest")->activeSelf());
  EXPECT_TRUE(In("DialogPasswordGuest", "forcedNote")->activeInHierarchy());
  // Both visible ways out are hidden, on the screen and in the dialog. The back button is tried
  // next and must not load a scene.
  EXPECT_FALSE(In("DialogPasswordGuest", "btn_close")->activeInHierarchy());
  Shot("forced_password");
  d.PressBack();
  d.Advance(0.5);
  EXPECT_TRUE(scenes.empty());

  Retype("InpPassword", "brandnew1");
  Retype("InpPasswordRep", "brandnew1");
  Tap(In("DialogPasswordGuest", "btn_save"), "save");
  ASSERT_TRUE(Settled());
  // The player is registered, yet no current password is sent, because this dialog asks for the
  // new one and its repeat alone.
  ASSERT_EQ(Sent(kChange).back().body, "new_password=brandnew1");
  EXPECT_FALSE(DataManager::gameData->information.must_change_password);
  EXPECT_TRUE(N("CloseBtn")->activeInHierarchy());
  EXPECT_FALSE(N("DialogPasswordGuest")->activeSelf());
  EXPECT_TRUE(CanLogIn(p.username, "brandnew1"));
  // With the password saved the close button works again and leads to the menu.
  Tap(N("CloseBtn"), "close");
  EXPECT_EQ(scenes, std::vector<std::string>{"menu"});
}

TEST_F(ProfileFlow, ProfileFieldsShowTheStoredChoicesAndSendTheNewOnes) {
  const Player p = NewGuest();
  SignIn(p, false);
  // Stored before the screen opens, so that its labels have to come from these numbers. The
  // province is left unset and shows the text for no choice.
  DataManager::gameData->user.gender = 2;
  DataManager::gameData->user.ageRange = 3;
  ASSERT_TRUE(DataManager::gameData->Save());
  OpenProfile();
  EXPECT_EQ(TextOf("drpGender/Label"), "دختر");
  EXPECT_EQ(TextOf("drpAge/Label"), "۱۸ تا ۲۵ سال");
  EXPECT_EQ(TextOf("drpProvince/Label"), "انتخاب نشده");

  Open("drpProvince/btn_pick");
  ASSERT_TRUE(N("pickerDialog")->activeSelf());
  EXPECT_EQ(TextOf("pickerDialog/panel/body/title"), "استان");
  // Finding the entry numbered 31 shows that the list was built that far.
  ASSERT_NE(In("pickerDialog", "option_31"), nullptr);
  Shot("province_list");
  // The number in the entry's name is the value stored and sent: option_8 ends up as province=8.
  Tap(In("pickerDialog", "option_8"), "Tehran");
  d.Advance(0.5);
  EXPECT_EQ(TextOf("drpProvince/Label"), "تهران");

  Tap(N("btnSaveFields"), "save");
  ASSERT_TRUE(Settled());
  const auto sent = Sent("/user_management/change_user_info_old/");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent.back().method, "PUT");
  // All four fields go out together, the untouched ones with their stored values and the education
  // never chosen as 0.
  EXPECT_EQ(sent.back().body, "gender=2&education=0&province=8&age_range=3");
  EXPECT_EQ(DataManager::gameData->user.province, 8);
  Zekora::Models::GameData saved;
  std::string error;
  ASSERT_TRUE(Zekora::Models::GameData::Load(saved, error)) << error;
  EXPECT_EQ(saved.user.province, 8);
}

TEST_F(ProfileFlow, WelcomeFormsFilterEveryCredentialField) {
  RegisterWelcomeComponents();
  ASSERT_TRUE(d.StartScene("welcome"));
  std::vector<std::string> toasts;
  // Replaces the shared toast hook with one that writes to a local list, so it must be replaced
  // again before the test ends.
  Zekora::Helpers::AlphaNumericInputValidator::showToast = [&toasts](const std::string& m, float) {
    toasts.push_back(m);
  };
  for (const char* path : {"Canvas/cnvLogin/inp_username", "Canvas/cnvLogin/inp_password",
                           "Canvas/cnvSignup/inp_username", "Canvas/cnvSignup/inp_password",
                           "Canvas/cnvSignup/inp_password_repeat", "Canvas/cnvForget/forgetPassInp"}) {
    SCOPED_TRACE(path);
    Node* n = d.Find(path);
    ASSERT_NE(n, nullptr);
    auto* field = n->GetComponent<engine::InputField>();
    field->SetText("");
    field->Focus();
    // Three characters are typed into each field: the letter stays, the Persian digit becomes 5
    // and the Persian letter is refused.
    field->Type("a۵ب");
    EXPECT_EQ(field->text(), "a5");
  }
  RegisterProfileComponents();  // puts the shell's toast back
  // One refused letter in each of the six fields.
  EXPECT_EQ(toasts.size(), 6u);
}

TEST_F(ProfileFlow, HomeScreenPageShowsThePlayerAndSlidesAwayOnClose) {
  const Player p = NewGuest();
  SignIn(p, false);
  RegisterHomeComponents();
  // The status is static, so it is reset before the scene starts; an old "initialized" would end
  // the wait below too soon.
  HomeController::initializingStatus.value = "notStarted";
  HomeController::appVersion = engine::GetPlatform().AppVersion();
  // The home screen has a scene hook of its own. It writes to the same list as the profile's, so
  // the empty list at the end speaks for both.
  HomeController::loadScene = [this](engine::World&, const std::string& s) { scenes.push_back(s); };
  ASSERT_TRUE(d.StartScene("menu"));
  ASSERT_TRUE(RunUntil([] { return HomeController::initializingStatus.Value() == "initialized"; }));
  ASSERT_TRUE(Settled());
  Node* page = N("editProfilePage");
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->activeSelf());
  // Opened through its controller, without tapping a button on the home screen.
  page->GetComponent<FragmentController>()->Load();
  d.Advance(0.6);
  EXPECT_TRUE(d.IsVisible(page->Path()));
  // Searched for below the page, so that a node of the same name elsewhere on the home screen is
  // not taken instead.
  EXPECT_EQ(engine::TestDriver::TextOf(page->FindDescendant("UsernameText")), p.username);
  EXPECT_EQ(engine::TestDriver::TextOf(page->FindDescendant("PasswordText")),
            ProfileController::kHiddenPassword);
  Shot("home_profile_page");
  Tap(page->FindDescendant("CloseBtn"), "close");
  d.Advance(0.7);
  EXPECT_FALSE(page->activeSelf());
  // The page goes back to the home screen in place; no scene is loaded.
  EXPECT_TRUE(scenes.empty());
  // TearDown clears the profile's hook but not this one, which also refers to the fixture.
  HomeController::loadScene = nullptr;
  HomeController::initializingStatus.value = "notStarted";
}

}  // namespace
}  // namespace profile_test
