/*
 * Draws shaped text as a Text component, with shaping kept on through construction and loading, by
 * passing the layout and its aligned box to the draw context.
 */
#include "engine/text/rtl_text.h"

#include "engine/core/node.h"
#include "engine/render/draw_context.h"

namespace engine {

RtlText::RtlText() {
  style.shape = true;
  // Persian reads from the right.
  style.hAlign = HAlign::Right;
}

void RtlText::Load(const nlohmann::json& j, LoadContext& ctx) {
  Text::Load(j, ctx);
  // Set after the base load, so shaping stays on whatever the loaded style says.
  style.shape = true;
}

void RtlText::Draw(DrawContext& ctx) const {
  if (!node() || text().empty()) return;
  const TextLayout& layout = GetLayout();
  TextStyle placed = style;
  placed.wrapWidth = wrap ? std::max(0.f, node()->Size().x) : 0.f;
  DrawCommand& c = ctx.Add(DrawKind::Text, AlignLayoutBox(node()->LocalRect(), layout, placed));
  c.color = style.color.WithAlpha(style.color.a * ctx.alpha);
  c.text = &layout;
}

}  // namespace engine
