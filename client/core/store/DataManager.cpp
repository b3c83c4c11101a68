/*
 * Holds the one game state in memory and moves it to and from data.xml. SetDataFolder must run
 * first, since loading and saving fail while GameData::path is empty.
 */
#include "client/core/store/DataManager.h"

namespace Project::Common::Controllers {

using Zekora::Models::GameData;

void DataManager::SetDataFolder(const std::string& folder) {
  folder_ = folder;
  // "/a" and "/a/" both give "/a/data.xml".
  GameData::path =
      folder.empty() ? std::string("data.xml") : folder + (folder.back() == '/' ? "" : "/") + "data.xml";
}

const std::string& DataManager::DataFolder() {
  return folder_;
}

bool DataManager::SetDb(GameData data) {
  gameData = std::move(data);
  return gameData->Save();  // a failure is logged by the save itself
}

bool DataManager::ResetDb() {
  return SetDb(GameData{});
}

void DataManager::LoadAtStart() {
  // Loading into a local keeps a failed load from leaving a half-filled current state.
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
