/*
 * Puts the instruction for one mini-game and step into a text. Load gathers the hints from the
 * scene data, Awake indexes them by mini-game type, and ShowHint looks up miniGameName there, so
 * the name must be set before a call can find a hint. Awake itself already asks for step 0.
 */
#include "client/minigames/MiniGameHintController.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "client/core/store/DataManager.h"
#include "client/shell/ShellUi.h"
#include "engine/core/node.h"
#include "engine/core/registry.h"
#include "engine/ui/text.h"

namespace Zekora::Controllers {

using Project::Common::Controllers::DataManager;

void MiniGameHintController::Load(const nlohmann::json& j, engine::LoadContext& ctx) {
  auto it = j.find("miniGamesHints");
  if (it == j.end()) return;
  if (!it->is_array()) ctx.FailAt("miniGamesHints", "expected a list");
  for (const auto& h : *it) {
    HintModel m;
    m.miniGameType = ctx.String(h, "miniGameType");
    m.fontSize = ctx.Int(h, "fontSize", 0);
    m.positionY = ctx.Int(h, "positionY", 0);
    if (auto steps = h.find("hintSteps"); steps != h.end() && steps->is_array())
      for (const auto& s : *steps)
        if (s.is_string()) m.hintSteps.push_back(s.get<std::string>());
    miniGamesHints.push_back(std::move(m));
  }
}

void MiniGameHintController::Bind(engine::Binder& b) {
  if (Ui::HasPart(node(), "txtHint")) b("txtHint", txtHint);
  if (txtHint == nullptr) txtHint = node()->GetComponentInChildren<engine::Text>();
}

void MiniGameHintController::Awake() {
  // A type listed twice keeps its later entry.
  for (const auto& h : miniGamesHints) miniGamesHintsDict[h.miniGameType] = h;
  ShowHint(0);
}

void MiniGameHintController::ShowHint(int step) {
  if (txtHint == nullptr) return;
  const std::string& name = miniGameName;
  if (DataManager::gameData) {
    const auto& gd = *DataManager::gameData;
    const auto& played = gd.localData.playedMiniGames;
    bool seen = std::find(played.begin(), played.end(), name) != played.end();
    // The text is blanked unless the config says "with_text", and also for a player above level 3
    // who has played this game: at level 4 with it played nothing shows, at level 3 it still does.
    if (gd.remoteConfigs.miniGamesTutorial != "with_text" || (gd.user.level > 3 && seen)) {
      txtHint->SetText("");
      return;
    }
  }
  auto it = miniGamesHintsDict.find(name);
  // An unknown game or a step outside its list leaves the text as it was.
  if (it == miniGamesHintsDict.end() || step < 0 || step >= static_cast<int>(it->second.hintSteps.size()))
    return;
  txtHint->SetText(it->second.hintSteps[static_cast<size_t>(step)]);
  if (it->second.fontSize != 0) txtHint->style.fontSize = static_cast<float>(it->second.fontSize);
  if (it->second.positionY != 0) node()->rect.anchoredPosition.y = static_cast<float>(it->second.positionY);
}

}  // namespace Zekora::Controllers
