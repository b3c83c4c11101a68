#include "client/core/store/DataManager.h"

#include "engine/core/log.h"

namespace Project::Common::Controllers {

using Zekora::Models::GameData;

void DataManager::SetDataFolder(const std::string& folder) {
  folder_ = folder;
  GameData::path =
      folder.empty() ? std::string("data.xml") : folder + (folder.back() == '/' ? "" : "/") + "data.xml";
}

const std::string& DataManager::DataFolder() {
  return folder_;
}

bool DataManager::SetDb(GameData data) {
  gameData = std::move(data);
  std::string error;
  if (!gameData->Save(&error)) {
    engine::LogError("Saving data.xml failed: " + error);
    return false;
  }
  return true;
}

bool DataManager::ResetDb() {
  return SetDb(GameData{});
}

void DataManager::LoadAtStart() {
  GameData loaded;
  std::string error;
  if (GameData::Load(loaded, error)) gameData = std::move(loaded);
}

bool DataManager::LoadOrCreate() {
  GameData loaded;
  std::string error;
  if (GameData::Load(loaded, error)) {
    gameData = std::move(loaded);
    return false;
  }
  SetDb(GameData{});
  return true;
}

Zekora::Models::GameData& DataManager::Current() {
  if (!gameData) LoadOrCreate();
  return *gameData;
}

}  // namespace Project::Common::Controllers
