/*
 * Builds the analytics ids that depend on run-time values, sorts players into named bands and
 * reports single counters to the game server. The id functions and the band functions only return
 * text and keep no state. SendAnalyticsData is the one that sends: it formats the number through
 * ValueText, packs key and value into a form request and hands that to the current form sender.
 */
#include "client/core/helpers/AnalyticsHelper.h"

#include <cmath>

#include "client/core/helpers/Helper.h"
#include "client/core/serial/Numbers.h"
#include "client/core/store/ServerForm.h"
#include "engine/core/log.h"

namespace Zekora::Helpers {
namespace AnalyticsEvents {
namespace {
// Copies both parts into a new string, so the id stays valid after the caller's views are gone.
std::string Join(std::string_view a, std::string_view b) {
  std::string s(a);
  s += b;
  return s;
}
}  // namespace

std::string GuiClick(std::string_view pageKey) {
  return Join("GuiClick:", pageKey);
}
std::string GuiClickUserAvatar(std::string_view origin) {
  return Join("GuiClick:UserAvatar:", origin);
}
std::string GuiClickRestartMiniGame(std::string_view name) {
  return Join("GuiClick:RestartMiniGame:", name);
}
std::string Tutorial(std::string_view key) {
  return Join("Tutorial:", Helper::underscoreToCamelCase(key));
}
std::string Tutorial2(std::string_view key) {
  return Join("Tutorial2:", Helper::underscoreToCamelCase(key));
}
std::string GameSettingsMusic(bool on) {
  return on ? "GameSettings:Music:On" : "GameSettings:Music:Off";
}
std::string AvatarSelectItem(std::string_view part, int itemId) {
  std::string s = Join("Avatar:SelectItem:", part);
  s += ':';
  s += std::to_string(itemId);
  return s;
}
std::string AvatarByeItemSuccess(std::string_view item) {
  return Join("Avatar:ByeItem:Success:", item);
}
std::string AvatarByeItemNotEnoughCoin(std::string_view item) {
  return Join("Avatar:ByeItem:NotEnoughCoin:", item);
}
std::string GameStart(bool withBot) {
  return withBot ? "GameStart:WithBot" : "GameStart:WithHuman";
}
std::string SetReaction(std::string_view emojiName) {
  return Join("SetReaction:", emojiName);
}

// The kind comes first in the parameters but second in the id: "Score", "Exercise", "Memory",
// "Easy" gives "MiniGame:Exercise:Score:Memory:Easy". All four share one type, so swapped
// arguments still compile.
static std::string PlayId(std::string_view kind, std::string_view mode, std::string_view name,
                          std::string_view difficulty) {
  std::string s = "MiniGame:";
  s += mode;
  s += ':';
  s += kind;
  s += ':';
  s += name;
  s += ':';
  s += difficulty;
  return s;
}
std::string MiniGameScore(std::string_view mode, std::string_view name, std::string_view difficulty) {
  return PlayId("Score", mode, name, difficulty);
}
std::string MiniGameQuestionCount(std::string_view mode, std::string_view name, std::string_view difficulty) {
  return PlayId("QuestionCount", mode, name, difficulty);
}
std::string MiniGameTime(std::string_view mode, std::string_view name, std::string_view difficulty) {
  return PlayId("Time", mode, name, difficulty);
}
std::string NumbersOfPlayedSets(int count) {
  return "NumbersOfPlayedSets:" + std::to_string(count);
}
std::string GameResult(bool friendly, std::string_view result) {
  return Join(friendly ? "GameResult:FriendlyGame:" : "GameResult:RandomGame:", result);
}
std::string GameResultVsBots(std::string_view result) {
  return Join("GameResultVsBots:", result);
}
std::string FirstGameResult(std::string_view result) {
  return Join("FirstGameResult:", result);
}
std::string FirstGameTimes(int setNumber) {
  return "FirstGameTimes:" + std::to_string(setNumber);
}
std::string GameFinish(int number) {
  return "GameFinish:" + std::to_string(number);
}
std::string StoreAcceleratorOpenedBuyDialog(std::string_view product) {
  return Join("Store:Accelerator:OpenedBuyDialog:", product);
}
std::string StoreAcceleratorPurchased(std::string_view product) {
  return Join("Store:Accelerator:Purchased:", product);
}
std::string StoreAcceleratorNotEnoughCoin(std::string_view product) {
  return Join("Store:Accelerator:NotEnoughCoin:", product);
}
std::string ItemLevelUpToLevel(int level) {
  return "LevelUpToLevel" + std::to_string(level);
}
std::string ItemEventRewardsRank(int rank) {
  return "EventRewardsRank" + std::to_string(rank);
}
// Free text rather than a colon-separated id: "500", "timeout" and "guest" give "Game Initializing
// failed: 500 timeout user: guest". The parts go in unchanged, and an empty error leaves two
// spaces in a row.
std::string GameInitializingFailed(std::string_view status, std::string_view error,
                                   std::string_view username) {
  std::string s = "Game Initializing failed: ";
  s += status;
  s += ' ';
  s += error;
  s += " user: ";
  s += username;
  return s;
}

}  // namespace AnalyticsEvents

// 0 to 4 games give "Lazy", 5 to 19 "Active", and 20 or more "Addicted".
std::string AnalyticsHelper::Dimension1(int played) {
  if (played < 5) return "Lazy";
  if (played < 20) return "Active";
  return "Addicted";
}

// The middle band is what the two tests leave over: days 3 to 7. Day 8 is the first
// "ConstantUser".
std::string AnalyticsHelper::Dimension2(int days) {
  if (days <= 2) return "NewUser";
  if (days > 7) return "ConstantUser";
  return "StableUser";
}

// NaN and both infinities count as 0 and land in the lowest band. Without that check NaN would
// fail every comparison below and come out as "Clever".
std::string AnalyticsHelper::Dimension3(float score) {
  // Truncated towards zero, as an integer cast does.
  const double t = std::isfinite(score) ? std::trunc(static_cast<double>(score)) : 0.0;
  if (t < 10) return "Stupid";
  if (t < 20) return "Normal";
  if (t < 50) return "Adroit";
  // The top band is tested before the fallback, which leaves 50 to 99 for "Clever"; a score of 75
  // fails all four tests. The lower tests rely on their ascending order.
  if (t >= 100) return "Witted";
  return "Clever";
}

std::string AnalyticsHelper::ValueText(float value) {
  return Serial::FormatFloat(value);
}

// The owner is passed on to the sender together with the request.
void AnalyticsHelper::SendAnalyticsData(engine::Node* owner, std::string_view key, float value) {
  const Store::FormSender& send = Store::CurrentFormSender();
  // With no sender set, the counter is dropped here without a log line or a later retry.
  if (!send) return;
  // Formatted once, so the log shows exactly the text that was sent.
  std::string text = ValueText(value);
  Store::FormRequest request{
      std::string(kSendPath), "PUT", true, {{"key", std::string(key)}, {"value", text}}};
  // The callback keeps its own copies because the reply may arrive after this function has
  // returned, when the view in key may no longer be valid.
  send(owner, std::move(request), [k = std::string(key), text](Store::FormReply reply) {
    if (reply.ok) engine::LogInfo("SendAnalyticsData key:" + k + " value:" + text);
  });
}

}  // namespace Zekora::Helpers
