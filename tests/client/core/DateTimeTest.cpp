// Dates from the server's replies and from the local store: a day the calendar does not have
// is refused by both readers instead of rolling over into the next month.
#include <gtest/gtest.h>

#include <string>

#include "client/core/models/Models.h"
#include "client/core/serial/DateTime.h"
#include "client/core/serial/Json.h"
#include "client/core/store/GameData.h"

namespace {

using Zekora::Serial::DateTime;

// Each text must be refused alike as a reply's date and as the store's date.
void ExpectRefusedEverywhere(const std::string& text) {
  DateTime parsed;
  EXPECT_FALSE(DateTime::Parse(text, parsed)) << "read as " << parsed.ToIso();

  Zekora::Models::EventHistoryModel event;
  std::string error;
  EXPECT_FALSE(Zekora::Serial::Decode(R"({"date":")" + text + R"("})", event, error));
  EXPECT_EQ(error, "date: expected a date-time, got a string");

  Zekora::Models::GameData data;
  error.clear();
  EXPECT_FALSE(Zekora::Models::GameData::LoadFromText(
      "<GameData><LocalData><nextTimeToSeeVideoAd>" + text + "</nextTimeToSeeVideoAd></LocalData></GameData>",
      data, error));
  EXPECT_NE(error.find("nextTimeToSeeVideoAd"), std::string::npos) << error;
}

TEST(Dates, ImpossibleDatesAndTimesAreRefused) {
  const char* refused[] = {
      "2024-02-30",                 // February has no 30th
      "2024-02-31",                 // would become 2 March
      "2023-02-29",                 // not a leap year
      "2100-02-29",                 // centuries are not leap years unless divisible by 400
      "2024-04-31",                 // April has 30 days
      "2024-06-31T10:00:00",        // the same with a time
      "2024-11-31T00:00:00Z",       // and in UTC
      "2024-09-31T12:00:00+03:30",  // and with an offset
      "2024-13-01",
      "2024-00-10",
      "2024-01-00",
      "2024-01-32",
      "0000-01-01",  // before the first year
      "2024-01-01T24:00",
      "2024-01-01T10:60",
      "2024-01-01T10:00:60",
      "2024-01-01T10:00+24:00",
      "2024-01-01T10:00+03:60",
      "2024-1-01",
      "2024-01-01X",
      "",
  };
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    ExpectRefusedEverywhere(text);
  }
}

TEST(Dates, RealDatesAtTheEdgesOfTheCalendarAreRead) {
  const std::pair<const char*, const char*> accepted[] = {
      {"2024-02-29", "2024-02-29T00:00:00.0000000"},
      {"2000-02-29T23:59:59.9999999Z", "2000-02-29T23:59:59.9999999Z"},
      {"2024-04-30T10:00:00", "2024-04-30T10:00:00.0000000"},
      {"2024-12-31T23:30:00-01:00", "2025-01-01T00:30:00.0000000Z"},
      {"2024-03-01T02:00:00+03:30", "2024-02-29T22:30:00.0000000Z"},
      {"0001-01-01", "0001-01-01T00:00:00.0000000"},
      {"9999-12-31", "9999-12-31T00:00:00.0000000"},
  };
  for (const auto& [text, iso] : accepted) {
    SCOPED_TRACE(text);
    DateTime parsed;
    ASSERT_TRUE(DateTime::Parse(text, parsed));
    EXPECT_EQ(parsed.ToIso(), iso);
    Zekora::Models::EventHistoryModel event;
    std::string error;
    ASSERT_TRUE(Zekora::Serial::Decode(R"({"date":")" + std::string(text) + R"("})", event, error)) << error;
    EXPECT_EQ(event.date, parsed);
  }
  EXPECT_EQ(DateTime::FromCivil(1, 1, 1).ticks, 0);
  EXPECT_EQ(DateTime::FromCivil(1970, 1, 1).ticks, DateTime::kUnixEpochTicks);
}

}  // namespace
