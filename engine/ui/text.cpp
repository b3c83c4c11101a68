/*
 * Holds a text string with its style and turns them into a cached layout that both measuring and
 * drawing use. Loading, SetText and colour animation change only the stored values; the layout is
 * rebuilt on the next GetLayout call that finds a difference. Drawing emits one command that
 * refers to that cached layout.
 */
#include "engine/ui/text.h"

#include <nlohmann/json.hpp>

#include "engine/core/node.h"
#include "engine/core/registry.h"
#include "engine/render/draw_context.h"
#include "engine/ui/colour_channel.h"

namespace engine {

void Text::SetText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  layoutValid_ = false;
}

// The style is public and the node can be resized without notice, so the cache is checked against
// the text and style it was built from, not only the flag. A wrap width of 0 stands for wrapping
// off, no node, or a node without positive width; a 200 wide node with wrap on gives 200.
const TextLayout& Text::GetLayout() const {
  TextStyle want = style;
  want.wrapWidth = wrap && node() ? std::max(0.f, node()->Size().x) : 0.f;
  if (!layoutValid_ || !(want == layoutStyle_) || layoutText_ != text_) {
    layout_ = GetTextLayouter().Layout(text_, want);
    layoutStyle_ = want;
    layoutText_ = text_;
    layoutValid_ = true;
  }
  return layout_;
}

Vec2 Text::PreferredSize() const {
  return GetLayout().size;
}

void Text::Load(const nlohmann::json& j, LoadContext& ctx) {
  text_ = ctx.String(j, "text", text_);
  style.fontSize = ctx.Float(j, "fontSize", style.fontSize);
  if (style.fontSize <= 0) ctx.FailAt("fontSize", "must be above 0");
  style.bold = ctx.Bool(j, "bold", style.bold);
  style.color = ctx.Colour(j, "color", style.color);
  // Read after the colour, so a separate "alpha" replaces the alpha that "color" brought; without
  // it that alpha stays.
  style.color.a = ctx.Float(j, "alpha", style.color.a);
  style.lineSpacing = ctx.Float(j, "lineSpacing", style.lineSpacing);
  style.richText = ctx.Bool(j, "richText", style.richText);
  wrap = ctx.Bool(j, "wrap", wrap);
  raycastTarget = ctx.Bool(j, "raycastTarget", raycastTarget);
  std::string a = ctx.String(j, "align", "");
  if (!a.empty()) {
    // "upperLeft" ... "lowerRight", or only the horizontal part ("center").
    static const struct {
      const char* name;
      HAlign h;
      VAlign v;
      bool hasV;
    } kAligns[] = {{"upperLeft", HAlign::Left, VAlign::Top, true},
                   {"upperCenter", HAlign::Center, VAlign::Top, true},
                   {"upperRight", HAlign::Right, VAlign::Top, true},
                   {"middleLeft", HAlign::Left, VAlign::Middle, true},
                   {"middleCenter", HAlign::Center, VAlign::Middle, true},
                   {"middleRight", HAlign::Right, VAlign::Middle, true},
                   {"lowerLeft", HAlign::Left, VAlign::Bottom, true},
                   {"lowerCenter", HAlign::Center, VAlign::Bottom, true},
                   {"lowerRight", HAlign::Right, VAlign::Bottom, true},
                   {"left", HAlign::Left, VAlign::Top, false},
                   {"center", HAlign::Center, VAlign::Top, false},
                   {"right", HAlign::Right, VAlign::Top, false}};
    bool found = false;
    for (auto& k : kAligns)
      if (a == k.name) {
        style.hAlign = k.h;
        // "center" alone changes only the horizontal side and keeps the vertical alignment already
        // set, while "upperCenter" sets both.
        if (k.hasV) style.vAlign = k.v;
        found = true;
      }
    if (!found) ctx.FailAt("align", "unknown alignment \"" + a + "\"");
  }
  layoutValid_ = false;
}

bool Text::ReadChannel(AnimChannel ch, float v[4]) const {
  return ReadColour(style.color, ch, v);
}
bool Text::WriteChannel(AnimChannel ch, const float v[4]) {
  return WriteColour(style.color, ch, v);
}

void Text::Draw(DrawContext& ctx) const {
  if (!node() || text_.empty()) return;
  // Must come before layoutStyle_ is read below, since this call is what brings it up to date.
  const TextLayout& layout = GetLayout();
  // The command's rect is the laid-out box placed by the alignment, so the
  // backend draws the glyphs from its top-left corner.
  DrawCommand& c = ctx.Add(DrawKind::Text, AlignLayoutBox(node()->LocalRect(), layout, layoutStyle_));
  c.color = style.color.WithAlpha(style.color.a * ctx.alpha);
  // Points into this component's cache, so the component must outlive the command and a rebuilt
  // layout shows through it.
  c.text = &layout;
}

}  // namespace engine
