/*
 * Confirms a mobile number in two steps: one request has a code sent by SMS, a second returns the
 * code with the number. The first success stores the number, unlocks the code controls and starts
 * PhoneTimer, which Update counts down and which blocks another send until it drops below zero.
 * The second success writes the number to the stored user, closes the dialog and pays the prize if
 * it was not earned before. Awake wires the buttons to these steps, and the replies arrive later
 * in callbacks.
 */
#include "client/social/profile/PhoneSubmitController.h"

#include <cmath>
#include <regex>

#include "client/core/WebServiceController.h"
#include "client/core/helpers/AlphaNumericInputValidator.h"
#include "client/core/helpers/AnalyticsHelper.h"
#include "client/core/store/DataManager.h"
#include "client/shell/GameAnalytics.h"
#include "client/shell/MessageController.h"
#include "client/shell/ShellUi.h"
#include "client/shell/TopBarController.h"
#include "client/shell/home/Pages.h"
#include "client/social/profile/ProfileUi.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/registry.h"
#include "engine/ui/button.h"
#include "engine/ui/input_field.h"

namespace Zekora::Controllers {

using Project::Common::Controllers::DataManager;
namespace Events = Helpers::AnalyticsEvents;
using namespace Profile;

namespace {
constexpr const char* kWrongNumber = "شماره اشتباه است .";
constexpr const char* kServerProblem = "مشکلی در برقراری ارتباط با سرور به وجود آمده است .";
constexpr const char* kNoInternet = "فکر کنم به اینترنت متصل نیستی.";
}  // namespace

bool PhoneSubmitController::IsMobileNumber(std::string_view text) {
  // Searching instead of matching the whole text means 09000000000 passes, also with other text
  // around it, while a 9 followed by eight digits fails. The pattern is static because building a
  // regex on every keystroke would be costly.
  static const std::regex pattern(R"((\+98|0)?9[0-9]{9})");
  return std::regex_search(text.begin(), text.end(), pattern);
}

std::string PhoneSubmitController::WaitText(float secondsLeft) {
  // Rounded to the nearest second, so 119.6 left reads 120 and 0.4 reads 0.
  return "کد تایید به شماره شما ارسال شد.\nبرای ارسال مجدد کد " +
         std::to_string(static_cast<long long>(std::lround(secondsLeft))) + " ثانیه صبر کنید.";
}

void PhoneSubmitController::Bind(engine::Binder& b) {
  b("container", container);
  b("objLoading", objLoading);
  b("dialogphone", dialogphone);
  b("InpPhone", InpPhone);
  b("ErrPhoneTxt", ErrPhoneTxt);
  b("InpPhoneCode", InpPhoneCode);
  b("NumberSended", NumberSended);
  b("CodeBtn", CodeBtn);
  b("SendNumberBtn", SendNumberBtn);
  if (Ui::HasPart(node(), "PhoneText")) b("PhoneText", PhoneText);
  if (Ui::HasPart(node(), "PhoneAlert")) b("PhoneAlert", PhoneAlert);
}

void PhoneSubmitController::Awake() {
  // Both names point at one field: its text is read through InpPhoneCode and it is locked through
  // CodeInp. Bind must therefore have run before this.
  CodeInp = InpPhoneCode;
  Helpers::AlphaNumericInputValidator::AttachTo(InpPhone);
  Helpers::AlphaNumericInputValidator::AttachTo(InpPhoneCode);
  if (InpPhone != nullptr) InpPhone->onValueChanged.Add([this](const std::string&) { OnChangePhoneText(); });
  if (InpPhoneCode != nullptr)
    InpPhoneCode->onValueChanged.Add([this](const std::string&) { OnChangeCodeText(); });
  if (SendNumberBtn != nullptr) SendNumberBtn->AddListener([this] { SendPhoneNumber(); });
  if (CodeBtn != nullptr) CodeBtn->AddListener([this] { SendPhoneNumberAndCode(); });
  if (dialogphone != nullptr)
    if (engine::Node* close = dialogphone->FindDescendant("btn_close"))
      if (auto* b = close->GetComponent<engine::Button>())
        b->AddListener([this] {
          OnCloseDialog();
          CloseDialog(dialogphone);
        });
}

void PhoneSubmitController::Start() {
  if (topBarController == nullptr) topBarController = FindInScene<TopBarController>(node());
  // The code controls stay locked until SendPhoneNumber succeeds.
  SetInteractable(CodeInp, false);
  SetInteractable(CodeBtn, false);
}

void PhoneSubmitController::Open() {
  SetText(ErrPhoneTxt, "");
  OpenDialog(dialogphone);
}

void PhoneSubmitController::ShowLoading(bool on) {
  SetActive(objLoading, on);
}

void PhoneSubmitController::OnChangePhoneText() {
  if (IsMobileNumber(TextOf(InpPhone))) {
    SetText(ErrPhoneTxt, "");
    cansend = true;
  } else {
    SetText(ErrPhoneTxt, kWrongNumber);
    cansend = false;
  }
}

void PhoneSubmitController::OnChangeCodeText() {
  if (TextOf(InpPhoneCode).empty()) {
    cansend = false;
    return;
  }
  SetText(ErrPhoneTxt, "");
  cansend = true;
}

void PhoneSubmitController::SendPhoneNumber() {
  // The number is judged as it stands: the code field shares the flag, so it may be set
  // by a code or cleared by an emptied code while the number is fine.
  if (!IsMobileNumber(TextOf(InpPhone)) || PhoneTimer >= 0) return;
  ShowLoading(true);
  // A copy travels with the callback, so sentNumber_ gets the number this request carried even if
  // the field is edited before the reply.
  std::string number = TextOf(InpPhone);
  WebServiceController<Models::UserModel> ws;
  ws.data.AddField("mobile", number);
  ws.data.AddField("validation_type", "0");
  ws.Request(
      node(), "/user_management/sms/send/", "POST", true,
      [this, number](long long, Models::UserModel) {
        GameAnalytics::Design(Events::ProfileSettingsSetMobile);
        SetText(ErrPhoneTxt, "");
        ShowLoading(false);
        canSendPhoneCode = true;
        sentNumber_ = number;
        SetInteractable(SendNumberBtn, false);
        SetInteractable(CodeInp, true);
        SetInteractable(CodeBtn, true);
        PhoneTimer = kWaitSeconds;
      },
      [this](long long code, std::string error, std::optional<Models::IQModel> data) {
        ShowLoading(false);
        // A 400 without a readable body falls to the last line, like the codes other than 500 and
        // 400.
        if (code == 500)
          SetText(ErrPhoneTxt, kServerProblem);
        else if (code == 400 && data)
          SetText(ErrPhoneTxt, data->description);
        else
          SetText(ErrPhoneTxt, kNoInternet);
        engine::LogError("Retrofit Error:" + error);
      });
}

void PhoneSubmitController::Update(float dt) {
  // Below zero means idle. With 0.01 left and a frame of 0.016 the timer becomes negative, the
  // line is blanked and the button unlocked once; from the next frame on, this return is taken.
  if (PhoneTimer < 0) return;
  PhoneTimer -= dt;
  if (PhoneTimer >= 0) {
    SetText(NumberSended, WaitText(PhoneTimer));
    return;
  }
  SetText(NumberSended, "");
  SetInteractable(SendNumberBtn, true);
}

void PhoneSubmitController::SendPhoneNumberAndCode() {
  std::string code = TextOf(InpPhoneCode);
  // The flag is set by a successful send and cleared by a successful check, so a wrong code leaves
  // it set and the player can try another.
  if (!canSendPhoneCode || Length(code) != 6) return;
  ShowLoading(true);
  // The number the code went to, should the field have been edited since.
  std::string number = sentNumber_.empty() ? TextOf(InpPhone) : sentNumber_;
  WebServiceController<Models::UserModel> ws;
  ws.data.AddField("code", code);
  ws.data.AddField("mobile", number);
  ws.data.AddField("validation_type", "0");
  ws.Request(
      node(), "/user_management/sms/verify/", "POST", true,
      [this, number](long long, Models::UserModel) {
        GameAnalytics::Design(Events::ProfileSettingsSubmitMobile);
        canSendPhoneCode = false;
        ShowLoading(false);
        MessageController::ShowToast("ذخیره شد", 3);
        SetInteractable(CodeInp, false);
        SetInteractable(CodeBtn, false);
        SetText(NumberSended, "شماره شما تایید شد");
        // Made idle directly, so that Update does not replace the confirmation text with the
        // countdown. Update's own unlocking is skipped by this, hence the button is enabled here.
        PhoneTimer = -1;
        SetInteractable(SendNumberBtn, true);
        auto& data = DataManager::Current();
        data.user.phone = number;
        SetText(PhoneText, number);
        SetActive(PhoneAlert, false);
        SaveStore();
        Clear(InpPhoneCode);
        CloseDialog(dialogphone);
        if (!data.information.earnedMobilePrize) {
          const int prize = data.config.prizeMobile;
          MessageController::ShowAlertDialog(
              container != nullptr ? container : node(), "تبریک",
              "به شما به دلیل ثبت شماره موبایل " + std::to_string(prize) + " سکه تعلق گرفت.", "ﻪﺷﺎﺑ",
              nullptr);
          // Marked and saved before the coins are credited, so confirming another number later
          // does not pay again.
          data.information.earnedMobilePrize = true;
          SaveStore();
          Credit(node(), prize, 0, "set_mobile_rewards", DialogOf(dialogphone));
        }
      },
      [this](long long code, std::string error, std::optional<Models::IQModel> data) {
        if (code == 400 && data)
          MessageController::ShowToast(data->description, 3);
        else
          SetText(ErrPhoneTxt, kNoInternet);
        ShowLoading(false);
        engine::LogError("Retrofit Error:" + error + (data ? " " + data->description : std::string()));
      });
}

void PhoneSubmitController::OnCloseDialog() {
  // The wait, the sent number and canSendPhoneCode outlive the dialog, so a player who closes it
  // can reopen it and still enter the code.
  cansend = false;
}

}  // namespace Zekora::Controllers
