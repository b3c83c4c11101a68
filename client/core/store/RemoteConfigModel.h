#pragma once
// A/B values, with the defaults used until the analytics service delivers its own.
#include <functional>
#include <string>
#include <string_view>

#include "client/core/serial/Fields.h"

namespace Zekora::Models {

struct RemoteConfigModel {
  static constexpr const char* kXmlName = "RemoteConfigModel";
  int startCoin = 1000;
  std::string miniGamesOrder = "no_order";
  std::string miniGamesTutorial = "with_text";
  std::string freezeTime = "a";
  std::string productItems = "a";
  std::string botMethod = "new";
  std::string tutorialType = "new";  // "new" or "old"
  bool ageClassify = false;
  int scoringMethod = 0;

  // The remote keys and the text used when the service has none, in property order.
  struct RemoteKey {
    const char* key;
    const char* defaultText;
    const char* property;
  };
  static constexpr RemoteKey kRemoteKeys[] = {
      {"start_coin", "1000", "startCoin"},
      {"games_order", "no_order", "miniGamesOrder"},
      {"game_tutoril", "with_text", "miniGamesTutorial"},
      {"freeze_time", "a", "freezeTime"},
      {"product_item", "a", "productItems"},
      {"bot_method", "new", "botMethod"},
      {"tutorial_typ", "new", "tutorialType"},
      {"age_classify", "false", "ageClassify"},
      {"scoring_type", "0", "scoringMethod"},
  };

  // Reads the nine values through `lookup(key, defaultText)`. Integers that do not parse keep
  // the default; `ageClassify` is true exactly for the text "true".
  static RemoteConfigModel FromRemote(
      const std::function<std::string(std::string_view, std::string_view)>& lookup);

  // The property's value as text ("1000", "no_order", "true"), or empty for an unknown name.
  std::string GetProperty(std::string_view property) const;
  // Sets a property from text with the conversions above; false for an unknown name or a bad number.
  bool SetProperty(std::string_view property, std::string_view text);

  template <class S, class V>
  static void Visit(S& s, V& v) {
    using Serial::kKeepEmpty;
    using Serial::kNoJson;
    NV_FIELD_F(startCoin, nullptr, kNoJson);
    NV_FIELD_F(miniGamesOrder, nullptr, kNoJson | kKeepEmpty);
    NV_FIELD_F(miniGamesTutorial, nullptr, kNoJson | kKeepEmpty);
    NV_FIELD_F(freezeTime, nullptr, kNoJson | kKeepEmpty);
    NV_FIELD_F(productItems, nullptr, kNoJson | kKeepEmpty);
    NV_FIELD_F(botMethod, nullptr, kNoJson | kKeepEmpty);
    NV_FIELD_F(tutorialType, nullptr, kNoJson | kKeepEmpty);
    NV_FIELD_F(ageClassify, nullptr, kNoJson);
    NV_FIELD_F(scoringMethod, nullptr, kNoJson);
  }
};

}  // namespace Zekora::Models
