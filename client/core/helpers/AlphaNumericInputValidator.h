#pragma once
// The filter on every credential field (user names, passwords, codes, e-mail addresses):
// Latin letters, digits and punctuation pass, Persian digits become their ASCII digits, and
// anything else is refused with a short toast.
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/component.h"

namespace engine {
class InputField;
class Node;
}  // namespace engine

namespace Zekora::Helpers {

class AlphaNumericInputValidator : public engine::Behaviour {
 public:
  static constexpr const char* kRefused = "فقط اعداد و کاراکترهای انگلیسی قابل استفاده می باشد.";
  static constexpr float kToastSeconds = 2;
  // How the refusal reaches the player; the shell installs its toast here.
  static inline std::function<void(const std::string& message, float seconds)> showToast;

  // The character to insert for a typed one, or 0 when it is refused (no toast).
  static char32_t Accepted(char32_t c);
  // Each of "۰" … "۹" becomes "0" … "9"; everything else is left as it is.
  static std::string ChangePersianNumberToEnglish(std::string_view text);
  // Puts the filter on one field, and on every input field below `root`.
  static void AttachTo(engine::InputField* field);
  static void AttachToAll(engine::Node* root);

  void Awake() override;
};

void RegisterAlphaNumericInputValidator();

}  // namespace Zekora::Helpers
