/*
 * Flattens a node tree into a list of items ready to draw, each with its accumulated transform,
 * alpha, clip and input flags. CollectDrawOrder seeds the root item, Visit recurses depth first
 * with a copy of the parent's item, and a final sort applies the layers.
 */
#include "engine/render/traverse.h"

#include <algorithm>

#include "engine/core/component.h"
#include "engine/core/node.h"

namespace engine {
namespace {

// The result is axis-aligned, so a rotated rect grows: a 2 by 2 square turned 45 degrees gives
// about 2.83 by 2.83.
Rect WorldBounds(const Affine2& m, const Rect& r) {
  Vec2 p[4] = {m.Apply({r.x, r.y}), m.Apply({r.x + r.w, r.y}), m.Apply({r.x + r.w, r.y + r.h}),
               m.Apply({r.x, r.y + r.h})};
  float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
  for (auto& q : p) {
    x0 = std::min(x0, q.x);
    x1 = std::max(x1, q.x);
    y0 = std::min(y0, q.y);
    y1 = std::max(y1, q.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

void Visit(Node* n, const VisitItem& parent, Vec2 parentSize, Vec2 parentPivot, std::vector<VisitItem>& out) {
  VisitItem item = parent;
  item.node = n;
  Vec2 size = n->rect.SizeIn(parentSize);
  item.toWorld = parent.toWorld * Affine2::TRS(n->rect.LocalPositionIn(parentSize, parentPivot),
                                               n->rect.rotation, n->rect.scale);
  if (n->overrideSorting) item.layer = n->sortingOrder;
  for (auto& c : n->components()) {
    SubtreeEffect e;
    if (!c->enabled() || !c->GetSubtreeEffect(e)) continue;
    if (e.ignoreParents) {
      // Replaces what came from the ancestors and also from this node's earlier components, so
      // component order matters.
      item.alpha = e.alpha;
      item.interactable = e.interactable;
      item.blocksPointer = e.blocksPointer;
    } else {
      item.alpha *= e.alpha;
      item.interactable = item.interactable && e.interactable;
      item.blocksPointer = item.blocksPointer && e.blocksPointer;
    }
    if (e.clip) {
      // The local origin lies at the pivot: size 100 by 40 with pivot (0.5, 0.5) starts at (-50,
      // -20).
      Vec2 m = -Mul(n->rect.pivot, size);
      Rect bounds = WorldBounds(item.toWorld, {m.x, m.y, size.x, size.y});
      item.clipWorld = item.clipped ? item.clipWorld.Intersect(bounds) : bounds;
      item.clipped = true;
    }
  }
  // Pushed after the effects, so they cover the node itself, and before the children, so a parent
  // precedes them.
  out.push_back(item);
  for (size_t i = 0; i < n->childCount(); ++i) {
    Node* c = n->Child(i);
    if (c->activeSelf() && !c->destroyed()) Visit(c, item, size, n->rect.pivot, out);
  }
}

}  // namespace

void CollectDrawOrder(Node& top, std::vector<VisitItem>& out) {
  out.clear();
  VisitItem root;
  root.node = &top;
  Vec2 size = top.Size();
  // Puts the top node's lower-left corner at the world origin; its own position, effects and
  // sorting override are not read.
  root.toWorld = Affine2::Translate(Mul(top.rect.pivot, size));
  out.push_back(root);
  for (size_t i = 0; i < top.childCount(); ++i) {
    Node* c = top.Child(i);
    if (c->activeSelf() && !c->destroyed()) Visit(c, root, size, top.rect.pivot, out);
  }
  // Layers: lower sorting orders first; within a layer the tree order stands.
  bool layered = false;
  for (auto& it : out)
    if (it.layer != 0) {
      layered = true;
      break;
    }
  if (layered)
    std::stable_sort(out.begin(), out.end(),
                     [](const VisitItem& a, const VisitItem& b) { return a.layer < b.layer; });
}

}  // namespace engine
