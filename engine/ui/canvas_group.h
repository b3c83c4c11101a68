#pragma once
// Canvas group: fades a subtree and controls whether it takes pointer input.
// RectMask: clips its subtree (drawing and hits) to its own rectangle.
// SortingOverride: draws its node's subtree in a layer of its own.
#include "engine/core/component.h"

namespace engine {

class CanvasGroup : public Component {
 public:
  float alpha = 1;
  bool interactable = true;    // false: widgets below ignore taps (but still block them)
  bool blocksRaycasts = true;  // false: pointer input passes through the subtree
  bool ignoreParentGroups = false;
  void Load(const nlohmann::json& j, LoadContext& ctx) override;
  bool GetSubtreeEffect(SubtreeEffect& out) const override;
  bool ReadChannel(AnimChannel ch, float v[4]) const override;
  bool WriteChannel(AnimChannel ch, const float v[4]) override;
};

class RectMask : public Component {
 public:
  void Load(const nlohmann::json&, LoadContext&) override {}
  bool GetSubtreeEffect(SubtreeEffect& out) const override {
    out.clip = true;
    return true;
  }
};

// Sets the node's drawing-order override (the same as the node's "sorting" field),
// so a prefab can state it beside the other components.
class SortingOverride : public Component {
 public:
  bool overrideSorting = true;
  int sortingOrder = 0;
  void Apply();
  void Load(const nlohmann::json& j, LoadContext& ctx) override;
  void Awake() override { Apply(); }
};

}  // namespace engine
