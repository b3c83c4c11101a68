// The credential filter: which typed characters pass, which are changed, which are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/helpers/AlphaNumericInputValidator.h"
#include "engine/core/node.h"
#include "engine/core/registry.h"
#include "engine/testing/driver.h"
#include "engine/ui/input_field.h"

namespace profile_test {
namespace {

using Zekora::Helpers::AlphaNumericInputValidator;

// Accepted returns the character to insert, or 0 to refuse. Persian digits run from U+06F0 to
// U+06F9, so U+06F5 becomes 5, while the Arabic-Indic five is U+0665 and lies outside that range.
// Caret, dollar, plus and equals pass although Unicode counts them as symbols, like the refused
// less-than and tilde.
TEST(AlphaNumericInputValidator, AcceptsChangesOrRefusesEachCharacter) {
  struct Case {
    const char* what;
    char32_t typed;
    char32_t inserted;  // 0: refused
  };
  const Case cases[] = {
      {"small Latin letter", U'q', U'q'},
      {"capital Latin letter", U'Z', U'Z'},
      {"ASCII digit", U'7', U'7'},
      {"at sign", U'@', U'@'},
      {"dot", U'.', U'.'},
      {"underscore", U'_', U'_'},
      {"hyphen", U'-', U'-'},
      {"exclamation mark", U'!', U'!'},
      {"caret", U'^', U'^'},
      {"dollar", U'$', U'$'},
      {"plus", U'+', U'+'},
      {"equals", U'=', U'='},
      {"Persian question mark", U'؟', U'؟'},
      {"Persian zero", U'۰', U'0'},
      {"Persian five", U'۵', U'5'},
      {"Persian nine", U'۹', U'9'},
      {"blank", U' ', 0},
      {"less-than (a symbol, not punctuation)", U'<', 0},
      {"tilde", U'~', 0},
      {"Persian letter", U'ب', 0},
      {"Arabic-Indic five (not a Persian digit)", U'٥', 0},
      {"accented Latin letter", U'é', 0},
      {"emoji", U'😀', 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(AlphaNumericInputValidator::Accepted(c.typed), c.inserted);
  }
}

// Unlike the typing filter, this refuses nothing: Persian letters and blanks stay, and just the
// digits are replaced.
TEST(AlphaNumericInputValidator, ChangesPersianDigitsInText) {
  EXPECT_EQ(AlphaNumericInputValidator::ChangePersianNumberToEnglish("۰۹۱۲۳۴۵۶۷۸۹"), "09123456789");
  EXPECT_EQ(AlphaNumericInputValidator::ChangePersianNumberToEnglish("کد ۱a2"), "کد 1a2");
  EXPECT_EQ(AlphaNumericInputValidator::ChangePersianNumberToEnglish(""), "");
}

// A typed word through a real field: the field holds what the filter let in, and each refusal
// raised one toast.
TEST(AlphaNumericInputValidator, FiltersTypingInAField) {
  engine::TestDriver d;
  engine::ComponentRegistry::Global().Register<AlphaNumericInputValidator>("AlphaNumericInputValidator");
  engine::Node* canvas = d.world().screen().CreateChild("Canvas");
  // Anchors from corner to corner stretch the canvas over the whole screen.
  canvas->rect.anchorMin = {0, 0};
  canvas->rect.anchorMax = {1, 1};
  engine::Node* fieldNode = canvas->CreateChild("field");
  fieldNode->rect.sizeDelta = {600, 120};
  auto* field = fieldNode->AddComponent<engine::InputField>();
  fieldNode->AddComponent<AlphaNumericInputValidator>();
  // A frame runs before any typing, so that the field and its filter have been through one update.
  d.Frame();

  std::vector<std::string> toasts;
  // The hook is static and refers to a local list, so it is cleared right after the typing, before
  // the list goes away.
  AlphaNumericInputValidator::showToast = [&toasts](const std::string& m, float) { toasts.push_back(m); };
  field->Focus();
  // Seven characters go in: a, b and the exclamation mark pass, the two Persian digits become 5
  // and 9, and the Persian letter and the blank are refused. That leaves five characters and two
  // toasts.
  field->Type("a۵ب b!۹");
  AlphaNumericInputValidator::showToast = nullptr;
  EXPECT_EQ(field->text(), "a5b!9");
  EXPECT_EQ(toasts, (std::vector<std::string>{AlphaNumericInputValidator::kRefused,
                                              AlphaNumericInputValidator::kRefused}));
}

}  // namespace
}  // namespace profile_test
