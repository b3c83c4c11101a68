/*
 * Checks the play rules as pure functions: each test calls one function with fixed input and
 * compares the text, number or rows it returns, so no world or server is needed and no state
 * passes between tests. The cases cover time tokens, number and clock texts, accuracy, mean times,
 * record rows and the parsing of a difficulty. Most tests loop over a small table and print the
 * input on a mismatch, which tells the failing row.
 */
#include <gtest/gtest.h>

#include "client/matches/PlayRules.h"
#include "client/matches/PlaySettings.h"

namespace {
using namespace Zekora::Controllers;
using namespace Zekora::Controllers::PlayRules;

// The expected token is joined from three literals: 64 hex digits for the value, 64 for the id,
// then two per character of the value's text, so 12.5 ends in 31 32 2e 35. Swapping value and id
// would fail here.
TEST(TimeToken, DigestOfValueThenOfIdThenCharacterCodes) {
  EXPECT_EQ(EncodeTime(12.5f, "7"),
            "b902cc4550838229a710bfec4c38cbc7eb11082367a409df9135e7f007a96bda"
            "7902699be42c8a8e46fbbb4501726517e86b22c56a189f7625a6da49081b2451"
            "31322e35");
  // A whole value has no point; "3" is a single character code.
  EXPECT_EQ(EncodeTime(3.f, "42"),
            "4e07408562bedb8b60ce05c1decfe3ad16b72230967de01f640b7e4729b49fce"
            "73475cb40a568e8da8a045ced110137e159f890ac4da883b6b17dc651b3a8049"
            "33");
}

TEST(TimeToken, ValueTextHasAtMostSevenSignificantDigits) {
  struct Case {
    float value;
    const char* text;
  };
  // 14.333333 has eight digits and loses the last one, while 1234567 has exactly seven and must
  // not turn into exponent form.
  for (const Case& c : {Case{12.5f, "12.5"}, Case{3.f, "3"}, Case{0.1f, "0.1"}, Case{14.333333f, "14.33333"},
                        Case{123.456f, "123.456"}, Case{1234567.f, "1234567"}})
    EXPECT_EQ(GeneralNumber(c.value), c.text) << c.value;
}

TEST(ClockText, WholeSecondsThenHundredthsInSmallerSize) {
  struct Case {
    float seconds;
    const char* text;
  };
  // Hundredths are cut, not rounded: 4.999 shows 4 and .99, where rounding would give 5.00. A
  // negative time shows as zero.
  for (const Case& c : {Case{12.345f, "12<size=40> .34</size>"}, Case{0.f, "0<size=40> .00</size>"},
                        Case{75.5f, "75<size=40> .50</size>"}, Case{4.999f, "4<size=40> .99</size>"},
                        Case{-0.2f, "0<size=40> .00</size>"}})
    EXPECT_EQ(ClockText(c.seconds), c.text) << c.seconds;
}

TEST(PlayResult, AccuracyIsCutToAWholeNumber) {
  EXPECT_EQ(Accuracy(0, 0), 0);
  // Two right out of three is 66.67 percent, cut to 66.
  EXPECT_EQ(Accuracy(2, 1), 66);
  EXPECT_EQ(Accuracy(5, 0), 100);
  EXPECT_EQ(Accuracy(0, 4), 0);
}

TEST(PlayResult, MeanTimeDividesByAnswersOrByRightAnswers) {
  struct Case {
    float t;
    const char* category;
    int right, wrong;
    bool count;
    std::string text;
  };
  const std::string sec = " ثانیه";
  // The multi categories divide by all answers, 10 / (3 + 1) = 2.50; target_point divides by the
  // right ones alone, 10 / 4 = 2.50, whatever the 3 wrong.
  for (const Case& c :
       {Case{10, "multi_questions", 3, 1, false, "2.50" + sec},
        Case{10, "multi_items", 3, 1, false, "2.50" + sec},
        Case{10, "target_point", 4, 3, false, "2.50" + sec}, Case{9, "finish_time", 0, 2, true, "بدون پاسخ"},
        Case{9, "multi_questions", 0, 0, true, "بدون پاسخ"},
        Case{7, "finish_time", 2, 0, true, "3.50" + sec}})
    EXPECT_EQ(MeanTimeText(c.t, c.category, c.right, c.wrong, c.count), c.text) << c.category;
  // A time play with no right answer outside the multi categories writes a dash, not a division by zero.
  EXPECT_EQ(MeanTimeText(9, "target_point", 0, 3, false), "-");
}

TEST(PracticeRecords, RanksOneToThreeMarkTheirOwnRow) {
  // The entry after the first three is the player's own record. Its rank 2 marks the second row as
  // new, so no fourth row is added.
  std::vector<Zekora::Models::RecordModel> reply = {{10.5f, 1}, {11.f, 2}, {12.25f, 3}, {11.f, 2}};
  auto rows = RecordRows(reply, 0);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].medal, RecordRow::Medal::First);
  EXPECT_EQ(rows[1].medal, RecordRow::Medal::Second);
  EXPECT_EQ(rows[2].medal, RecordRow::Medal::Third);
  EXPECT_EQ(rows[2].time, "12.25 ث");
  EXPECT_FALSE(rows[0].isNew);
  EXPECT_TRUE(rows[1].isNew);
  EXPECT_FALSE(rows[2].isNew);
}

TEST(PracticeRecords, RankFourOrWorseAddsItsOwnRow) {
  std::vector<Zekora::Models::RecordModel> reply = {{5, 1}, {6, 2}, {7, 3}, {9.5f, 17}};
  auto rows = RecordRows(reply, 1);  // counts: no decimals
  ASSERT_EQ(rows.size(), 4u);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(rows[static_cast<size_t>(i)].isNew);
  EXPECT_EQ(rows[3].medal, RecordRow::Medal::Other);
  EXPECT_EQ(rows[3].rank, 17);
  // Without decimals the value is rounded, so 9.5 becomes 10.
  EXPECT_EQ(rows[3].time, "10");
  EXPECT_TRUE(rows[3].isNew);
  EXPECT_EQ(rows[0].time, "5");
}

TEST(PlaySettings, DifficultyFromNumberOrName) {
  struct Case {
    const char* text;
    PlayEnums::DifficultyMode mode;
  };
  for (const Case& c :
       {Case{"0", PlayEnums::DifficultyMode::Easy}, Case{"1", PlayEnums::DifficultyMode::Normal},
        Case{"Hard", PlayEnums::DifficultyMode::Hard}, Case{"2", PlayEnums::DifficultyMode::Hard},
        Case{"Normal", PlayEnums::DifficultyMode::Normal}})
    EXPECT_EQ(ParseDifficulty(c.text), c.mode) << c.text;
}

}  // namespace
