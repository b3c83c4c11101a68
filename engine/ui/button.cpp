/*
 * Implements clickable controls: buttons, toggles with optional groups, and a drop-down. Pointer
 * handlers first check the control's own flag, its enabled state and the groups above it, then
 * change state, raise events and mark the event as used. The drop-down builds its open list out of
 * the same Button, Image and Text components, placed high in the tree so that it can cover its
 * surroundings. References to child nodes are filled in by Bind, by name, when they are not
 * already set.
 */
#include "engine/ui/button.h"

#include <nlohmann/json.hpp>

#include "engine/core/node.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/platform/audio.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace engine {

// Walks from the node itself up to the root and stops at the first group that forbids interaction.
// Disabled groups don't count.
bool GroupsAllowInteraction(const Node* node) {
  for (const Node* n = node; n; n = n->parent()) {
    bool stop = false;
    for (auto& c : n->components()) {
      SubtreeEffect e;
      if (!c->enabled() || !c->GetSubtreeEffect(e)) continue;
      if (!e.interactable) return false;
      // Ends the walk after this node and not at once, so a second group on the same node can
      // still forbid interaction.
      if (e.ignoreParents) stop = true;
    }
    if (stop) break;
  }
  return true;
}

// ---- Button

bool Button::IsInteractable() const {
  return interactable && isActiveAndEnabled() && GroupsAllowInteraction(node());
}

bool Button::Click() {
  if (!IsInteractable()) return false;
  if (!clickSound.empty()) GetAudioDevice().PlayEffect(clickSound, 1);
  // Nothing here touches the button after the listeners have run. Keep it that way: a listener may
  // destroy the button's node, as drop-down items do through Hide.
  onClick.Invoke();
  return true;
}

void Button::Load(const nlohmann::json& j, LoadContext& ctx) {
  interactable = ctx.Bool(j, "interactable", interactable);
  pressedScale = ctx.Float(j, "pressedScale", pressedScale);
  clickSound = ctx.ResourcePath(j, "clickSound");
}

void Button::OnPointerDown(PointerEvent&) {
  // The pressed_ check protects restScale_: with pressedScale 0.9, a second press would store the
  // shrunken 0.9 as the resting scale, and release would leave it there.
  if (!IsInteractable() || pressed_ || !node()) return;
  pressed_ = true;
  restScale_ = node()->rect.scale;
  node()->rect.scale = restScale_ * pressedScale;
}

void Button::OnPointerUp(PointerEvent&) {
  // Doesn't ask whether the button is interactable, so one that was locked while held still gets
  // its scale back.
  if (!pressed_ || !node()) return;
  pressed_ = false;
  node()->rect.scale = restScale_;
}

void Button::OnPointerClick(PointerEvent& e) {
  if (Click()) e.used = true;
}

void Button::OnDisable() {
  // A button hidden while held must not stay shrunk.
  if (pressed_ && node()) node()->rect.scale = restScale_;
  pressed_ = false;
}

// ---- Toggle

void ToggleGroup::Load(const nlohmann::json& j, LoadContext& ctx) {
  allowSwitchOff = ctx.Bool(j, "allowSwitchOff", allowSwitchOff);
}

// Looks at the direct parent alone, so the toggles of a group must be its immediate children.
ToggleGroup* Toggle::Group() const {
  Node* p = node() ? node()->parent() : nullptr;
  return p ? p->GetComponent<ToggleGroup>() : nullptr;
}

