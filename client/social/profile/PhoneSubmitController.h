#pragma once
// The mobile-number dialog: the number is checked as it is typed, a six-digit code is asked
// for by SMS (at most once every 120 seconds), and the first confirmed number earns a prize.
#include <string>
#include <string_view>

#include "engine/core/component.h"

namespace engine {
class Node;
class Button;
class InputField;
}  // namespace engine

namespace Zekora::Controllers {

class TopBarController;

class PhoneSubmitController : public engine::Behaviour {
 public:
  static constexpr float kWaitSeconds = 120;

  engine::Node* container = nullptr;
  TopBarController* topBarController = nullptr;
  engine::Node* objLoading = nullptr;
  engine::Node* dialogphone = nullptr;
  engine::InputField* InpPhone = nullptr;
  engine::Node* ErrPhoneTxt = nullptr;
  engine::InputField* InpPhoneCode = nullptr;
  engine::Node* NumberSended = nullptr;
  engine::InputField* CodeInp = nullptr;
  engine::Button* CodeBtn = nullptr;
  engine::Button* SendNumberBtn = nullptr;
  engine::Node* PhoneText = nullptr;   // optional
  engine::Node* PhoneAlert = nullptr;  // optional
  float PhoneTimer = -1;
  bool cansend = false;
  bool canSendPhoneCode = false;

  // A mobile number: 9 and nine more digits, after an optional 0 or +98, anywhere in the text.
  static bool IsMobileNumber(std::string_view text);
  static std::string WaitText(float secondsLeft);

  void Open();
  void OnChangePhoneText();
  void OnChangeCodeText();
  void SendPhoneNumber();
  void SendPhoneNumberAndCode();
  void OnCloseDialog();

  void Bind(engine::Binder& b) override;
  void Awake() override;
  void Start() override;
  void Update(float dt) override;

 private:
  void ShowLoading(bool on);
  std::string sentNumber_;
};

}  // namespace Zekora::Controllers
