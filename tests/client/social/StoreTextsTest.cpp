// The shop's texts: prices, accelerator descriptions and the video button's wait.
#include <gtest/gtest.h>

#include <clocale>
#include <locale>

#include "client/social/store/ShopController.h"

namespace social_test {
namespace {

using Zekora::Controllers::ShopController;
using Zekora::Serial::DateTime;

// Hours and minutes are rounded down, so 5 h 59 min reads as 5 hours and 59 min 59 s as 59
// minutes. Under a minute the label still says 1, never 0. At zero or in the past the button is
// free.
TEST(StoreTexts, VideoButtonCountsTheWaitInWholeHoursThenMinutes) {
  struct Case {
    std::int64_t secondsLeft;
    const char* label;
    bool enabled;
  };
  const Case cases[] = {
      {61 * 60, "1 ساعت تا ویدیو بعدی", false},
      {60 * 60, "1 ساعت تا ویدیو بعدی", false},
      {5 * 3600 + 59 * 60, "5 ساعت تا ویدیو بعدی", false},
      {59 * 60, "59 دقیقه تا ویدیو بعدی", false},
      {59 * 60 + 59, "59 دقیقه تا ویدیو بعدی", false},
      {20, "1 دقیقه تا ویدیو بعدی", false},
      {0, "ویدیو ببین جایزه بگیر", true},
      {-3600, "ویدیو ببین جایزه بگیر", true},
  };
  // Both times are passed in, so a fixed moment keeps the result apart from the machine's clock.
  const DateTime now = DateTime::FromCivil(2026, 12, 24, 12, 0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.secondsLeft);
    // Seconds are turned into ticks before they are added; -3600 gives a time one hour in the
    // past.
    DateTime next{now.ticks + c.secondsLeft * DateTime::kTicksPerSecond};
    // Starts as the opposite of what is expected, so the check fails if VideoLabel leaves it
    // unwritten.
    bool enabled = !c.enabled;
    EXPECT_EQ(ShopController::VideoLabel(next, now, enabled), c.label);
    EXPECT_EQ(enabled, c.enabled);
  }
}

// Commas go in from the right after every third digit, so 150 gets none and 1234567 gets two. The
// blank after the last word is part of the text.
TEST(StoreTexts, PricesAreGroupedByThousands) {
  struct Case {
    int price;
    const char* text;
  };
  const Case cases[] = {
      {15000, "15,000 سکه "}, {150, "150 سکه "}, {1000, "1,000 سکه "}, {1234567, "1,234,567 سکه "}};
  for (const Case& c : cases) EXPECT_EQ(ShopController::PriceText(c.price), c.text) << c.price;
  EXPECT_EQ(ShopController::PeriodText(3), "3روز");
}

// Fills in the JSON text and leaves itemsObjects alone, so the description has to be made from
// strItems.
Zekora::Models::ProductModel Product(const char* items) {
  Zekora::Models::ProductModel p;
  p.id = 7;
  p.strItems = items;
  return p;
}

// A zero decides which sentence is used: no coins gives the accelerator sentence, no accelerator
// the coin sentence, and neither zero the one that joins both.
TEST(StoreTexts, DescriptionSaysWhatTheProductGives) {
  struct Case {
    const char* items;
    const char* description;
  };
  const Case cases[] = {
      {R"({"coin": 0, "acc_amount": 1.5, "acc_period": 3})",
       "با خرید این محصول  سرعتت در ارتقاء سطح تا 3 روز آینده، 1.5 برابر میشه. "},
      {R"({"coin": 0, "acc_amount": 2, "acc_period": 1})",
       "با خرید این محصول  سرعتت در ارتقاء سطح تا 1 روز آینده، 2 برابر میشه. "},
      {R"({"coin": 500, "acc_amount": 2, "acc_period": 7})",
       "با خرید این محصول 500 سکه و تجربه 2 برابر برای 7 روز  دریافت میکنی."},
      {R"({"coin": 500, "acc_amount": 0, "acc_period": 0})", "با خرید این محصول 500 سکه دریافت میکنی."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ShopController::GetDiscription(Product(c.items)), c.description) << c.items;
}

TEST(StoreTexts, MultiplierKeepsAPointUnderAnyNumberFormat) {
  // A format whose decimal mark is not a point must not reach the player's text.
  const char* previous = std::setlocale(LC_ALL, nullptr);
  // Copied at once, since a later setlocale call may overwrite the string it points to.
  std::string saved = previous != nullptr ? previous : "C";
  for (const char* name : {"de_DE.UTF-8", "fa_IR.UTF-8", "C"}) {
    // A locale that is not installed is skipped; "C" exists everywhere, so at least one pass runs.
    if (std::setlocale(LC_ALL, name) == nullptr) continue;
    SCOPED_TRACE(name);
    EXPECT_EQ(ShopController::Multiplier(1.5f), "1.5");
    EXPECT_EQ(ShopController::Multiplier(2.f), "2");
    Zekora::Models::ProductItemsModel items;
    items.accAmount = 1.5f;
    items.accPeriod = 3;
    EXPECT_EQ(ShopController::PurchaseThanks(items),
              "خرید شما موفقیت آمیز بود و تجربه 1.5 برابر برای 3 روز  دریافت کردید.");
  }
  // The locale belongs to the whole process and would otherwise carry over into later tests.
  std::setlocale(LC_ALL, saved.c_str());
}

// Row titles count from zero: 0 is the first invitation, 2 the third, and 10 falls back to the
// number 11.
TEST(StoreTexts, InviteTextsCarryTheCode) {
  EXPECT_EQ(ShopController::InviteRowTitle(0), " دعوت اول");
  EXPECT_EQ(ShopController::InviteRowTitle(2), " دعوت سوم");
  // Beyond the ordinal words the row still gets a title.
  EXPECT_EQ(ShopController::InviteRowTitle(10), " دعوت 11");
  EXPECT_EQ(ShopController::InviteCodeLine("AB12"), " ﻦﮐ ﺕﻮﻋﺩ ﻭﺭ ﺕﺎﺘﺳﻭﺩ AB12 ﺪﮐ ﺎﺑ");
  const std::string text = ShopController::InvitationText("AB12");
  EXPECT_NE(text.find("یادت نره که کدAB12 رو در قسمت معرفت"), std::string::npos) << text;
}

}  // namespace
}  // namespace social_test