void Toggle::SetIsOn(bool on, bool notify) {
  // Setting the same value raises no event, which also ends the recursion if a listener sets the
  // value it was just told.
  if (on == isOn_) return;
  ToggleGroup* group = Group();
  if (!on && group && !group->allowSwitchOff) {
    // One of the group stays on: switching the current one off is refused.
    bool anotherOn = false;
    for (size_t i = 0; i < node()->parent()->childCount(); ++i) {
      auto* t = node()->parent()->Child(i)->GetComponent<Toggle>();
      if (t && t != this && t->isOn_) anotherOn = true;
    }
    if (!anotherOn) return;
  }
  // Set before any event, so listeners that read this toggle see the new state.
  isOn_ = on;
  if (graphic) graphic->SetActive(on);
  if (on && group) {
    Node* parent = node()->parent();
    for (size_t i = 0; i < parent->childCount(); ++i) {
      auto* t = parent->Child(i)->GetComponent<Toggle>();
      if (t && t != this && t->isOn_) {
        // Siblings are switched off before this toggle reports itself. Turning on B while A is on
        // sends A's false first, then B's true.
        t->isOn_ = false;
        if (t->graphic) t->graphic->SetActive(false);
        if (notify) t->onValueChanged.Invoke(false);
      }
    }
  }
  if (notify) onValueChanged.Invoke(on);
}

void Toggle::Bind(Binder&) {
  if (!graphic && node()) graphic = node()->FindDescendant("Checkmark");
}

void Toggle::Awake() {
  // Load sets isOn_ without touching the graphic, so the two are brought into line here.
  if (graphic) graphic->SetActive(isOn_);
}

void Toggle::Load(const nlohmann::json& j, LoadContext& ctx) {
  isOn_ = ctx.Bool(j, "isOn", isOn_);
  interactable = ctx.Bool(j, "interactable", interactable);
}

void Toggle::OnPointerClick(PointerEvent& e) {
  if (!interactable || !isActiveAndEnabled() || !GroupsAllowInteraction(node())) return;
  SetIsOn(!isOn_);
  // The click counts as used even when the group refused to switch the toggle off.
  e.used = true;
}

// ---- Dropdown

void Dropdown::SetValue(int index, bool notify) {
  int last = static_cast<int>(options.size()) - 1;
  // With no options last is -1; the inner max keeps the range at 0..0, since clamp needs its upper
  // bound not below the lower. With three options, index 7 becomes 2.
  int v = std::clamp(index, 0, std::max(0, last));
  bool changed = v != value_;
  value_ = v;
  // Runs even for an unchanged index, because the option's text may have changed.
  RefreshCaption();
  if (changed && notify) onValueChanged.Invoke(value_);
}

void Dropdown::AddOptions(const std::vector<std::string>& more) {
  options.insert(options.end(), more.begin(), more.end());
  RefreshCaption();
}

void Dropdown::ClearOptions() {
  options.clear();
  // Resets silently: onValueChanged isn't raised.
  value_ = 0;
  RefreshCaption();
}

void Dropdown::RefreshCaption() {
  if (!caption) return;
  // An empty list has value 0 but no option 0, so the caption becomes empty.
  caption->SetText(value_ >= 0 && value_ < static_cast<int>(options.size()) ? options[value_]
                                                                            : std::string());
}

// Inside a world the answer comes from the reference, as the list may have been destroyed with its
// layer; outside one, the raw pointer is all there is to go by.
Node* Dropdown::Alive(Node* raw, const NodeRef& ref) const {
  if (!raw) return nullptr;
  return listInWorld_ ? ref.Get() : raw;
}

Node* Dropdown::listNode() const {
  return Alive(list_, listRef_);
}

