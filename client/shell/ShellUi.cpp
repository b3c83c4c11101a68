/*
 * Small helpers that the shell's screens use to play animations, set texts, find nodes, convert
 * points and delay calls. The ones that take a node to act on mostly accept null and do nothing,
 * so callers can pass a lookup's result straight in. ToSpace is the exception and needs both
 * nodes.
 */
#include "client/shell/ShellUi.h"

#include "engine/core/world.h"
#include "engine/ui/animator.h"
#include "engine/ui/text.h"

namespace Zekora::Controllers::Ui {

using engine::Node;

void PlayAnimation(Node* n, std::string_view state) {
  if (n == nullptr) return;
  // An Animator without this state does not end the search; the legacy animation gets its turn.
  if (auto* a = n->GetComponent<engine::Animator>(); a != nullptr && a->HasState(state)) {
    a->Play(state);
    return;
  }
  if (auto* l = n->GetComponent<engine::LegacyAnimation>()) l->Play(state);
}

void SetText(Node* n, const std::string& text) {
  if (n == nullptr) return;
  if (auto* t = n->GetComponent<engine::Text>()) t->SetText(text);
}

engine::Text* FirstText(Node* n) {
  return n == nullptr ? nullptr : n->GetComponentInChildren<engine::Text>();
}

Node* FindCanvas(Node* from) {
  for (Node* n = from; n != nullptr; n = n->parent())
    if (n->name() == "Canvas") return n;
  if (from != nullptr && from->world() != nullptr) {
    if (Node* c = from->world()->Find("Canvas")) return c;
    // Without a node named "Canvas", the world's screen node stands in.
    return &from->world()->screen();
  }
  return nullptr;
}

engine::Vec2 ToSpace(Node* from, engine::Vec2 p, Node* to) {
  return to->WorldToLocal(from->LocalToWorld(p));
}

bool HasPart(const Node* self, std::string_view name) {
  if (self == nullptr) return false;
  if (self->FindDescendant(name) != nullptr) return true;
  // Climbs to the node just below the root, so other top-level branches are not searched.
  const Node* top = self;
  while (top->parent() != nullptr && top->parent()->parent() != nullptr) top = top->parent();
  return top->FindDescendant(name) != nullptr;
}

namespace {
engine::Sequence Later(double seconds, Models::Function fn) {
  co_await engine::Wait(seconds);
  if (fn) fn();
}
}  // namespace

void RunAfter(Node* owner, double seconds, Models::Function fn, std::string label) {
  if (owner == nullptr || owner->world() == nullptr) return;
  owner->world()->StartSequence(owner, Later(seconds, std::move(fn)), std::move(label));
}

}  // namespace Zekora::Controllers::Ui
