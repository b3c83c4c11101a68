/*
 * Fills the profile editor from the stored user, checks edits as they are typed, sends them to the
 * server and, on success, writes them to the store and the visible rows. Load does the filling,
 * again on each enable after Awake. The username and password forms hand their value to
 * SaveUserInformations through the shared cansend and infoForSend, which OnCloseDialog resets
 * between forms. E-mail is confirmed by a code, with Update timing the wait between sends. While
 * MustChangePass is set, the ways out stay blocked until a new password is saved.
 */
#include "client/social/profile/ProfileController.h"

#include <cmath>
#include <regex>

#include "client/core/WebServiceController.h"
#include "client/core/helpers/AlphaNumericInputValidator.h"
#include "client/core/helpers/AnalyticsHelper.h"
#include "client/core/helpers/Helper.h"
#include "client/core/store/DataManager.h"
#include "client/shell/GameAnalytics.h"
#include "client/shell/HomeController.h"
#include "client/shell/MessageController.h"
#include "client/shell/ShellUi.h"
#include "client/shell/home/Pages.h"
#include "client/social/profile/PhoneSubmitController.h"
#include "client/social/profile/ProfileUi.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"

namespace Zekora::Controllers {

using Project::Common::Controllers::DataManager;
namespace Events = Helpers::AnalyticsEvents;
using namespace Profile;

namespace {
constexpr const char* kSaved = "ذخیره شد";
constexpr const char* kPasswordMin = "رمز عبور حداقل 8 کاراکتر باید باشد.";
constexpr const char* kPasswordMax = "رمزعبور حداکثر 50 کاراکتر میتواند باشد.";
constexpr const char* kPasswordRepeat = "رمزعبور با تکرارش یکی نیست.";
constexpr const char* kServerProblem = "مشکلی در برقراری ارتباط با سرور به وجود آمده است .";
constexpr const char* kNoInternet = "فکر کنم به اینترنت متصل نیستی.";
constexpr const char* kCoins = "ﻪﮑﺳ ";  // "coins", stored shaped for the plain text component

// The error line of a failed e-mail or inviter request.
std::string RequestProblem(long long code, const std::optional<Models::IQModel>& data) {
  // A 400 whose body could not be read drops through to the no-internet line, as do the codes
  // other than these two.
  if (code == 500) return kServerProblem;
  if (code == 400 && data) return data->description;
  return kNoInternet;
}

// Long names and addresses are cut to what their row holds.
std::string Shown(const std::string& text) {
  // A text of 26 characters is shown whole; one of 27 or more becomes its first 25 plus the
  // ellipsis, so the result again has 26.
  constexpr size_t kMax = 26;
  if (Length(text) <= kMax) return text;
  size_t bytes = 0, chars = 0;
  while (bytes < text.size() && chars < kMax - 1) {
    // Steps over one whole UTF-8 character: its first byte, then the continuation bytes, whose top
    // two bits are 10. Cutting at a plain byte count could split a Persian letter, which takes two
    // bytes.
    ++bytes;
    while (bytes < text.size() && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) ++bytes;
    ++chars;
  }
  return text.substr(0, bytes) + "…";
}

int PrizeOfSetInviterCoin() {
  // A configuration without this prize counts as zero coins.
  const auto& prize = DataManager::Current().config.prizeOfSetInviter;
  return prize ? prize->coin : 0;
}
}  // namespace

// The position in the list is the value that is stored and sent: Load selects user.gender by index
// and SaveAvatarChanges sends the chosen index. Reordering entries would change the meaning of
// profiles already saved. Entry 0 stands for no choice, here and in the three lists below.
const std::vector<std::string>& ProfileController::GenderOptions() {
  static const std::vector<std::string> v{"انتخاب نشده", "پسر", "دختر"};
  return v;
}

const std::vector<std::string>& ProfileController::EducationOptions() {
  static const std::vector<std::string> v{"انتخاب نشده", "دبستان",   "دبیرستان",      "دیپلم",
                                          "کاردانی",     "کارشناسی", "کارشناسی ارشد", "دکترا"};
  return v;
}

const std::vector<std::string>& ProfileController::ProvinceOptions() {
  // Entry 0 is followed by the 31 provinces, so Tehran, at index 8, is sent as province=8. A new
  // entry can go only at the end without shifting the saved values.
  static const std::vector<std::string> v{"انتخاب نشده",
                                          "آذربایجان شرقی",
                                          "آذربایجان غربی",
                                          "اردبیل",
                                          "اصفهان",
                                          "البرز",
                                          "ایلام",
                                          "بوشهر",
                                          "تهران",
                                          "چهارمحال و بختیاری",
                                          "خراسان جنوبی",
                                          "خراسان رضوی",
                                          "خراسان شمالی",
                                          "خوزستان",
                                          "زنجان",
                                          "سمنان",
                                          "سیستان و بلوچستان",
                                          "فارس",
                                          "قزوین",
                                          "قم",
                                          "کردستان",
                                          "کرمان",
                                          "کرمانشاه",
                                          "کهگیلویه و بویراحمد",
                                          "گلستان",
                                          "گیلان",
                                          "لرستان",
                                          "مازندران",
                                          "مرکزی",
                                          "هرمزگان",
                                          "همدان",
                                          "یزد"};
  return v;
}

const std::vector<std::string>& ProfileController::AgeOptions() {
  // Indices 1 to 5 are those of the home screen's age question.
  static const std::vector<std::string> v{"انتخاب نشده",  "زیر ۱۲ سال",   "۱۲ تا ۱۸ سال",
                                          "۱۸ تا ۲۵ سال", "۲۵ تا ۳۵ سال", "بالای ۳۵ سال"};
  return v;
}

// An empty result means the name is acceptable. Emptiness is tested before the minimum so that a
// blank field gets its own message instead of the one about three characters. Names of exactly 3
// and exactly 20 characters pass.
std::string ProfileController::UserNameProblem(std::string_view name) {
  const std::string s(name);
  if (Helpers::Helper::isPersianText(s)) return "نام کاربری نمیتواند شامل حروف فارسی باشد.";
  const size_t n = Length(s);
  if (n > 20) return "نام کاربری  حداکثر 20 کاراکتر میتواند باشد.";
  if (n == 0) return "نام کاربری نمیتواند خالی باشد";
  if (n < 3) return "نام کاربری باید حداقل 3 کاراکتر داشته باشد.";
  return {};
}

bool ProfileController::IsEmail(std::string_view text) {
  // The whole text has to match. After the @ comes one name, then one or more dotted parts of two
  // or three characters each, so endings such as .com and .co.uk are accepted.
  static const std::regex pattern(R"(^[\w.\-]+@[\w\-]+(\.\w{2,3})+$)");
  return std::regex_match(text.begin(), text.end(), pattern);
}

std::string ProfileController::EmailWaitText(float secondsLeft) {
  return "کد تایید به ایمیل شما ارسال شد. \n لطفا پوشه اسپم را نیز چک کنید. \nبرای ارسال مجدد کد " +
         std::to_string(static_cast<long long>(std::lround(secondsLeft))) + " ثانیه صبر کنید.";
}

void ProfileController::Bind(engine::Binder& b) {
  // Each pair carries the address of a member, so binding through ref fills the member itself. The
  // members are split over several loops because one braced list can hold only one pair type, and
  // nodes, dropdowns and input fields are different pointer types.
  for (auto [name, ref] : {std::pair{"UsernameText", &UsernameText},
                           {"PasswordText", &PasswordText},
                           {"EmailText", &EmailText},
                           {"PhoneText", &PhoneText},
                           {"inviterText", &inviterText},
                           {"inviterGiftText", &inviterGiftText},
                           {"ErrUserNameTxt", &ErrUserNameTxt},
                           {"ErrPasswordTxt", &ErrPasswordTxt},
                           {"ErrCurrentPasswordTxt", &ErrCurrentPasswordTxt},
                           {"ErrEmailTxt", &ErrEmailTxt},
                           {"ErrInviterCodeTxt", &ErrInviterCodeTxt},
                           {"EmailSended", &EmailSended},
                           {"btnSetInviter", &btnSetInviter},
                           {"CloseBtn", &CloseBtn},
                           {"passAlert", &passAlert},
                           {"EmailAlert", &EmailAlert},
                           {"PhoneAlert", &PhoneAlert},
                           {"dialogUsername", &dialogUsername},
                           {"DialogPasswordGuest", &DialogPasswordGuest},
                           {"DialogPassword", &DialogPassword},
                           {"dialogemail", &dialogemail},
                           {"dialogSetInviter", &dialogSetInviter},
                           {"objLoading", &objLoading},
                           {"pickerDialog", &pickerDialog},
                           {"container", &container}})
    b(name, *ref);
  for (auto [name, ref] : {std::pair{"drpGender", &drpGender},
                           {"drpEducations", &drpEducations},
                           {"drpProvince", &drpProvince},
                           {"drpAge", &drpAge}})
    b(name, *ref);
  for (auto [name, ref] : {std::pair{"InpUserName", &InpUserName},
                           {"InpPassword", &InpPassword},
                           {"InpPasswordRep", &InpPasswordRep},
                           {"InpCurrentPassword", &InpCurrentPassword},
                           {"NewInpCurrentPassword", &NewInpCurrentPassword},
                           {"InpNewPasswordRep", &InpNewPasswordRep},
                           {"InpEmail", &InpEmail},
                           {"EmailCodeInp", &EmailCodeInp},
                           {"InpInviterCode", &InpInviterCode}})
    b(name, *ref);
  b("SendEmailrBtn", SendEmailrBtn);
  b("EmailCodeBtn", EmailCodeBtn);
  // The forced new password is asked for in the guest's password dialog.
  if (Ui::HasPart(node(), "ForgetPassDialog"))
    b("ForgetPassDialog", ForgetPassDialog);
  else
    ForgetPassDialog = DialogPasswordGuest;
}

// Connects a named button below a node to a method of this controller. A null parent, a missing
// name or a node without a Button is skipped silently, so a layout may leave parts out; a misspelt
// name therefore shows up only as a button that does nothing.
void ProfileController::Wire(engine::Node* under, const char* name, void (ProfileController::*fn)()) {
  engine::Node* n = under == nullptr ? nullptr : under->FindDescendant(name);
  if (auto* b = n != nullptr ? n->GetComponent<engine::Button>() : nullptr)
    b->AddListener([this, fn] { (this->*fn)(); });
}

void ProfileController::Awake() {
  // Null when the node carries no PhoneSubmitController, so each use of it below is guarded.
  phone = node()->GetComponent<PhoneSubmitController>();
  for (engine::InputField* f :
       {InpUserName, InpPassword, InpPasswordRep, InpCurrentPassword, NewInpCurrentPassword,
        InpNewPasswordRep, InpEmail, EmailCodeInp, InpInviterCode})
    Helpers::AlphaNumericInputValidator::AttachTo(f);

  if (InpUserName != nullptr)
    InpUserName->onValueChanged.Add([this](const std::string&) { OnChangeUsernameTxt(); });
  // InpCurrentPassword is not in this list: the length and repeat rules concern the new password,
  // and the current one is only read when saving.
  for (engine::InputField* f : {InpPassword, InpPasswordRep, NewInpCurrentPassword, InpNewPasswordRep}) {
    if (f == nullptr) continue;
    f->onValueChanged.Add([this](const std::string&) { OnChangePasswordText(); });
    // The repeat is compared when editing ends, since it necessarily differs from the password
    // while it is still being typed.
    f->onEndEdit.Add([this](const std::string&) { OnEndChangePasswordText(); });
  }
  if (InpEmail != nullptr) InpEmail->onValueChanged.Add([this](const std::string&) { OnChangeEmailText(); });
  if (EmailCodeInp != nullptr)
    EmailCodeInp->onValueChanged.Add([this](const std::string&) { OnChangeEmailCodeText(); });
  if (SendEmailrBtn != nullptr) SendEmailrBtn->AddListener([this] { SendEmail(); });
  if (EmailCodeBtn != nullptr) EmailCodeBtn->AddListener([this] { SendEmailAndCode(); });

  // Rows of the screen.
  Wire(node(), "btnEditUsername", &ProfileController::OpenUsernameDialog);
  Wire(node(), "btnEditPassword", &ProfileController::OpenDialogPass);
  Wire(node(), "btnEditEmail", &ProfileController::OpenEmailDialog);
  Wire(node(), "btnEditPhone", &ProfileController::OpenPhoneDialog);
  Wire(node(), "btnSetInviter", &ProfileController::OpenInviterDialog);
  Wire(node(), "btnSaveFields", &ProfileController::SaveAvatarChanges);
  Wire(node(), "CloseBtn", &ProfileController::Close);
  // Dialogs.
  Wire(dialogUsername, "btn_save", &ProfileController::SaveUsername);
  // The guest's dialog goes straight to saving, while the next one also has to pick up the current
  // password first.
  Wire(DialogPasswordGuest, "btn_save", &ProfileController::SaveNewPassword);
  Wire(DialogPassword, "btn_save", &ProfileController::OnClickCPassBtn);
  Wire(dialogSetInviter, "btn_save", &ProfileController::SetInviter);
  for (engine::Node* d :
       {dialogUsername, DialogPasswordGuest, DialogPassword, dialogemail, dialogSetInviter}) {
    engine::Node* close = d != nullptr ? d->FindDescendant("btn_close") : nullptr;
    if (auto* b = close != nullptr ? close->GetComponent<engine::Button>() : nullptr)
      b->AddListener([this, d] {
        // During a forced change this button does nothing for that dialog. The comparison also
        // covers the guest's dialog when Bind has made the two the same node.
        if (MustChangePass && d == ForgetPassDialog) return;
        OnCloseDialog();
        CloseDialog(d);
      });
  }

  struct Field {
    engine::Dropdown* drop;
    const std::vector<std::string>* options;
    const char* title;
  };
  for (Field f :
       {Field{drpGender, &GenderOptions(), "جنسیت"}, Field{drpEducations, &EducationOptions(), "تحصیلات"},
        Field{drpProvince, &ProvinceOptions(), "استان"}, Field{drpAge, &AgeOptions(), "سن"}}) {
    if (f.drop == nullptr) continue;
    // The lists in this class replace whatever the layout held, so that Load can select entries by
    // the stored index.
    f.drop->ClearOptions();
    f.drop->AddOptions(*f.options);
    // A tap opens our own list (shaped Persian, scrolling) instead of the plain one.
    engine::Node* pick = f.drop->node()->FindDescendant("btn_pick");
    // The dropdown and title are captured by value because f ends with each turn of the loop, long
    // before a tap.
    if (auto* b = pick != nullptr ? pick->GetComponent<engine::Button>() : nullptr)
      b->AddListener([this, drop = f.drop, title = std::string(f.title)] { OpenPicker(drop, title); });
  }
  if (pickerDialog != nullptr)
    if (engine::Node* close = pickerDialog->FindDescendant("btn_close"))
      if (auto* b = close->GetComponent<engine::Button>())
        b->AddListener([this] { CloseDialog(pickerDialog); });
  // The home screen's page has its own back handling; the scene has this one.
  if (node()->GetComponentInParent<FragmentController>() == nullptr)
    backListener_ = world()->input().onBack.Add([this] {
      // The back event belongs to the whole world and arrives even while this screen is hidden, so
      // a hidden screen ignores it. During a forced password change the key is swallowed too.
      if (!node()->activeInHierarchy() || MustChangePass) return;
      // The back key closes the dialog in front before it leaves the screen.
      for (engine::Node* d : {pickerDialog, dialogUsername, DialogPasswordGuest, DialogPassword, dialogemail,
                              dialogSetInviter, phone != nullptr ? phone->dialogphone : nullptr})
        if (d != nullptr && IsOpen(d)) {
          OnCloseDialog();
          // The phone dialog keeps its flag in the other controller, so resetting this one's
          // shared state is not enough.
          if (phone != nullptr && d == phone->dialogphone) phone->OnCloseDialog();
          CloseDialog(d);
          return;
        }
      Close();
    });
  // Set last, so that an OnEnable arriving before the wiring and the option lists are ready does
  // not call Load.
  awake_ = true;
}

void ProfileController::OnDestroy() {
  // Zero means no listener was added, as on the home screen's page. A listener left behind would
  // call into a destroyed controller at the next back key.
  if (backListener_ != 0) world()->input().onBack.Remove(backListener_);
}

void ProfileController::OnEnable() {
  // The home screen's page is filled afresh each time it slides in.
  if (awake_) Load();
}

void ProfileController::Start() {
  // Skipped when OnEnable has already filled the screen.
  if (!loaded_) Load();
}

void ProfileController::Load() {
  loaded_ = true;
  auto& data = DataManager::Current();
  const auto& user = data.user;
  SetText(UsernameText, Shown(user.username));
  SetText(EmailText, Shown(user.email));
  SetText(PhoneText, user.phone);
  SetText(inviterText, Shown(user.inviter));
  SetActive(btnSetInviter, user.inviter.empty());
  SetText(inviterGiftText, kCoins + std::to_string(PrizeOfSetInviterCoin()));
  // A dialog that is open is left alone, so refilling the screen does not take a form away from
  // the player.
  for (engine::Node* d : {dialogUsername, DialogPasswordGuest, DialogPassword, dialogemail, dialogSetInviter})
    if (d != nullptr && !IsOpen(d)) d->SetActive(false);
  // Load can run many times, so both alerts are switched off first and return only for a
  // registered player whose e-mail or phone is still empty. A guest gets the password alert
  // instead.
  SetActive(EmailAlert, false);
  SetActive(PhoneAlert, false);

  isGuest = user.isguest;
  SetActive(passAlert, isGuest);
  if (!isGuest) {
    SetText(PasswordText, kHiddenPassword);
    if (user.email.empty()) {
      SetActive(EmailAlert, true);
      SetText(EmailAlert, kCoins + std::to_string(data.config.prizeEmail));
    }
    if (user.phone.empty()) {
      SetActive(PhoneAlert, true);
      SetText(PhoneAlert, kCoins + std::to_string(data.config.prizeMobile));
    }
  } else {
    SetText(PasswordText, "");
  }

  if (drpAge != nullptr) drpAge->SetValue(user.ageRange, false);
  if (drpProvince != nullptr) drpProvince->SetValue(user.province, false);
  if (drpEducations != nullptr) drpEducations->SetValue(user.education, false);
  if (drpGender != nullptr) drpGender->SetValue(user.gender, false);

  // The flag outlives a refill: a player who has asked for a code and comes back to the screen can
  // still enter it.
  SetInteractable(EmailCodeInp, canSendEmailCode);
  SetInteractable(EmailCodeBtn, canSendEmailCode);
  SetActive(CloseBtn, true);
  if (data.information.must_change_password) {
    // This block comes after the close button was shown, because it has to hide it again.
    // MustChangePass must be set before the dialog opens, as OpenPasswordDialog reads it to drop
    // the dialog's own close button and show the note.
    MustChangePass = true;
    SetActive(CloseBtn, false);
    OpenPasswordDialog(ForgetPassDialog);
  }
}

void ProfileController::ShowLoading(bool on) {
  SetActive(objLoading, on);
}

void ProfileController::RedrawHome() {
  // Without a HomeController in the scene there is nothing to redraw and the call has no effect.
  if (auto* home = FindInScene<HomeController>(node())) home->SetProfileInformation();
}

void ProfileController::OpenPicker(engine::Dropdown* drop, const std::string& title) {
  if (drop == nullptr || pickerDialog == nullptr) return;
  SetText(pickerDialog->FindDescendant("title"), title);
  engine::Node* content = pickerDialog->Find("panel/body/list/Viewport/Content");
  if (content == nullptr) return;
  // The index moves forward while children are destroyed, so the loop relies on Destroy leaving
  // them in place for the moment. Until they go, old rows are hidden and renamed so that a lookup
  // of option_0 cannot find a stale one.
  for (size_t i = 0; i < content->childCount(); ++i) {
    engine::Node* old = content->Child(i);
    old->SetActive(false);
    old->SetName("old_option");
    world()->Destroy(old);
  }
  for (size_t i = 0; i < drop->options.size(); ++i) {
    engine::Node* item = world()->Instantiate("Profile/PickerItem", content);
    // If a row cannot be created the method gives up before OpenDialog, so the picker is not
    // opened half filled.
    if (item == nullptr) return;
    item->SetName("option_" + std::to_string(i));
    SetText(item->FindDescendant("label"), drop->options[i]);
    const int index = static_cast<int>(i);
    // The row of the current choice gets the green picture.
    if (index == drop->value())
      if (auto* image = item->GetComponent<engine::Image>()) image->SetSprite("UI/button_green");
    if (auto* b = item->GetComponent<engine::Button>())
      b->AddListener([this, drop, index] {
        // Only the dropdown changes here; the choice reaches the server when btnSaveFields runs
        // SaveAvatarChanges.
        drop->SetValue(index);
        CloseDialog(pickerDialog);
      });
  }
  OpenDialog(pickerDialog);
}

void ProfileController::OpenUsernameDialog() {
  // Drops a value accepted by another form, which would otherwise still be pending in the shared
  // flag and text.
  OnCloseDialog();
  Clear(InpUserName);
  SetText(ErrUserNameTxt, "");
  OpenDialog(dialogUsername);
}

void ProfileController::OpenPasswordDialog(engine::Node* dialog) {
  OnCloseDialog();
  for (engine::InputField* f :
       {InpPassword, InpPasswordRep, InpCurrentPassword, NewInpCurrentPassword, InpNewPasswordRep})
    Clear(f);
  // Blanked after the fields, so a message written by a change handler during the clearing does
  // not remain on a fresh form.
  SetText(ErrPasswordTxt, "");
  SetText(ErrCurrentPasswordTxt, "");
  // The null test is needed because two unset pointers compare equal.
  if (dialog == DialogPasswordGuest && dialog != nullptr) {
    // A forced change cannot be put off: no close button, and a title that says why.
    SetActive(dialog->FindDescendant("btn_close"), !MustChangePass);
    SetActive(dialog->FindDescendant("forcedNote"), MustChangePass);
  }
  OpenDialog(dialog);
}

void ProfileController::OpenDialogPass() {
  // Guests and forced changes use the form that does not ask for the current password.
  OpenPasswordDialog(isGuest || MustChangePass ? DialogPasswordGuest : DialogPassword);
}

void ProfileController::OpenEmailDialog() {
  // The address field is not cleared, unlike the username and password fields, so it still shows
  // the typed address when the dialog is reopened for the code.
  OnCloseDialog();
  SetText(ErrEmailTxt, "");
  OpenDialog(dialogemail);
}

void ProfileController::OpenPhoneDialog() {
  if (phone != nullptr) phone->Open();
}

// The shared flag and value need no reset here, since SetInviter reads its field directly.
void ProfileController::OpenInviterDialog() {
  SetText(ErrInviterCodeTxt, "");
  Clear(InpInviterCode);
  OpenDialog(dialogSetInviter);
}

void ProfileController::OnChangeUsernameTxt() {
  std::string name = TextOf(InpUserName);
  std::string problem = UserNameProblem(name);
  if (!problem.empty()) {
    SetText(ErrUserNameTxt, problem);
    // infoForSend keeps the last accepted name, and the cleared flag is what holds it back. Typing
    // "ali" stores it; deleting one letter leaves "ali" in infoForSend but cansend false, so
    // saving sends nothing.
    cansend = false;
    return;
  }
  infoForSend = name;
  SetText(ErrUserNameTxt, "");
  cansend = true;
}

void ProfileController::OnChangePasswordText() {
  // Picks which dialog's fields and error line apply: the first set belongs to the guest or forced
  // form, the second to the form that also asks for the current password.
  const bool first = forcedOrGuest();
  std::string value = TextOf(first ? InpPassword : NewInpCurrentPassword);
  engine::Node* err = first ? ErrPasswordTxt : ErrCurrentPasswordTxt;
  const size_t n = Length(value);
  if (n < 8) {
    SetText(err, kPasswordMin);
    cansend = false;
  } else if (n > 50) {
    SetText(err, kPasswordMax);
    cansend = false;
  } else {
    // A good length clears the message but does not set cansend; that takes a matching repeat,
    // which OnEndChangePasswordText checks.
    SetText(err, "");
    if (first) infoForSend = value;
  }
}

void ProfileController::OnEndChangePasswordText() {
  const bool first = forcedOrGuest();
  std::string value = TextOf(first ? InpPassword : NewInpCurrentPassword);
  std::string repeat = TextOf(first ? InpPasswordRep : InpNewPasswordRep);
  engine::Node* err = first ? ErrPasswordTxt : ErrCurrentPasswordTxt;
  // Length is judged before the repeat, so two equal entries of seven characters still get the
  // minimum message. Exactly 8 and exactly 50 are allowed.
  const size_t n = Length(value);
  if (n < 8) {
    SetText(err, kPasswordMin);
    cansend = false;
  } else if (n > 50) {
    SetText(err, kPasswordMax);
    cansend = false;
  } else if (value == repeat) {
    if (first) infoForSend = value;
    SetText(err, "");
    cansend = true;
  } else {
    SetText(err, kPasswordRepeat);
    cansend = false;
  }
}

void ProfileController::SaveUsername() {
  SaveUserInformations("new_username");
}

void ProfileController::SaveNewPassword() {
  // Editing may not have ended on the repeat: judge both fields as they stand.
  OnEndChangePasswordText();
  SaveUserInformations("new_password");
}

void ProfileController::OnClickCPassBtn() {
  OnEndChangePasswordText();
  currentpassword = TextOf(InpCurrentPassword);
  // The check above stores the new password only for the guest or forced form, so it is placed
  // here for this one. If the check failed, cansend is false and the call below returns without
  // sending.
  infoForSend = TextOf(NewInpCurrentPassword);
  SaveUserInformations("new_password");
}

// DataAdd is both the name of the posted field and the switch that tells the reply handlers which
// form they answer, so callers must pass one of the two names tested here.
void ProfileController::SaveUserInformations(const std::string& DataAdd) {
  if (!cansend) return;
  // Only a value that passed its form's check goes out, whatever form set the flag.
  if (DataAdd == "new_username" && !UserNameProblem(infoForSend).empty()) return;
  if (DataAdd == "new_password" && (Length(infoForSend) < 8 || Length(infoForSend) > 50)) return;
  ShowLoading(true);
  // Copied because the reply comes later: by then closing the dialog may have cleared infoForSend,
  // or the field may have been edited.
  const std::string value = infoForSend;
  const std::string typedName = TextOf(InpUserName);
  WebServiceController<Models::UserModel> ws;
  ws.data.AddField(DataAdd, value);
  // Filled by OnClickCPassBtn and kept afterwards, so once the player has given a current
  // password, later requests from this screen carry it as well, a username change included.
  if (!currentpassword.empty()) ws.data.AddField("current_password", currentpassword);
  ws.Request(
      node(), "/user_management/change_username_pass/", "POST", true,
      [this, DataAdd, value, typedName](long long, Models::UserModel) {
        MessageController::ShowToast(kSaved, 3);
        ShowLoading(false);
        auto& data = DataManager::Current();
        if (DataAdd == "new_username") {
          GameAnalytics::Design(Events::ProfileSettingsChangedUsername);
          CloseDialog(dialogUsername);
          MessageController::ShowToast("نام کاربری با موفقیت تغییر کرد.", 3);
          data.user.username = typedName;
          SetText(UsernameText, Shown(typedName));
          SaveStore();
        } else {
          GameAnalytics::Design(Events::ProfileSettingsChangedPassword);
          MessageController::ShowToast("رمز عبور با موفقیت تغییر کرد.", 3);
          if (data.user.email.empty()) SetActive(EmailAlert, true);
          if (data.user.phone.empty()) SetActive(PhoneAlert, true);
          // Cleared in the store too, otherwise the next Load would open the forced dialog again.
          data.information.must_change_password = false;
          SaveStore();
          SetActive(CloseBtn, true);
          // Tested apart from isGuest, because a forced change can also concern a registered
          // player.
          if (MustChangePass) {
            CloseDialog(DialogPasswordGuest);
            SetText(PasswordText, kHiddenPassword);
            MustChangePass = false;
          }
          // The old value of isGuest is needed here, so it is reset only after this branch. A
          // guest becomes a registered player and is told to add a phone or e-mail for recovery; a
          // registered player just has the dialog closed.
          if (isGuest) {
            data.user.isguest = false;
            SetActive(passAlert, false);
            // Now a registered player: the row looks like theirs.
            SetText(PasswordText, kHiddenPassword);
            CloseDialog(DialogPasswordGuest);
            MessageController::ShowAlertDialog(container != nullptr ? container : node(), "اخطار",
                                               "خب، رمزعبور با موفقیت تغییر کرد. \nحالا حتما شماره موبایل یا "
                                               "ایمیلت رو ثبت کن که اگر رمزعبور رو "
                                               "فراموش کردی بتونیم کمکت کنیم.",
                                               "Ok", nullptr);
          } else {
            SetText(PasswordText, kHiddenPassword);
            CloseDialog(DialogPassword);
          }
          isGuest = false;
          // Later changes in this screen prove the password the player has now.
          if (!currentpassword.empty()) currentpassword = value;
          SaveStore();
        }
        // Clears the pending value once it is saved, so another tap on save sends nothing until a
        // field is edited again.
        OnCloseDialog();
        RedrawHome();
      },
      [this, DataAdd](long long code, std::string error, std::optional<Models::IQModel> data) {
        // What a 400 means depends on the form: a refused name, a wrong current password, or, for
        // a guest or forced change, a refused new password explained by the server's text.
        if (code == 400) {
          if (DataAdd == "new_username") {
            // The server also refuses names for other reasons (a name shaped like a mobile number).
            const bool taken = !data || data->status == "username_taken" || data->description.empty();
            // The fixed "taken" line also covers a reply with no body or no description; the
            // server's own wording is shown only when it gives another status along with a text.
            SetText(ErrUserNameTxt, taken ? "نام کاربری توسط فرد دیگری انتخاب شده است." : data->description);
          } else if (!forcedOrGuest()) {
            engine::LogInfo("current password is incorrect");
            MessageController::ShowToast("رمز عبور فعلی اشتباه است.", 3);
          } else {
            SetText(ErrPasswordTxt, data ? data->description : std::string(kNoInternet));
          }
        } else {
          MessageController::ShowCheckInternetConnection(container != nullptr ? container : node(), nullptr);
          engine::LogError("Retrofit Error On SaveUserInformations:" + error);
        }
        ShowLoading(false);
      });
}

void ProfileController::OnChangeEmailText() {
  std::string address = TextOf(InpEmail);
  if (IsEmail(address)) {
    infoForSend = address;
    SetText(ErrEmailTxt, "");
    cansend = true;
  } else {
    SetText(ErrEmailTxt, "ایمیل اشتباه است .");
    cansend = false;
  }
}

void ProfileController::SendEmail() {
  // The address is read from its field: the code field shares the pending value and flag.
  const std::string address = TextOf(InpEmail);
  // A negative EmailTimer means no wait is running; zero or more blocks another send.
  if (!IsEmail(address) || EmailTimer >= 0) return;
  ShowLoading(true);
  WebServiceController<Models::UserModel> ws;
  ws.data.AddField("email", address);
  ws.data.AddField("username", DataManager::Current().user.username);
  ws.data.AddField("validation_type", "0");
  ws.Request(
      node(), "/user_management/email/send/", "POST", true,
      [this, address](long long, Models::UserModel) {
        ShowLoading(false);
        GameAnalytics::Design(Events::ProfileSettingsSetEmail);
        canSendEmailCode = true;
        SetInteractable(SendEmailrBtn, false);
        SetInteractable(EmailCodeInp, true);
        SetInteractable(EmailCodeBtn, true);
        // Starts the countdown in Update, which unlocks the send button again when it runs out.
        EmailTimer = StartingTime;
        // The address the code went to. SendEmailAndCode sends and stores this one, so editing the
        // field after the request does not attach the code to a different address.
        emaila = address;
        SetText(ErrEmailTxt, "");
      },
      [this](long long code, std::string error, std::optional<Models::IQModel> data) {
        SetText(ErrEmailTxt, RequestProblem(code, data));
        ShowLoading(false);
        engine::LogError("Retrofit Error:" + error);
      });
}

void ProfileController::Update(float dt) {
  if (EmailTimer < 0) return;
  // With 0.01 left and a frame of 0.016 the result is negative: the line is blanked and the button
  // unlocked once, and later frames return at the test above.
  EmailTimer -= dt;
  if (EmailTimer >= 0) {
    SetText(EmailSended, EmailWaitText(EmailTimer));
    return;
  }
  SetText(EmailSended, "");
  SetInteractable(SendEmailrBtn, true);
}

void ProfileController::OnChangeEmailCodeText() {
  std::string code = TextOf(EmailCodeInp);
  if (code.empty()) {
    cansend = false;
    return;
  }
  infoForSend = code;
  SetText(ErrEmailTxt, "");
  cansend = true;
}

void ProfileController::SendEmailAndCode() {
  const std::string code = TextOf(EmailCodeInp);
  // The code must have six characters. A wrong one leaves canSendEmailCode set, so another attempt
  // is possible without a new mail; only a success clears it.
  if (!canSendEmailCode || Length(code) != 6) return;
  ShowLoading(true);
  WebServiceController<Models::UserModel> ws;
  ws.data.AddField("code", code);
  ws.data.AddField("username", DataManager::Current().user.username);
  ws.data.AddField("email", emaila);
  ws.data.AddField("validation_type", "0");
  ws.Request(
      node(), "/user_management/email/verify/", "POST", true,
      [this](long long, Models::UserModel) {
        GameAnalytics::Design(Events::ProfileSettingsSubmitEmail);
        canSendEmailCode = false;
        ShowLoading(false);
        MessageController::ShowToast(kSaved, 3);
        SetInteractable(EmailCodeInp, false);
        SetInteractable(EmailCodeBtn, false);
        SetText(EmailSended, "ایمیل شما تایید شد");
        // Stops the countdown at once, so Update does not write over the confirmation line. Since
        // Update then no longer unlocks the send button, the next line does.
        EmailTimer = -1;
        SetInteractable(SendEmailrBtn, true);
        auto& data = DataManager::Current();
        data.user.email = emaila;
        SetText(EmailText, Shown(emaila));
        SaveStore();
        SetActive(EmailAlert, false);
        Clear(EmailCodeInp);
        CloseDialog(dialogemail);
        OnCloseDialog();
        if (!data.information.earnedEmailPrize) {
          const int prize = data.config.prizeEmail;
          MessageController::ShowAlertDialog(
              container != nullptr ? container : node(), "تبریک",
              "به شما به دلیل ثبت ایمیل " + std::to_string(prize) + " سکه تعلق گرفت.", "ﻪﺷﺎﺑ", nullptr);
          // Recorded and saved before the credit, so confirming a different address later brings
          // no second prize.
          data.information.earnedEmailPrize = true;
          SaveStore();
          Credit(node(), prize, 0, "set_email_rewards", nullptr);
        }
      },
      [this](long long code, std::string error, std::optional<Models::IQModel>) {
        // A 400 is taken as a wrong code and shown as a toast; other failures go to the dialog's
        // error line.
        if (code == 400)
          MessageController::ShowToast("کد اشتباه است", 3);
        else
          SetText(ErrEmailTxt, kNoInternet);
        ShowLoading(false);
        engine::LogError("Retrofit Error:" + error);
      });
}

void ProfileController::SetInviter() {
  const std::string code = TextOf(InpInviterCode);
  // Only an empty code is stopped here; the server decides about the rest, and its refusal is
  // shown through RequestProblem.
  if (code.empty()) return;
  ShowLoading(true);
  WebServiceController<Models::UserModel> ws;
  ws.data.AddField("code", code);
  ws.Request(
      node(), "/api/set_inviter/", "POST", true,
      [this](long long, Models::UserModel reply) {
        ShowLoading(false);
        GameAnalytics::Design(Events::ProfileSettingsSetInviter);
        SetText(ErrInviterCodeTxt, "");
        auto& data = DataManager::Current();
        // The reply names the player behind the code, and that name, not the typed code, is what
        // the row shows and the store keeps.
        data.user.inviter = reply.username;
        SaveStore();
        CloseDialog(dialogSetInviter);
        // Without a configured prize a default RewardModel stands in, so the lines below need no
        // separate case.
        const auto prize = data.config.prizeOfSetInviter.value_or(Models::RewardModel{});
        MessageController::ShowAlertDialog(
            container != nullptr ? container : node(), "تبریک",
            "به شما به دلیل ثبت معرف " + std::to_string(prize.coin) + " سکه تعلق گرفت.", "ﻪﺷﺎﺑ", nullptr);
        SetText(inviterText, Shown(reply.username));
        // An account with an inviter no longer offers the button; Load applies the same rule from
        // the stored name.
        SetActive(btnSetInviter, false);
        Credit(node(), prize.coin, prize.xp, "set_inviter", nullptr);
      },
      [this](long long code, std::string error, std::optional<Models::IQModel> data) {
        SetText(ErrInviterCodeTxt, RequestProblem(code, data));
        ShowLoading(false);
        engine::LogError("Retrofit Error:" + error);
      });
}

void ProfileController::SaveAvatarChanges() {
  ShowLoading(true);
  // A dropdown missing from the layout is sent as 0, the entry for no choice.
  auto index = [](engine::Dropdown* d) { return d != nullptr ? d->value() : 0; };
  // Read once and captured, so the store later receives exactly what was sent, even if a dropdown
  // is changed before the reply. After a failure the store keeps its old values.
  const int gender = index(drpGender), education = index(drpEducations), province = index(drpProvince),
            age = index(drpAge);
  WebServiceController<Models::UserModel> ws;
  ws.data.AddField("gender", std::to_string(gender));
  ws.data.AddField("education", std::to_string(education));
  ws.data.AddField("province", std::to_string(province));
  ws.data.AddField("age_range", std::to_string(age));
  ws.Request(
      node(), "/user_management/change_user_info_old/", "PUT", true,
      [this, gender, education, province, age](long long, Models::UserModel) {
        MessageController::ShowToast(kSaved, 3);
        ShowLoading(false);
        auto& user = DataManager::Current().user;
        user.gender = gender;
        user.education = education;
        user.province = province;
        user.ageRange = age;
        SaveStore();
        RedrawHome();
      },
      [this](long long, std::string error, std::optional<Models::IQModel>) {
        MessageController::ShowCheckInternetConnection(container != nullptr ? container : node(), nullptr);
        engine::LogError("Retrofit Error On UpdateAvatar:" + error);
        ShowLoading(false);
      });
}

// Forgets the pending value and the permission to send it. It is called on opening as well as
// closing, because the forms share both fields.
void ProfileController::OnCloseDialog() {
  cansend = false;
  infoForSend.clear();
}

void ProfileController::Close() {
  // Covers the close button and the back key alike; only a saved password lifts the block.
  if (MustChangePass) return;
  // On the home screen the editor sits inside a page that is simply unloaded. As a scene of its
  // own it returns to the menu, through the loadScene hook when one is installed and directly
  // through the world otherwise.
  if (auto* page = node()->GetComponentInParent<FragmentController>()) {
    page->UnLoad();
    return;
  }
  if (loadScene)
    loadScene(*world(), "menu");
  else
    world()->LoadSceneAsync("menu");
}

void RegisterProfileComponents() {
  auto& r = engine::ComponentRegistry::Global();
  r.Register<ProfileController>("ProfileController");
  r.Register<PhoneSubmitController>("PhoneSubmitController");
  Helpers::RegisterAlphaNumericInputValidator();
  // The input validator shows its messages through this hook, so without this registration step
  // they would not reach the toast.
  Helpers::AlphaNumericInputValidator::showToast = [](const std::string& message, float seconds) {
    MessageController::ShowToast(message, seconds);
  };
}

}  // namespace Zekora::Controllers
