/*
 * Keeps a line of typed text, its keyboard focus and the child nodes that show it. Typing,
 * Backspace and SetText change the stored text, then refresh the children, then tell the
 * listeners, so a listener finds the display up to date. Focus goes through the world's input when
 * there is one, which answers with OnFocusChanged; end-edit listeners run from there.
 */
#include "engine/ui/input_field.h"

#include <nlohmann/json.hpp>

#include "engine/core/node.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/render/text_layout.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"

namespace engine {
namespace {
// Counts code points, so a multi-byte character is never split: "héllo" cut to 2 gives "hé", which
// is 3 bytes.
std::string Cut(std::string_view utf8, int limit) {
  if (limit <= 0) return std::string(utf8);
  std::u32string cps = DecodeUtf8(utf8);
  if (static_cast<int>(cps.size()) <= limit) return std::string(utf8);
  cps.resize(static_cast<size_t>(limit));
  return EncodeUtf8(cps);
}
}  // namespace

void InputField::SetText(std::string text) {
  text = Cut(text, characterLimit);
  // Compared after the cut, so text that differs only beyond the limit notifies nobody.
  if (text == text_) return;
  text_ = std::move(text);
  Refresh();
  onValueChanged.Invoke(text_);
}

void InputField::Focus() {
  if (focused_ || !interactable) return;
  if (World* w = world())
    w->input().SetFocus(this);  // answers with OnFocusChanged(true)
  else
    focused_ = true;
}

void InputField::EndEdit() {
  if (!focused_) return;
  World* w = world();
  if (w && w->input().focused() == this)
    w->input().SetFocus(nullptr);  // answers with OnFocusChanged(false)
  else
    OnFocusChanged(false);
}

void InputField::OnFocusChanged(bool focused) {
  if (focused) {
    focused_ = true;
    return;
  }
  // Stops a second loss of focus from running the end-edit listeners again.
  if (!focused_) return;
  focused_ = false;
  onEndEdit.Invoke(text_);
}

void InputField::OnKey(Key key) {
  if (key == Key::Backspace)
    Backspace();
  else if (key == Key::Enter)
    EndEdit();
}

void InputField::Type(std::string_view utf8) {
  if (!interactable) return;
  std::u32string current = DecodeUtf8(text_);
  for (char32_t c : DecodeUtf8(utf8)) {
    // Checked before each character, so a long paste fills the remaining room and the rest is
    // dropped.
    if (characterLimit > 0 && static_cast<int>(current.size()) >= characterLimit) break;
    // The hook sees the characters already accepted from this same input, as each one is appended
    // before the next is checked.
    if (onValidateInput) c = onValidateInput(text_, static_cast<int>(current.size()), c);
    if (c == 0) continue;
    current.push_back(c);
    AppendUtf8(text_, c);
    Refresh();
    onValueChanged.Invoke(text_);
  }
}

void InputField::Backspace() {
  if (!interactable || text_.empty()) return;
  std::u32string current = DecodeUtf8(text_);
  current.pop_back();
  text_ = EncodeUtf8(current);
  Refresh();
  onValueChanged.Invoke(text_);
}

void InputField::Refresh() {
  if (textComponent) {
    if (password)
      textComponent->SetText(std::string(DecodeUtf8(text_).size(), '*'));
    else
      textComponent->SetText(text_);
  }
  if (placeholder) placeholder->SetActive(text_.empty());
}

void InputField::Bind(Binder&) {
  if (!node()) return;
  if (!textComponent) {
    if (Node* n = node()->FindDescendant("Text")) textComponent = n->GetComponent<Text>();
  }
  if (!placeholder) placeholder = node()->FindDescendant("Placeholder");
}

void InputField::Load(const nlohmann::json& j, LoadContext& ctx) {
  characterLimit = ctx.Int(j, "characterLimit", characterLimit);
  if (characterLimit < 0) ctx.FailAt("characterLimit", "must be 0 (no limit) or more");
  interactable = ctx.Bool(j, "interactable", interactable);
  password = ctx.Bool(j, "password", password);
  // Needs the limit read above. Listeners are not told, and Awake shows the text.
  text_ = Cut(ctx.String(j, "text", text_), characterLimit);
}

void InputField::OnPointerClick(PointerEvent& e) {
  if (!interactable || !GroupsAllowInteraction(node())) return;
  Focus();
  e.used = true;
}

void InputField::OnDisable() {
  // A hidden field no longer takes typed text; that is not the end of an edit.
  if (!focused_) return;
  // Cleared before the focus is released, so the OnFocusChanged(false) that follows returns early
  // and no end-edit listener runs.
  focused_ = false;
  if (World* w = world()) {
    if (w->input().focused() == this) w->input().SetFocus(nullptr);
  }
}

}  // namespace engine
