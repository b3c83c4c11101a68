/*
 * Passes a group's fade and input switches to whoever collects subtree effects, lets animations
 * read and write the fade, and copies a drawing-order override from its component onto the node.
 */
#include "engine/ui/canvas_group.h"

#include <nlohmann/json.hpp>

#include "engine/core/node.h"
#include "engine/core/registry.h"

namespace engine {

void CanvasGroup::Load(const nlohmann::json& j, LoadContext& ctx) {
  // Kept within 0 to 1 here and in WriteChannel, so a tween that overshoots to 1.2 leaves 1.
  alpha = std::clamp(ctx.Float(j, "alpha", alpha), 0.f, 1.f);
  interactable = ctx.Bool(j, "interactable", interactable);
  blocksRaycasts = ctx.Bool(j, "blocksRaycasts", blocksRaycasts);
  ignoreParentGroups = ctx.Bool(j, "ignoreParentGroups", ignoreParentGroups);
}

bool CanvasGroup::GetSubtreeEffect(SubtreeEffect& out) const {
  out.alpha = alpha;
  out.interactable = interactable;
  out.blocksPointer = blocksRaycasts;
  out.ignoreParents = ignoreParentGroups;
  return true;
}

bool CanvasGroup::ReadChannel(AnimChannel ch, float v[4]) const {
  if (ch != AnimChannel::Alpha) return false;
  v[0] = alpha;
  return true;
}

bool CanvasGroup::WriteChannel(AnimChannel ch, const float v[4]) {
  if (ch != AnimChannel::Alpha) return false;
  alpha = std::clamp(v[0], 0.f, 1.f);
  return true;
}

void SortingOverride::Apply() {
  if (!node()) return;
  node()->overrideSorting = overrideSorting;
  node()->sortingOrder = sortingOrder;
}

void SortingOverride::Load(const nlohmann::json& j, LoadContext& ctx) {
  overrideSorting = ctx.Bool(j, "overrideSorting", overrideSorting);
  sortingOrder = ctx.Int(j, "sortingOrder", sortingOrder);
  // The node holds its own copy of both values, so a field changed later needs another Apply to
  // reach it.
  Apply();
}

}  // namespace engine
