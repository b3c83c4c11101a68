#include "client/core/store/GameData.h"

#include "client/core/serial/Xml.h"
#include "client/core/store/AtomicFile.h"
#include "client/core/store/DataManager.h"

namespace Zekora::Models {

std::string GameData::path;

std::string GameData::ToXmlText() const {
  return Serial::ToXml(*this, "GameData");
}

bool GameData::Save(std::string* error) const {
  std::string why;
  if (path.empty()) {
    why = "no data folder is set";
  } else if (Store::WriteFileAtomically(path, ToXmlText(), why)) {
    return true;
  }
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
