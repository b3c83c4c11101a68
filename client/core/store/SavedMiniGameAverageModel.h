/*
 * Holds a user name, a date string and a list of mini-game averages as one plain record, and lists
 * its fields for the serializer through Visit.
 */
#pragma once
// Kept in the store for older files; nothing fills or reads it.
#include <string>
#include <vector>

#include "client/core/models/MiniGames.h"
#include "client/core/serial/Fields.h"

namespace Zekora::Models {

struct SavedMiniGameAverageModel {
  static constexpr const char* kXmlName = "SavedMiniGameAverageModel";
  std::string username;
  std::string validDate;
  std::vector<MiniGameTypeModel> miniGameAverages;

  SavedMiniGameAverageModel() = default;
  SavedMiniGameAverageModel(std::string username_, std::string validDate_,
                            std::vector<MiniGameTypeModel> averages)
      : username(std::move(username_)),
        validDate(std::move(validDate_)),
        miniGameAverages(std::move(averages)) {}

  // Works with whatever serializer and visitor types are passed in. All three fields carry the
  // same kNoJson flag, so a field added here needs the same choice made for it.
  template <class S, class V>
  static void Visit(S& s, V& v) {
    NV_FIELD_F(username, nullptr, Serial::kNoJson);
    NV_FIELD_F(validDate, nullptr, Serial::kNoJson);
    NV_FIELD_F(miniGameAverages, nullptr, Serial::kNoJson);
  }
};

}  // namespace Zekora::Models
