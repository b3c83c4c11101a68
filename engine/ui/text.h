#pragma once
// Text drawn as stored (pre-shaped Persian in presentation forms is drawn
// unchanged). The media library's RtlText derives from it and sets style.shape.
#include <string>

#include "engine/core/component.h"
#include "engine/render/text_layout.h"

namespace engine {

class Text : public Component {
 public:
  TextStyle style;
  bool wrap = true;
  bool raycastTarget = false;

  const std::string& text() const { return text_; }
  void SetText(std::string text);
  Color color() const { return style.color; }
  void SetColor(Color c) { style.color = c; }

  // The layout for the node's current width (cached).
  const TextLayout& GetLayout() const;
  Vec2 PreferredSize() const override;

  void Load(const nlohmann::json& j, LoadContext& ctx) override;
  void Draw(DrawContext& ctx) const override;
  bool IsPointerTarget() const override { return raycastTarget; }
  const std::string* DisplayedText() const override { return &text_; }
  bool ReadChannel(AnimChannel ch, float v[4]) const override;
  bool WriteChannel(AnimChannel ch, const float v[4]) override;

 private:
  std::string text_;
  mutable TextLayout layout_;
  mutable bool layoutValid_ = false;
  mutable TextStyle layoutStyle_;
  mutable std::string layoutText_;
};

}  // namespace engine
