/*
 * Decides, character by character, what may be typed into an input field. Accepted gives the
 * verdict, and AttachTo hooks it into a field's onValidateInput together with the toast for a
 * refusal; Awake and AttachToAll both end in AttachTo. ChangePersianNumberToEnglish works apart
 * from these: it converts a whole UTF-8 string and refuses nothing.
 */
#include "client/core/helpers/AlphaNumericInputValidator.h"

#include "engine/core/node.h"
#include "engine/core/registry.h"
#include "engine/ui/input_field.h"

namespace Zekora::Helpers {

namespace {

// Both ends are inclusive, so a single character is written with from equal to to.
struct Range {
  char32_t from, to;
};

// Unicode punctuation (general category P) in the blocks a phone keyboard offers here.
constexpr Range kPunctuation[] = {
    {0x21, 0x23},     {0x25, 0x2A},     {0x2C, 0x2F},     {0x3A, 0x3B},     {0x3F, 0x40},
    {0x5B, 0x5D},     {0x5F, 0x5F},     {0x7B, 0x7B},     {0x7D, 0x7D},     {0xA1, 0xA1},
    {0xA7, 0xA7},     {0xAB, 0xAB},     {0xB6, 0xB7},     {0xBB, 0xBB},     {0xBF, 0xBF},
    {0x37E, 0x37E},   {0x387, 0x387},   {0x55A, 0x55F},   {0x589, 0x58A},   {0x5BE, 0x5BE},
    {0x5C0, 0x5C0},   {0x5C3, 0x5C3},   {0x5C6, 0x5C6},   {0x5F3, 0x5F4},   {0x609, 0x60A},
    {0x60C, 0x60D},   {0x61B, 0x61B},   {0x61D, 0x61F},   {0x66A, 0x66D},   {0x6D4, 0x6D4},
    {0x2010, 0x2027}, {0x2030, 0x2043}, {0x2045, 0x2051}, {0x2053, 0x205E}, {0x207D, 0x207E},
    {0x208D, 0x208E}, {0x2308, 0x230B}, {0x2329, 0x232A}, {0x2768, 0x2775}, {0x27C5, 0x27C6},
    {0x27E6, 0x27EF}, {0x2983, 0x2998}, {0x29D8, 0x29DB}, {0x29FC, 0x29FD}, {0x2E00, 0x2E4F},
    {0x3001, 0x3003}, {0x3008, 0x3011}, {0x3014, 0x301F}, {0xFD3E, 0xFD3F}, {0xFE10, 0xFE19},
    {0xFE30, 0xFE52}, {0xFE54, 0xFE61}, {0xFE63, 0xFE63}, {0xFE68, 0xFE68}, {0xFE6A, 0xFE6B},
    {0xFF01, 0xFF03}, {0xFF05, 0xFF0A}, {0xFF0C, 0xFF0F}, {0xFF1A, 0xFF1B}, {0xFF1F, 0xFF20},
    {0xFF3B, 0xFF3D}, {0xFF3F, 0xFF3F}, {0xFF5B, 0xFF5B}, {0xFF5D, 0xFF5D}, {0xFF5F, 0xFF65},
};

constexpr char32_t kPersianZero = 0x06F0;

// Scans the whole table until a range matches, so the order of the ranges does not matter.
bool IsPunctuation(char32_t c) {
  for (const Range& r : kPunctuation)
    if (c >= r.from && c <= r.to) return true;
  return false;
}

}  // namespace

char32_t AlphaNumericInputValidator::Accepted(char32_t c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
  // Unicode counts these four as symbols, so the punctuation table leaves them out and they need
  // their own test. Others of that kind, such as '<', '|' and '~', stay refused, and so does the
  // space.
  if (c == '^' || c == '$' || c == '+' || c == '=') return c;
  if (IsPunctuation(c)) return c;
  // U+06F5 lies 5 above kPersianZero and comes back as '5'.
  if (c >= kPersianZero && c <= kPersianZero + 9) return U'0' + (c - kPersianZero);
  return 0;
}

std::string AlphaNumericInputValidator::ChangePersianNumberToEnglish(std::string_view text) {
  // "۰" … "۹" are U+06F0 … U+06F9: 0xDB 0xB0 … 0xDB 0xB9 in UTF-8.
  std::string out;
  // Two bytes shrink to one at most, so the result never outgrows the input.
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    auto b = static_cast<unsigned char>(text[i]);
    // A 0xDB that ends the text has no second byte to look at and is copied as it is.
    if (b == 0xDB && i + 1 < text.size()) {
      auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0xB0 && next <= 0xB9) {
        out.push_back(static_cast<char>('0' + (next - 0xB0)));
        // Steps over the digit's second byte; the loop's own increment only passes the first.
        ++i;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

void AlphaNumericInputValidator::AttachTo(engine::InputField* field) {
  if (field == nullptr) return;
  // Captures nothing, so the callback does not depend on the component that attached it. showToast
  // is looked up at each refusal, which lets it be installed after the fields are attached.
  field->onValidateInput = [](const std::string&, int, char32_t added) -> char32_t {
    char32_t c = Accepted(added);
    if (c == 0 && showToast) showToast(kRefused, kToastSeconds);
    return c;
  };
}

// Includes root itself, then goes down depth first. Fields added to the tree later are not
// covered.
void AlphaNumericInputValidator::AttachToAll(engine::Node* root) {
  if (root == nullptr) return;
  AttachTo(root->GetComponent<engine::InputField>());
  for (size_t i = 0; i < root->childCount(); ++i) AttachToAll(root->Child(i));
}

void AlphaNumericInputValidator::Awake() {
  AttachTo(node()->GetComponent<engine::InputField>());
}

void RegisterAlphaNumericInputValidator() {
  engine::ComponentRegistry::Global().Register<AlphaNumericInputValidator>("AlphaNumericInputValidator");
}

}  // namespace Zekora::Helpers
