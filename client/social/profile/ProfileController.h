#pragma once
// The profile settings screen: user name and password (a guest's first password, a forced
// new one, or a registered player's change), e-mail verification, the inviter's code and the
// four profile fields. Shown as the "profile" scene and as a page of the home screen.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"

namespace engine {
class Node;
class World;
class Button;
class InputField;
class Dropdown;
}  // namespace engine

namespace Zekora::Controllers {

class PhoneSubmitController;

class ProfileController : public engine::Behaviour {
 public:
  static constexpr float kStartingTime = 120;
  static constexpr const char* kHiddenPassword = "************";
  // How the close button goes back to the home screen; tests put their own here.
  static inline std::function<void(engine::World&, const std::string&)> loadScene;

  // Option texts of the four drop-downs; the wire carries only their zero-based indices.
  static const std::vector<std::string>& GenderOptions();
  static const std::vector<std::string>& EducationOptions();
  static const std::vector<std::string>& ProvinceOptions();
  static const std::vector<std::string>& AgeOptions();

  // The first failing check of a new user name, or empty text when it may be sent.
  static std::string UserNameProblem(std::string_view name);
  // The whole text is an e-mail address.
  static bool IsEmail(std::string_view text);
  static std::string EmailWaitText(float secondsLeft);

  bool cansend = false;
  std::string infoForSend;
  std::string currentpassword;
  std::string emaila;
  bool canSendEmailCode = false;
  float EmailTimer = -1;
  float StartingTime = kStartingTime;
  bool isGuest = false;
  bool MustChangePass = false;

  engine::Node *UsernameText = nullptr, *PasswordText = nullptr, *EmailText = nullptr, *PhoneText = nullptr;
  engine::Node *inviterText = nullptr, *inviterGiftText = nullptr;
  engine::Dropdown *drpGender = nullptr, *drpEducations = nullptr, *drpProvince = nullptr, *drpAge = nullptr;
  engine::InputField *InpUserName = nullptr, *InpPassword = nullptr, *InpPasswordRep = nullptr;
  engine::InputField *InpCurrentPassword = nullptr, *NewInpCurrentPassword = nullptr,
                     *InpNewPasswordRep = nullptr;
  engine::InputField *InpEmail = nullptr, *EmailCodeInp = nullptr, *InpInviterCode = nullptr;
  engine::Node *ErrUserNameTxt = nullptr, *ErrPasswordTxt = nullptr, *ErrCurrentPasswordTxt = nullptr,
               *ErrEmailTxt = nullptr, *ErrInviterCodeTxt = nullptr;
  engine::Node* EmailSended = nullptr;
  engine::Button *SendEmailrBtn = nullptr, *EmailCodeBtn = nullptr;
  engine::Node *btnSetInviter = nullptr, *CloseBtn = nullptr;
  engine::Node *passAlert = nullptr, *EmailAlert = nullptr, *PhoneAlert = nullptr;
  engine::Node *dialogUsername = nullptr, *DialogPasswordGuest = nullptr, *DialogPassword = nullptr,
               *ForgetPassDialog = nullptr, *dialogemail = nullptr, *dialogSetInviter = nullptr;
  engine::Node* objLoading = nullptr;
  engine::Node* container = nullptr;
  // The list a drop-down opens: one button per option, scrolling when they are many.
  engine::Node* pickerDialog = nullptr;
  PhoneSubmitController* phone = nullptr;

  void Load();
  void OnChangeUsernameTxt();
  void OnChangePasswordText();
  void OnEndChangePasswordText();
  void OpenDialogPass();
  void OnClickCPassBtn();
  void SaveUserInformations(const std::string& DataAdd);
  void OnChangeEmailText();
  void SendEmail();
  void OnChangeEmailCodeText();
  void SendEmailAndCode();
  void SetInviter();
  void SaveAvatarChanges();
  void OnCloseDialog();
  // The close button: back to the home screen (or off the home screen's page).
  void Close();
  void OpenUsernameDialog();
  void OpenEmailDialog();
  void OpenPhoneDialog();
  void OpenInviterDialog();
  void SaveUsername();
  // The guest's or forced password dialog's save button.
  void SaveNewPassword();
  void OpenPicker(engine::Dropdown* drop, const std::string& title);

  void Bind(engine::Binder& b) override;
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void Update(float dt) override;
  void OnDestroy() override;

 private:
  void ShowLoading(bool on);
  void OpenPasswordDialog(engine::Node* dialog);
  void RedrawHome();
  void Wire(engine::Node* under, const char* name, void (ProfileController::*fn)());
  bool forcedOrGuest() const { return isGuest || MustChangePass; }
  int backListener_ = 0;
  bool awake_ = false;
  bool loaded_ = false;
};

void RegisterProfileComponents();

}  // namespace Zekora::Controllers
