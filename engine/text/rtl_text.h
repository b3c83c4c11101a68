#pragma once
// Text that is shaped: Persian letters joined, mixed Persian, digits and Latin in
// their right visual order. The plain `Text` draws what it holds as stored (texts
// kept in presentation forms); this one takes ordinary Unicode.
#include "engine/ui/text.h"

namespace engine {

class RtlText : public Text {
 public:
  RtlText();
  void Load(const nlohmann::json& j, LoadContext& ctx) override;
  void Draw(DrawContext& ctx) const override;
};

}  // namespace engine
