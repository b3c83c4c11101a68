#include "client/core/store/GameData.h"

#include <set>

#include "client/core/serial/Xml.h"
#include "client/core/store/AtomicFile.h"
#include "client/core/store/DataManager.h"
#include "engine/core/log.h"

namespace Zekora::Models {

std::string GameData::path;

std::string GameData::ToXmlText() const {
  return Serial::ToXml(*this, "GameData");
}

namespace {

// Failures already reported since the last save that worked. A full or failing disk makes
// every save fail the same way, and saves run many times a minute: each kind of failure is
// logged once, and once more only after a save has worked in between.
std::set<std::string>& ReportedSaveFailures() {
  static std::set<std::string> reported;
  return reported;
}

}  // namespace

bool GameData::Save(std::string* error) const {
  std::string why;
  if (path.empty()) {
    why = "no data folder is set";
  } else if (Store::WriteFileAtomically(path, ToXmlText(), why)) {
    if (!ReportedSaveFailures().empty()) {
      ReportedSaveFailures().clear();
      engine::LogInfo("data.xml is saved again");
    }
    return true;
  }
  if (ReportedSaveFailures().insert(why).second) engine::LogError("Saving data.xml failed: " + why);
  if (error) *error = why;
  return false;
}

bool GameData::Load(GameData& out, std::string& error) {
  if (path.empty()) {
    error = "no data folder is set";
    return false;
  }
  std::string text;
  if (!Store::ReadWholeFile(path, text, error)) return false;
  return LoadFromText(text, out, error);
}

bool GameData::LoadFromText(std::string_view text, GameData& out, std::string& error) {
  return Serial::FromXml(text, "GameData", out, error);
}

MiniGameTypeModel* GameData::getMiniGameTypeInfo(std::vector<MiniGameTypeModel>& list, int id, int brainType,
                                                 int minigameType) {
  for (MiniGameTypeModel& m : list) {
    if (id != -1 && m.id == id) return &m;
    if (brainType != -1 && minigameType != -1 && m.brainType == brainType && m.miniGameType == minigameType)
      return &m;
  }
  return nullptr;
}

MiniGameTypeModel* GameData::getMiniGameTypeInfo(int id, int brainType, int minigameType) {
  auto& data = Project::Common::Controllers::DataManager::gameData;
  if (!data) return nullptr;
  return getMiniGameTypeInfo(data->miniGameTypes, id, brainType, minigameType);
}

}  // namespace Zekora::Models
