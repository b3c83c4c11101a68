#pragma once
// The long-lived holder of the current game state.
#include <optional>
#include <string>

#include "client/core/store/GameData.h"

namespace Project::Common::Controllers {

class DataManager {
 public:
  // The current state; empty before the first load. Every screen reads and changes it in
  // place and saves right after.
  static inline std::optional<Zekora::Models::GameData> gameData;

  // Points the store at `folder`/data.xml.
  static void SetDataFolder(const std::string& folder);
  static const std::string& DataFolder();

  // Makes `data` current and saves it at once. False when the save failed (the state is
  // current all the same).
  static bool SetDb(Zekora::Models::GameData data);
  // Makes a fresh state current and saves it (sign-out).
  static bool ResetDb();

  // First load when the holder is created: a failure leaves gameData as it was.
  static void LoadAtStart();
  // The welcome screen's load: reads data.xml, or, when it is missing or unreadable, installs
  // a fresh state (saved at once). True when a fresh state was created.
  static bool LoadOrCreate();
  // The current state for a screen that may open first (the game screen of a quick play):
  // when nothing is current yet it is read from data.xml, and a fresh one is made only when
  // the file is missing or unreadable, so a stored player is never overwritten by a blank one.
  static Zekora::Models::GameData& Current();

 private:
  static inline std::string folder_;
};

}  // namespace Project::Common::Controllers
