#pragma once
// A page of the shell's pieces on a sample player, for looking at them in the window:
// `norvane --scene look` shows the one named by the scene's "show" field or by the
// NORVANE_LOOK environment variable (alert, question, connection, tooltip, tutorial,
// tutorial2, collect, cards, levelup, newgame, contact, developer, warning).
#include <string>

#include "engine/core/component.h"

namespace Zekora::Controllers {

class LookGallery : public engine::Behaviour {
 public:
  std::string show = "alert";
  void Load(const nlohmann::json& j, engine::LoadContext& ctx) override;
  void Start() override;
};

}  // namespace Zekora::Controllers