void Dropdown::Show() {
  if (isShown() || !node() || options.empty()) return;
  Vec2 size = node()->Size();
  // The scene layer the drop-down sits in (or the drop-down itself outside a world).
  Node* host = node();
  World* w = world();
  if (w) {
    while (host->parent() && host->parent() != &w->screen()) host = host->parent();
  }
  // False also for a drop-down that sits directly below the screen node, since the climb then ends
  // where it began.
  bool onLayer = host != node();

  blocker_ = host->CreateChild("Blocker");
  blocker_->overrideSorting = true;
  // One below the list's 30000, so the list's items stay above the blocker.
  blocker_->sortingOrder = 29999;
  if (onLayer) {
    blocker_->rect.anchorMin = {0, 0};
    blocker_->rect.anchorMax = {1, 1};
    blocker_->rect.sizeDelta = {0, 0};
  } else {
    // Here the parent is the drop-down itself, so stretching to it would cover just the control; a
    // very large fixed size is used instead.
    blocker_->rect.sizeDelta = {100000, 100000};
  }
  blocker_->AddComponent<Image>()->color = Color::Clear();
  auto* close = blocker_->AddComponent<Button>();
  // Keeps the blocker from shrinking while it is pressed.
  close->pressedScale = 1;
  close->AddListener([this] { Hide(); });

  list_ = host->CreateChild("Dropdown List");
  list_->overrideSorting = true;
  list_->sortingOrder = 30000;
  list_->rect.pivot = {0.5f, 1};
  // One row per option, each as tall as the control: four options at height 30 make 120.
  list_->rect.sizeDelta = {size.x, size.y * static_cast<float>(options.size())};
  Rect r = node()->LocalRect();
  // The list's pivot is its top centre, placed on the bottom centre of the control, so it hangs
  // below.
  list_->SetWorldPosition(node()->LocalToWorld({r.x + r.w / 2, r.y}));
  listInWorld_ = w != nullptr;
  listRef_ = NodeRef(list_);
  blockerRef_ = NodeRef(blocker_);

  auto* back = list_->AddComponent<Image>();
  back->color = Color::White();
  for (size_t i = 0; i < options.size(); ++i) {
    Node* item = list_->CreateChild("Item " + std::to_string(i));
    item->rect.anchorMin = {0, 1};
    item->rect.anchorMax = {1, 1};
    item->rect.pivot = {0.5f, 1};
    item->rect.sizeDelta = {0, size.y};
    // Rows go down from the top edge: at height 30, item 2 sits at -60.
    item->rect.anchoredPosition = {0, -size.y * static_cast<float>(i)};
    auto* bg = item->AddComponent<Image>();
    bg->color = static_cast<int>(i) == value_ ? Color{0.85f, 0.85f, 0.95f, 1} : Color::White();
    Node* label = item->CreateChild("Item Label");
    label->rect.anchorMin = {0, 0};
    label->rect.anchorMax = {1, 1};
    label->rect.sizeDelta = {0, 0};
    auto* t = label->AddComponent<Text>();
    if (caption) t->style = caption->style;
    // Must follow the style copy, which would otherwise bring back the caption's colour.
    t->style.color = Color::Black();
    t->SetText(options[i]);
    auto* b = item->AddComponent<Button>();
    int index = static_cast<int>(i);
    // The index is captured by value, so each item keeps its own. The value is set first: its
    // listeners run while the list is still open, and Hide then destroys the item that was
    // clicked.
    b->AddListener([this, index] {
      SetValue(index);
      Hide();
    });
  }
}

void Dropdown::Hide() {
  // Both nodes are resolved before the members are cleared, and the members are cleared before
  // anything is destroyed, so a repeated Hide finds nothing to do.
  Node* l = Alive(list_, listRef_);
  Node* b = Alive(blocker_, blockerRef_);
  list_ = blocker_ = nullptr;
  listRef_ = blockerRef_ = NodeRef();
  if (l) l->Destroy();
  if (b) b->Destroy();
}

void Dropdown::Bind(Binder&) {
  if (!caption && node()) {
    if (Node* n = node()->FindDescendant("Label")) caption = n->GetComponent<Text>();
  }
}

void Dropdown::Load(const nlohmann::json& j, LoadContext& ctx) {
  interactable = ctx.Bool(j, "interactable", interactable);
  if (auto it = j.find("options"); it != j.end()) {
    if (!it->is_array()) ctx.FailAt("options", "expected an array of texts");
    options.clear();
    for (auto& o : *it) {
      if (!o.is_string()) ctx.FailAt("options", "expected an array of texts");
      options.push_back(o.get<std::string>());
    }
  }
  // Comes after the options because they set the range; a saved value of 5 with three options
  // becomes 2.
  value_ = std::clamp(ctx.Int(j, "value", value_), 0, std::max(0, static_cast<int>(options.size()) - 1));
}

void Dropdown::OnPointerClick(PointerEvent& e) {
  if (!interactable || !isActiveAndEnabled() || !GroupsAllowInteraction(node())) return;
  e.used = true;
  if (isShown())
    Hide();
  else
    Show();
}

}  // namespace engine
