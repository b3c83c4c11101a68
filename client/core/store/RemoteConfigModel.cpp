/*
 * Fills the remote values from a lookup function and gives access to them by property name, as
 * text. FromRemote walks kRemoteKeys and hands each text to SetProperty, so the property names in
 * that table must match the ones compared here.
 */
#include "client/core/store/RemoteConfigModel.h"

#include <limits>

#include "client/core/serial/Numbers.h"

namespace Zekora::Models {
namespace {

// Parses into 64 bits and checks the range before narrowing, so "3000000000" is refused instead of
// wrapping. On failure `out` keeps its value.
bool ToInt(std::string_view text, int& out) {
  std::int64_t v = 0;
  if (!Serial::ParseInt(text, v) || v < std::numeric_limits<int>::min() ||
      v > std::numeric_limits<int>::max())
    return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace

RemoteConfigModel RemoteConfigModel::FromRemote(
    const std::function<std::string(std::string_view, std::string_view)>& lookup) {
  RemoteConfigModel m;
  // The result of SetProperty is ignored: "abc" for start_coin leaves startCoin at 1000.
  for (const RemoteKey& k : kRemoteKeys) m.SetProperty(k.property, lookup(k.key, k.defaultText));
  return m;
}

std::string RemoteConfigModel::GetProperty(std::string_view p) const {
  if (p == "startCoin") return std::to_string(startCoin);
  if (p == "miniGamesOrder") return miniGamesOrder;
  if (p == "miniGamesTutorial") return miniGamesTutorial;
  if (p == "freezeTime") return freezeTime;
  if (p == "productItems") return productItems;
  if (p == "botMethod") return botMethod;
  if (p == "tutorialType") return tutorialType;
  if (p == "ageClassify") return ageClassify ? "true" : "false";
  if (p == "scoringMethod") return std::to_string(scoringMethod);
  return {};
}

bool RemoteConfigModel::SetProperty(std::string_view p, std::string_view text) {
  if (p == "startCoin") return ToInt(text, startCoin);
  if (p == "scoringMethod") return ToInt(text, scoringMethod);
  if (p == "ageClassify") {
    // "True" and "1" count as false, and the call still succeeds.
    ageClassify = text == "true";
    return true;
  }
  // The text properties share one assignment and take any text as it is, even an empty one.
  std::string* target = p == "miniGamesOrder"      ? &miniGamesOrder
                        : p == "miniGamesTutorial" ? &miniGamesTutorial
                        : p == "freezeTime"        ? &freezeTime
                        : p == "productItems"      ? &productItems
                        : p == "botMethod"         ? &botMethod
                        : p == "tutorialType"      ? &tutorialType
                                                   : nullptr;
  if (!target) return false;
  target->assign(text);
  return true;
}

}  // namespace Zekora::Models
