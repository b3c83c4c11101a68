#pragma once
// Walks the active tree in drawing order (the order of children, with nodes that
// override their sorting moved into their layer), gathering for each node what
// it inherits: transform, alpha, clip, and whether it can take pointer input.
#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class Node;

struct VisitItem {
  Node* node = nullptr;
  Affine2 toWorld;
  float alpha = 1;
  bool clipped = false;
  Rect clipWorld;  // world rect (y up)
  bool blocksPointer = true;
  bool interactable = true;
  int layer = 0;
};

void CollectDrawOrder(Node& top, std::vector<VisitItem>& out);

}  // namespace engine
