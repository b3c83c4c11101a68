#pragma once
// A one-line text entry. Typed characters pass through the validation hook,
// which may refuse one (return 0) or put another in its place.
#include <functional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/event.h"

namespace engine {

class Text;

class InputField : public Component {
 public:
  // (text so far, insertion index in characters, the typed character) -> character to insert, 0 to refuse.
  std::function<char32_t(const std::string& text, int index, char32_t added)> onValidateInput;
  Event<const std::string&> onValueChanged;
  Event<const std::string&> onEndEdit;
  int characterLimit = 0;  // 0: no limit; counted in characters, not bytes
  bool interactable = true;
  bool password = false;          // shown as '*'
  Text* textComponent = nullptr;  // child "Text" unless set
  Node* placeholder = nullptr;    // child "Placeholder" unless set

  const std::string& text() const { return text_; }
  // Sets the text without validation (still cut to the limit); notifies on a change.
  void SetText(std::string text);
  bool focused() const { return focused_; }
  // Takes the keyboard focus: typed text comes here until editing ends.
  void Focus();
  // Ends editing (Enter, or a press elsewhere): the end-edit listeners run once.
  void EndEdit();
  // Typing: each character goes through the limit and the validation hook.
  void Type(std::string_view utf8);
  void Backspace();

  void Bind(Binder& b) override;
  void Awake() override { Refresh(); }
  void Load(const nlohmann::json& j, LoadContext& ctx) override;
  bool HandlesClick() const override { return true; }
  void OnPointerClick(PointerEvent& e) override;
  void OnDisable() override;
  void OnText(std::string_view utf8) override { Type(utf8); }
  void OnKey(Key key) override;
  void OnFocusChanged(bool focused) override;
  // What was typed (a password field's stars are only on its text child).
  const std::string* DisplayedText() const override { return &text_; }

 private:
  void Refresh();
  std::string text_;
  bool focused_ = false;
};

}  // namespace engine
