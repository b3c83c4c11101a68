#pragma once
// Number and prize texts, colours, text checks, mini-game lookups and grid sizing.
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/models/Models.h"
#include "engine/core/math.h"

namespace Zekora::Helpers {

class Helper {
 public:
  using Color = engine::Color;

  // Green, yellow, blue, red, grey-blue, orange, purple.
  static const std::array<Color, 7> colors;
  // Persian ordinal words for 1st to 10th.
  static const std::array<std::string_view, 10> nums;

  // 1234567 -> "1,234,567".
  static std::string SeparatNumber(std::int64_t number);
  // Rich text of a reward: coin, then XP, then other prizes, each with its icon.
  static std::string GetPrizeText(const Models::RewardModel& reward);
  static Models::MiniGameTypeModel* FindMiniGameByID(int miniGameID);
  static Models::MiniGameTypeModel* FindMiniGameByBrainAndMiniGameType(int brainType, int miniGameType);
  // "RRGGBB" or "RRGGBBAA" (also "RGB"/"RGBA") without "#"; white when it does not parse.
  static Color ConvertStringToColor(std::string_view color);
  // `howMany` different colours of `colors`, in random order (at most seven).
  static std::vector<Color> GetRandomColor(int howMany);
  static std::vector<Color> GetRandomColor(int howMany, std::mt19937& random);
  // A text of Persian words: at least one Arabic-script letter, single blanks only right after
  // such letters, starting and ending with a letter, digit or underscore.
  static bool isPersianText(std::string_view text);
  // "choose_mini_game" -> "chooseMiniGame".
  static std::string underscoreToCamelCase(std::string_view name);
  // Column count for a grid of `numOfCells`: the middle divisor (the lower of the two middle
  // ones), or the count itself when it has no divisor between 2 and itself.
  static int FindBestColumnSize(int numOfCells);
};

}  // namespace Zekora::Helpers
