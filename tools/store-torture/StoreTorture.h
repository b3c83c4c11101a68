#pragma once
// Kills a process that saves the local store, over and over, and checks what is left on disk.
#include <cstdint>
#include <string>

#include "client/core/store/GameData.h"

namespace Zekora::Tools {

struct StoreTortureOptions {
  int kills = 1000;
  std::uint64_t seed = 0;  // 0: from the clock
  std::string folder;      // empty: a fresh temporary folder, removed afterwards
  bool verbose = false;
};

struct StoreTortureResult {
  int kills = 0;
  int damaged = 0;           // data.xml missing, unreadable, or not the exact text of a known state
  int wrongGeneration = 0;   // a whole state, but neither the one before nor the one after the save
  int keptOld = 0;           // the kill left the state from before the running save
  int tookNew = 0;           // the kill left the state the running save wrote
  int maxLeftoverFiles = 0;  // other files beside data.xml right after a kill
  int leftoverAtEnd = 0;     // other files beside data.xml after one more clean save
  int savesCompleted = 0;    // saves the children reported finished, over all kills
  int duringSave = 0;        // kills that struck while a save was running
  std::string firstFault;    // what went wrong first, for the report
  bool ok() const {
    return kills > 0 && damaged == 0 && wrongGeneration == 0 && leftoverAtEnd == 0 && maxLeftoverFiles <= 1;
  }
};

// A state the size of a busy player's: 200 matches of four sets, the whole mini-game catalogue,
// 500 avatar items, and some fields that depend on `generation` (one of them changes the file's
// length), so each generation has one exact text.
Models::GameData TortureState(std::int64_t generation);

StoreTortureResult RunStoreTorture(const StoreTortureOptions& options);

}  // namespace Zekora::Tools
