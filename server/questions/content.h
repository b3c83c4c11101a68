#pragma once
// What the question records name, shared with the client's pictures and tables. A record
// only refers to these by id or name; the client draws them.

#include <array>
#include <string_view>

namespace norvane::questions::content {

// Trash: category ids 0..kTrashCategoryCount-1 index the client's bin table
// (0 paper, 1 plastic, 2 glass, 3 metal, 4 food waste, 5 batteries and electronics).
// Picture ids are category * 10 + variant, variant 1..kTrashVariants, so the picture
// "MiniGames/Content/Trash/23" is the third glass piece and its category is 23 / 10.
inline constexpr int kTrashCategoryCount = 6;
inline constexpr int kTrashVariants = 6;

// Hamburger: layer pictures are these names, plates the name + "P", the top bun the bread's
// name + "T". Layer 0 of a burger is always one of the breads.
inline constexpr std::array<std::string_view, 3> kBreads = {"bread1", "bread2", "bread3"};
inline constexpr std::array<std::string_view, 11> kFillings = {
    "meat", "cheese", "tomato", "lettuce", "onion", "pickle", "egg", "mushroom", "s1", "s2", "s3"};

// Find the winner: seat names and the questions asked after the deal.
inline constexpr std::array<std::string_view, 8> kPlayerNames = {"علی",  "سارا", "رضا",  "مریم",
                                                                 "حسین", "زهرا", "امیر", "نگار"};
// Whose cards add up to the most.
inline constexpr std::string_view kHighestSumQuestion =
    "مجموع کارت‌های کدام بازیکن از همه بیشتر است؟";
// Whose cards add up to the least.
inline constexpr std::string_view kLowestSumQuestion =
    "مجموع کارت‌های کدام بازیکن از همه کمتر است؟";
// Who held the single highest card.
inline constexpr std::string_view kHighestCardQuestion =
    "بزرگ‌ترین کارت در دست کدام بازیکن بود؟";
// Who won the most rounds (a round goes to its highest card).
inline constexpr std::string_view kMostRoundsQuestion = "کدام بازیکن در دورهای بیشتری برنده شد؟";

// Colour words: the client's colour table, by name.
inline constexpr std::array<std::string_view, 10> kColorNames = {
    "آبی", "قرمز", "سبز", "زرد", "سیاه", "صورتی", "بنفش", "نارنجی", "قهوه ای", "خاکستری"};

// Pairs: picture ids "1".."kPairsPictures" under "MiniGames/Content/Pairs/".
inline constexpr int kPairsPictures = 24;
// Single card: picture ids 1..kSingleCardPictures under "MiniGames/Content/SingleCard/";
// colour indices 0..6 index the client's seven-colour table, -1 is the play's random colour.
inline constexpr int kSingleCardPictures = 12;
inline constexpr int kHelperColorCount = 7;

// Exact change: every denomination, in the order that picks their colours. A question's
// coin_units is a prefix of this list, so a denomination keeps its colour at every level.
inline constexpr std::array<int, 7> kMoneyUnits = {500, 1000, 2000, 5000, 10000, 20000, 50000};

// Switch lanes: an obstacle line never reaches past half of the 1080-unit track, so the
// other lane always stays open.
inline constexpr int kSwitchHalfWidth = 540;

// Arrow: the screen slides in from one of this many positions (0 top, 1 right, 2 bottom, 3 left).
inline constexpr int kArrowSlidePositions = 4;

}  // namespace norvane::questions::content
