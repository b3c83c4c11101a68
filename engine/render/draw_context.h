#pragma once
// What a component's Draw gets: where its node sits on the screen and the
// inherited alpha and clip, plus the list to add to.
#include "engine/render/draw_list.h"

namespace engine {

class Node;

struct DrawContext {
  DrawList* list = nullptr;
  const Node* node = nullptr;
  Affine2 toScreen;  // node local (y up) -> screen (y down)
  float alpha = 1;   // product of the canvas groups above
  bool clipped = false;
  Rect clip;             // screen rect
  bool greyOut = false;  // set by a grey-out effect above

  // Appends a command for `local` with geometry, clip and node filled in.
  DrawCommand& Add(DrawKind kind, const Rect& local) const {
    DrawCommand& c = list->commands.emplace_back();
    c.kind = kind;
    c.local = local;
    c.transform = toScreen;
    c.corners[0] = toScreen.Apply({local.x, local.y + local.h});
    c.corners[1] = toScreen.Apply({local.x + local.w, local.y + local.h});
    c.corners[2] = toScreen.Apply({local.x + local.w, local.y});
    c.corners[3] = toScreen.Apply({local.x, local.y});
    c.clipped = clipped;
    c.clip = clip;
    c.greyOut = greyOut;
    c.node = node;
    return c;
  }
};

}  // namespace engine
