#pragma once
// Tappable widgets: button, toggle (with groups), drop-down.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/node.h"

namespace engine {

class Text;

// True when no canvas group above `node` makes it non-interactable.
bool GroupsAllowInteraction(const Node* node);

class Button : public Component {
 public:
  Event<> onClick;
  bool interactable = true;
  float pressedScale = 0.95f;  // the pressed state shrinks the button a little
  std::string clickSound;      // one-shot effect played on a tap

  int AddListener(std::function<void()> fn) { return onClick.Add(std::move(fn)); }
  void RemoveListener(int id) { onClick.Remove(id); }
  void RemoveAllListeners() { onClick.RemoveAll(); }
  int SetListener(std::function<void()> fn) { return onClick.Set(std::move(fn)); }

  bool IsInteractable() const;
  bool pressed() const { return pressed_; }
  // Runs the listeners as a tap would (when interactable).
  bool Click();

  void Load(const nlohmann::json& j, LoadContext& ctx) override;
  bool HandlesClick() const override { return true; }
  void OnPointerDown(PointerEvent& e) override;
  void OnPointerUp(PointerEvent& e) override;
  void OnPointerClick(PointerEvent& e) override;
  void OnDisable() override;

 private:
  bool pressed_ = false;
  Vec2 restScale_{1, 1};
};

class ToggleGroup : public Component {
 public:
  bool allowSwitchOff = false;
  void Load(const nlohmann::json& j, LoadContext& ctx) override;
};

class Toggle : public Component {
 public:
  Event<bool> onValueChanged;
  bool interactable = true;
  Node* graphic = nullptr;  // shown while on ("Checkmark" child unless set)

  bool isOn() const { return isOn_; }
  void SetIsOn(bool on, bool notify = true);

  void Bind(Binder& b) override;
  void Awake() override;
  void Load(const nlohmann::json& j, LoadContext& ctx) override;
  bool HandlesClick() const override { return true; }
  void OnPointerClick(PointerEvent& e) override;

 private:
  ToggleGroup* Group() const;
  bool isOn_ = false;
};

class Dropdown : public Component {
 public:
  Event<int> onValueChanged;
  std::vector<std::string> options;
  bool interactable = true;
  Text* caption = nullptr;  // child "Label" unless set

  int value() const { return value_; }
  void SetValue(int index, bool notify = true);
  void AddOptions(const std::vector<std::string>& more);
  void ClearOptions();
  // The open list "Dropdown List" with one "Item N" button per option. It hangs
  // below the drop-down but lives at the top of the scene, so no scroll view's mask
  // cuts it off; a see-through "Blocker" under it closes it on a tap beside it.
  void Show();
  void Hide();
  bool isShown() const { return listNode() != nullptr; }
  Node* listNode() const;

  void Bind(Binder& b) override;
  void Awake() override { RefreshCaption(); }
  void Load(const nlohmann::json& j, LoadContext& ctx) override;
  bool HandlesClick() const override { return true; }
  void OnPointerClick(PointerEvent& e) override;
  void OnDisable() override { Hide(); }
  void OnDestroy() override { Hide(); }

 private:
  void RefreshCaption();
  Node* Alive(Node* raw, const NodeRef& ref) const;
  int value_ = 0;
  Node* list_ = nullptr;
  Node* blocker_ = nullptr;
  NodeRef listRef_, blockerRef_;  // the list outlives nothing: checked before use
  bool listInWorld_ = false;
};

}  // namespace engine
