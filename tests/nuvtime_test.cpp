/*
 * Tests the NuvTime reading of date and time texts, from single scan steps up to whole conversions
 * into epoch seconds and their low 32 bits. Parameterized tests run the shared case tables through
 * TextToDateTime, TextToTime, DateTextToEpochSeconds and FailureMessage, while table-driven tests
 * pin each helper's result and where it leaves the scan position. Fixture-based tests share one
 * state, StartupState, which applies the start-up settings and pins the clock year to 2025 before
 * each test and restores both afterwards. Tests that change the clock year or the settings rely on
 * that restore so later tests see the same state. The plain TEST cases call helpers without any
 * fixture state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>

#include "NuvTime/NuvTime.h"
#include "platform/clock.h"
#include "platform/mark_compare.h"
#include "tests/case_printers.h"
#include "tests/date_cases.h"

namespace sqlglean::NuvTime {
namespace {

using sqlglean_cases::DateCase;
using sqlglean_cases::DayValueCase;
using sqlglean_cases::EpochCase;
using sqlglean_cases::FailureMessageCase;
using sqlglean_cases::TextCaseName;

// The year the shared tables assume for the local clock.
constexpr int kTableClockYear = 2025;

// The state a call meets in the loaded library, with the clock pinned to the
// tables' year; afterwards the real clock comes back and the start-up
// settings stay, whatever the test changed.
class StartupState {
 public:
  // Runs before every fixture test, so a test never sees the clock or settings an earlier test
  // left behind. Texts without a year depend on this: "7-14" reads as 2025-07-14, day value 45852.
  StartupState() {
    ApplyStartupSettings();
    platform::SetCurrentYearForTesting(kTableClockYear);
  }
  // Re-applies the start-up settings because some tests switch to the initial ones, and passes 0,
  // which hands the year back to the real clock.
  ~StartupState() {
    ApplyStartupSettings();
    platform::SetCurrentYearForTesting(0);
  }
  // Copying is deleted so that each fixture pins and restores the state exactly once.
  StartupState(const StartupState&) = delete;
  StartupState& operator=(const StartupState&) = delete;
};

// Holding the state as a member ties its lifetime to the test: the constructor runs before the
// test body and the destructor after it.
class NuvTimeTest : public testing::Test {
 private:
  StartupState state_;
};

// Gives parameterized tests the same pinned state as NuvTimeTest, for any row type of the shared
// tables.
template <typename Row>
class CaseTest : public testing::TestWithParam<Row> {
 private:
  StartupState state_;
};

// ---------------------------------------------------------------------------
// The shared tables

using DateCaseTest = CaseTest<DateCase>;

TEST_P(DateCaseTest, TextToDateTimeGivesTheTableParts) {
  const DateCase& row = GetParam();
  // On refused rows the table holds day 0 and fraction 0, so these exact comparisons also check
  // what a failed reading returns.
  const DateTimeParts parts = TextToDateTime(row.text);
  EXPECT_EQ(parts.ok, row.accepted);
  // Refused rows hold 0 and 0, what a failed reading gives.
  EXPECT_EQ(parts.day, row.day);
  EXPECT_EQ(parts.fraction, row.fraction);
  // A valid text never fails to convert, and an invalid one never converts.
  EXPECT_EQ(DateTextToEpochSeconds(row.text).ok, row.accepted);
}

// All three tables run this same test. TextCaseName derives each case's name from its text.
INSTANTIATE_TEST_SUITE_P(DatesAlone, DateCaseTest, testing::ValuesIn(sqlglean_cases::kDateOnlyCases),
                         TextCaseName<DateCase>);
INSTANTIATE_TEST_SUITE_P(DateAndTime, DateCaseTest,
                         testing::ValuesIn(sqlglean_cases::kDateAndTimeCases), TextCaseName<DateCase>);
INSTANTIATE_TEST_SUITE_P(TimeAlone, DateCaseTest, testing::ValuesIn(sqlglean_cases::kTimeOnlyCases),
                         TextCaseName<DateCase>);

// This is a separate suite rather than an alias of DateCaseTest. With an alias, the test below
// would also run over the date tables instantiated for DateCaseTest.
class TimeOnlyCaseTest : public CaseTest<DateCase> {};

TEST_P(TimeOnlyCaseTest, TextToTimeAgreesWithTextToDateTime) {
  const DateCase& row = GetParam();
  // For a text that holds only a time, TextToTime's value must equal the fraction TextToDateTime
  // gives for it.
  const ValueRead time = TextToTime(row.text);
  EXPECT_EQ(time.ok, row.accepted);
  EXPECT_EQ(time.value, row.fraction);
}

INSTANTIATE_TEST_SUITE_P(TimeAlone, TimeOnlyCaseTest,
                         testing::ValuesIn(sqlglean_cases::kTimeOnlyCases), TextCaseName<DateCase>);

using DayValueCaseTest = CaseTest<DayValueCase>;

TEST_P(DayValueCaseTest, DayPlusFractionIsTheTableDouble) {
  const DayValueCase& row = GetParam();
  const DateTimeParts parts = TextToDateTime(row.text);
  ASSERT_TRUE(parts.ok);
  // The comparison is exact, so the day and fraction add up to the table's double with no
  // tolerance.
  EXPECT_EQ(parts.day + parts.fraction, row.day_value);
  // EpochSecondsOf starts from that very double.
  EXPECT_EQ(EpochSecondsOf(parts), (row.day_value - kEpochDay) * kSecondsPerDay);
}

INSTANTIATE_TEST_SUITE_P(EpochTexts, DayValueCaseTest,
                         testing::ValuesIn(sqlglean_cases::kEpochDayValueCases),
                         TextCaseName<DayValueCase>);

using EpochCaseTest = CaseTest<EpochCase>;

TEST_P(EpochCaseTest, CountAndThirtyTwoBitResult) {
  const EpochCase& row = GetParam();
  // If the ok flag differs from the table, ASSERT stops the row before the seconds and 32-bit
  // checks.
  const EpochCount count = DateTextToEpochSeconds(row.text);
  ASSERT_EQ(count.ok, row.ok);
  EXPECT_EQ(count.seconds, row.count);
  EXPECT_EQ(LowThirtyTwoBits(count.seconds), row.result32);
}

INSTANTIATE_TEST_SUITE_P(Conversion, EpochCaseTest, testing::ValuesIn(sqlglean_cases::kEpochCases),
                         TextCaseName<EpochCase>);

using FailureMessageTest = CaseTest<FailureMessageCase>;

TEST_P(FailureMessageTest, MessageIsTheTextAndXXX) {
  const FailureMessageCase& row = GetParam();
  // Every row here must be refused by the conversion before its message is checked against the
  // table.
  EXPECT_FALSE(DateTextToEpochSeconds(row.text).ok);
  EXPECT_EQ(FailureMessage(row.text), row.message);
}

INSTANTIATE_TEST_SUITE_P(Messages, FailureMessageTest,
                         testing::ValuesIn(sqlglean_cases::kFailureMessageCases),
                         TextCaseName<FailureMessageCase>);

// ---------------------------------------------------------------------------
// Scan steps

TEST(SkipBlanksTest, OnlyTheSpaceIsSkipped) {
  // SkipBlanks advances past ' ' only and stops at a tab, CR, LF or the end. A start already at
  // the end, as in "ab" at 2, stays put.
  struct Row {
    const char* text;
    std::size_t start;
    std::size_t end;
  };
  const Row rows[] = {
      {"  x", 0, 2},  {"x", 0, 0},     {"   ", 0, 3},   {"", 0, 0},     {"a  b", 1, 3},
      {"\tx", 0, 0},  {"\r\nx", 0, 0}, {" \t ", 0, 1}, {"ab", 2, 2},
  };
  for (const Row& row : rows) {
    std::size_t pos = row.start;
    SkipBlanks(row.text, pos);
    EXPECT_EQ(pos, row.end) << '"' << row.text << '"';
  }
}

// TakeChar skips blanks and then matches one character exactly. On a mismatch the position stays
// after the blanks it skipped.
TEST(TakeCharTest, ExactCharacterAfterBlanks) {
  struct Row {
    const char* text;
    char c;
    bool ok;
    std::size_t end;
  };
  const Row rows[] = {
      {"-x", '-', true, 1},
      {"  -x", '-', true, 3},
      {"  x", '-', false, 2},  // the blanks stay consumed
      {"", '-', false, 0},
      {"   ", '-', false, 3},
      {"a", 'A', false, 0},    // case counts
      {"\t-", '-', false, 0},  // a tab is not a blank
  };
  for (const Row& row : rows) {
    std::size_t pos = 0;
    EXPECT_EQ(TakeChar(row.text, pos, row.c), row.ok) << '"' << row.text << '"';
    EXPECT_EQ(pos, row.end) << '"' << row.text << '"';
  }
}

// TakeMark compares only the mark's own length, ignoring letter case. A text too short for the
// mark fails. An empty mark fails before any blank is skipped.
TEST(TakeMarkTest, WholeMarkAnyCase) {
  struct Row {
    const char* text;
    const char* mark;
    bool ok;
    std::size_t end;
  };
  const Row rows[] = {
      {"PM", "PM", true, 2},
      {"pm", "PM", true, 2},
      {"  Am 9", "AM", true, 4},
      {"PMX", "PM", true, 2},      // only the mark's length is looked at
      {"  PM", "", false, 0},      // an empty mark fails without moving
      {"", "", false, 0},
      {"P", "PM", false, 0},       // cut short by the end: never a match
      {"  P", "PM", false, 2},     // the blanks stay consumed
      {"P.M.", "PM", false, 0},
      {"", "AM", false, 0},
      {"\tAM", "AM", false, 0},
  };
  for (const Row& row : rows) {
    std::size_t pos = 0;
    EXPECT_EQ(TakeMark(row.text, pos, row.mark), row.ok) << '"' << row.text << "\" mark " << row.mark;
    EXPECT_EQ(pos, row.end) << '"' << row.text << "\" mark " << row.mark;
  }
}

// SameMark needs equal lengths and folds case only for A to Z and a to z. '[' and '{' differ only
// in the 0x20 bit, like '@' and '`', and still count as different.
TEST(SameMarkTest, FoldsAsciiLetterCaseOnly) {
  struct Row {
    const char* mark;
    const char* piece;
    bool same;
  };
  const Row rows[] = {
      {"PM", "pm", true}, {"AM", "aM", true}, {"PM", "PM", true}, {"", "", true},
      {"PM", "P", false}, {"P", "PM", false}, {"AM", "PM", false},
      {"@", "`", false},  // differ in the case bit, but are no letters
      {"[", "{", false},  {"Z", "z", true},   {"A", "a", true},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(platform::SameMark(row.mark, row.piece), row.same) << row.mark << " / " << row.piece;
  }
}

// TakeNumber reads digits after blanks until the value reaches 1000. For "12345" the value goes 1,
// 12, 123, 1234 and stops, leaving the 5. Leading zeros keep the value low, so "0002005" reads all
// 7 digits to 2005.
TEST(TakeNumberTest, DigitsUpToFourThousandsPlace) {
  struct Row {
    const char* text;
    bool ok;
    unsigned value;
    unsigned digit_count;
    std::size_t end;
  };
  const Row rows[] = {
      {"12345", true, 1234, 4, 4},   // the 5 stays in the text
      {"0002005", true, 2005, 7, 7}, // leading zeros count
      {"099", true, 99, 3, 3},
      {"  42x", true, 42, 2, 4},     // blanks before the number are skipped
      {"9999", true, 9999, 4, 4},
      {"10000", true, 1000, 4, 4},   // stops once the value reaches 1000
      {"999", true, 999, 3, 3},
      {"0", true, 0, 1, 1},
      {"7-14", true, 7, 1, 1},
      {"abc", false, 0, 0, 0},
      {"", false, 0, 0, 0},
      {"   ", false, 0, 0, 3},       // no digit: the blanks stay consumed
      {"-5", false, 0, 0, 0},        // no sign
      {"\t5", false, 0, 0, 0},
  };
  for (const Row& row : rows) {
    std::size_t pos = 0;
    const NumberRead number = TakeNumber(row.text, pos);
    EXPECT_EQ(number.ok, row.ok) << '"' << row.text << '"';
    EXPECT_EQ(number.value, row.value) << '"' << row.text << '"';
    EXPECT_EQ(number.digit_count, row.digit_count) << '"' << row.text << '"';
    EXPECT_EQ(pos, row.end) << '"' << row.text << '"';
  }
}

TEST_F(NuvTimeTest, DigitCountIsEightBitsWide) {
  // 257 digits count as 1, so the year below is placed by the century window.
  const std::string zeros(256, '0');
  std::size_t pos = 0;
  const NumberRead number = TakeNumber(zeros + "5", pos);
  EXPECT_TRUE(number.ok);
  EXPECT_EQ(number.value, 5);
  // 257 digits wrap to a digit count of 257 mod 256 = 1.
  EXPECT_EQ(number.digit_count, 1);
  EXPECT_EQ(pos, 257u);
  // One counted digit makes "5" a short year; under the 2025 clock it becomes 2005, whose July 14
  // is day 38547.
  EXPECT_EQ(TextToDateTime(zeros + "5-07-14").day, 38547.0);
}

// DateOrderOf takes the first of y or e, m and d in either case. That letter picks year-, month-
// or day-first, and a pattern with none of them gives MonthDayYear.
TEST(DateOrderOfTest, FirstDecidingLetter) {
  struct Row {
    const char* pattern;
    DateOrder order;
  };
  const Row rows[] = {
      {"mm/dd/yy", DateOrder::MonthDayYear},   {"YYYY-MM-DD", DateOrder::YearMonthDay},
      {"dd.mm.yyyy", DateOrder::DayMonthYear}, {"", DateOrder::MonthDayYear},
      {"e", DateOrder::YearMonthDay},          {"E/M/D", DateOrder::YearMonthDay},
      {"abc", DateOrder::MonthDayYear},        {"x-d", DateOrder::DayMonthYear},
      {"h:Mm", DateOrder::MonthDayYear},       {"  y", DateOrder::YearMonthDay},
  };
  for (const Row& row : rows) EXPECT_EQ(DateOrderOf(row.pattern), row.order) << '"' << row.pattern << '"';
}

// DateToDayStamp counts Gregorian days with 1899-12-30 as 0, so earlier dates are negative. Years
// 1 to 9999 are accepted. 1900 has no February 29 and 2000 has one.
TEST(DateToDayStampTest, GregorianDaysFromDayZero) {
  struct Row {
    unsigned year, month, day;
    bool ok;
    double value;
  };
  const Row rows[] = {
      {1899, 12, 30, true, 0.0},       {1970, 1, 1, true, 25569.0},   {2005, 7, 14, true, 38547.0},
      {1, 1, 1, true, -693593.0},      {9999, 12, 31, true, 2958465.0}, {2004, 2, 29, true, 38046.0},
      {2000, 2, 29, true, 36585.0},    {1899, 12, 29, true, -1.0},    {5, 7, 14, true, -691938.0},
      {0, 1, 1, false, 0.0},           {10000, 1, 1, false, 0.0},     {2005, 2, 29, false, 0.0},
      {1900, 2, 29, false, 0.0},       {2005, 4, 31, false, 0.0},     {2005, 0, 1, false, 0.0},
      {2005, 13, 1, false, 0.0},       {2005, 1, 0, false, 0.0},      {2005, 12, 32, false, 0.0},
  };
  for (const Row& row : rows) {
    const ValueRead stamp = DateToDayStamp(static_cast<std::uint16_t>(row.year),
                                           static_cast<std::uint16_t>(row.month),
                                           static_cast<std::uint16_t>(row.day));
    EXPECT_EQ(stamp.ok, row.ok) << row.year << '-' << row.month << '-' << row.day;
    if (row.ok) {
      EXPECT_EQ(stamp.value, row.value) << row.year << '-' << row.month << '-' << row.day;
    }
  }
}

// TimeToDayFraction returns milliseconds since midnight over 86,400,000. For 10:20 that is 620
// minutes over 1440. Each field must be below its limit: 24, 60, 60 and 1000.
TEST(TimeToDayFractionTest, MillisecondOfTheDayOverADay) {
  struct Row {
    unsigned hour, minute, second, millisecond;
    bool ok;
    double value;
  };
  const Row rows[] = {
      {0, 0, 0, 0, true, 0.0},
      {12, 0, 0, 0, true, 0.5},
      {10, 20, 0, 0, true, 620.0 / 1440.0},
      {23, 59, 59, 999, true, 86399999.0 / 86400000.0},
      {24, 0, 0, 0, false, 0.0},
      {0, 60, 0, 0, false, 0.0},
      {0, 0, 60, 0, false, 0.0},
      {0, 0, 0, 1000, false, 0.0},
  };
  for (const Row& row : rows) {
    const ValueRead fraction = TimeToDayFraction(
        static_cast<std::uint16_t>(row.hour), static_cast<std::uint16_t>(row.minute),
        static_cast<std::uint16_t>(row.second), static_cast<std::uint16_t>(row.millisecond));
    EXPECT_EQ(fraction.ok, row.ok) << row.hour << ':' << row.minute << ':' << row.second << '.'
                                   << row.millisecond;
    if (row.ok) {
      EXPECT_EQ(fraction.value, row.value) << row.hour << ':' << row.minute;
    }
  }
}

// Expected ok flag, value and end position for the TakeDate and TakeTime tests; the value is
// checked only when ok is true.
struct ScanRow {
  const char* text;
  bool ok;
  double value;
  std::size_t end;
};

// For "2005-07-14 - 10:20" the date ends at 10; then the blank, one '-' and the next blank are
// taken, ending at 13. "2005-13-01 x" is scanned through its trailing blank to 11 before month 13
// refuses it.
TEST_F(NuvTimeTest, TakeDateLeavesThePositionBehindTheDate) {
  const ScanRow rows[] = {
      {"2005-07-14 - 10:20", true, 38547.0, 13},  // trailing separator and blanks taken
      {"2005-07-14  ", true, 38547.0, 12},
      {"2005-07-14x", true, 38547.0, 10},
      {"7-14 10:20", true, 45852.0, 5},
      {"2005-07-14-- ", true, 38547.0, 11},       // only one trailing separator
      {"2005-13-01 x", false, 0.0, 11},
      {"abc", false, 0.0, 0},
  };
  for (const ScanRow& row : rows) {
    std::size_t pos = 0;
    const ValueRead date = TakeDate(row.text, pos);
    EXPECT_EQ(date.ok, row.ok) << '"' << row.text << '"';
    if (row.ok) {
      EXPECT_EQ(date.value, row.value) << '"' << row.text << '"';
    }
    EXPECT_EQ(pos, row.end) << '"' << row.text << '"';
  }
}

// "AM 10:20 PM" takes the leading AM, so the trailing PM stays, giving 620/1440 at position 9.
// "10:20:30:40" stops after three fields at 8, giving 37230/86400. "12 am" is midnight.
TEST_F(NuvTimeTest, TakeTimeLeavesThePositionBehindTheTime) {
  const ScanRow rows[] = {
      {"AM 10:20 PM", true, 620.0 / 1440.0, 9},    // a second mark stays in the text
      {"10:20 PM  ", true, 1340.0 / 1440.0, 10},   // trailing blanks taken
      {"10:20 P.M.", true, 620.0 / 1440.0, 6},
      {"10:20:30:40", true, 37230.0 / 86400.0, 8},
      {"12 am", true, 0.0, 5},
      {"3 p", true, 3.0 / 24.0, 2},                // "p" cut short is no mark
      {"10:", false, 0.0, 3},                      // a separator needs its number
      {"10:20:", false, 0.0, 6},
      {"10:20:30.", false, 0.0, 9},
      {"PM", false, 0.0, 2},
  };
  for (const ScanRow& row : rows) {
    std::size_t pos = 0;
    const ValueRead time = TakeTime(row.text, pos);
    EXPECT_EQ(time.ok, row.ok) << '"' << row.text << '"';
    if (row.ok) {
      EXPECT_EQ(time.value, row.value) << '"' << row.text << '"';
    }
    EXPECT_EQ(pos, row.end) << '"' << row.text << '"';
  }
}

// The day and the fraction stay separate for negative days too. 1899-12-29 06:00 gives day -1 and
// fraction 0.25 rather than one sum of -0.75.
TEST_F(NuvTimeTest, TextToDateTimeKeepsDayAndTimeApart) {
  struct Row {
    const char* text;
    bool ok;
    double day;
    double fraction;
  };
  const Row rows[] = {
      {"1899-12-29 06:00", true, -1.0, 0.25},
      {"0001-01-01 12:00", true, -693593.0, 0.5},
      {"2005-07-14 10:30", true, 38547.0, 630.0 / 1440.0},
      {"2005-07-14", true, 38547.0, 0.0},
      {"12:00", true, 0.0, 0.5},
      {"abc", false, 0.0, 0.0},
  };
  for (const Row& row : rows) {
    const DateTimeParts parts = TextToDateTime(row.text);
    EXPECT_EQ(parts.ok, row.ok) << '"' << row.text << '"';
    if (!row.ok) continue;
    EXPECT_EQ(parts.day, row.day) << '"' << row.text << '"';
    EXPECT_EQ(parts.fraction, row.fraction) << '"' << row.text << '"';
  }
}

// ---------------------------------------------------------------------------
// The clock and the settings

TEST_F(NuvTimeTest, ShortYearsAndTwoNumberDatesFollowTheClockYear) {
  // Short years land in the window from the clock year minus 50 to plus 49. For clock 2060 that is
  // 2010 to 2109, so "05" gives 2105. Three digits such as "005" give year 5 as written. Month and
  // day alone take the clock year, so 2-29 fails in 2025.
  struct Row {
    int clock_year;
    const char* text;
    bool ok;
    unsigned year, month, day;
  };
  const Row rows[] = {
      {2025, "05-7-14", true, 2005, 7, 14},   {2025, "75-01-01", true, 1975, 1, 1},
      {2025, "74-12-31", true, 2074, 12, 31}, {2025, "99-12-31", true, 1999, 12, 31},
      {2025, "5-07-14", true, 2005, 7, 14},   {2025, "005-07-14", true, 5, 7, 14},
      {2060, "05-07-14", true, 2105, 7, 14},  {2060, "10-01-01", true, 2010, 1, 1},
      {2060, "09-12-31", true, 2109, 12, 31}, {2060, "99-01-01", true, 2099, 1, 1},
      {2060, "005-07-14", true, 5, 7, 14},    {2060, "7-14", true, 2060, 7, 14},
      {2000, "50-01-01", true, 1950, 1, 1},   {2000, "49-12-31", true, 2049, 12, 31},
      {1999, "49-01-01", true, 1949, 1, 1},   {1999, "48-01-01", true, 2048, 1, 1},
      {2024, "2-29", true, 2024, 2, 29},      {2025, "2-29", false, 0, 0, 0},
      // 05 is 2005 for clock years 1956 to 2055 only.
      {1955, "05-7-14", true, 1905, 7, 14},   {1956, "05-7-14", true, 2005, 7, 14},
      {2055, "05-7-14", true, 2005, 7, 14},   {2056, "05-7-14", true, 2105, 7, 14},
  };
  for (const Row& row : rows) {
    // The fixture's destructor hands the year back to the real clock after this loop.
    platform::SetCurrentYearForTesting(row.clock_year);
    const DateTimeParts parts = TextToDateTime(row.text);
    EXPECT_EQ(parts.ok, row.ok) << row.clock_year << ": " << row.text;
    if (!row.ok) continue;
    const ValueRead expected = DateToDayStamp(static_cast<std::uint16_t>(row.year),
                                              static_cast<std::uint16_t>(row.month),
                                              static_cast<std::uint16_t>(row.day));
    ASSERT_TRUE(expected.ok);
    EXPECT_EQ(parts.day, expected.value) << row.clock_year << ": " << row.text;
    EXPECT_EQ(parts.fraction, 0.0) << row.clock_year << ": " << row.text;
  }
}

TEST_F(NuvTimeTest, FullyWrittenDatesDoNotDependOnTheClock) {
  // 0 is the real clock.
  for (const int clock_year : {1, 1960, 2025, 2099, 9999, 0}) {
    // Four-digit years must give the same counts under every clock year, from year 1 up to 9999.
    platform::SetCurrentYearForTesting(clock_year);
    for (const EpochCase& row : sqlglean_cases::kEpochCases) {
      const EpochCount count = DateTextToEpochSeconds(row.text);
      EXPECT_EQ(count.ok, row.ok) << clock_year << ": " << row.text;
      EXPECT_EQ(count.seconds, row.count) << clock_year << ": " << row.text;
    }
    for (const DayValueCase& row : sqlglean_cases::kEpochDayValueCases) {
      const DateTimeParts parts = TextToDateTime(row.text);
      EXPECT_EQ(parts.day + parts.fraction, row.day_value) << clock_year << ": " << row.text;
    }
  }
}

// Initial settings read month/day/year split by '/', and start-up settings read year-month-day
// split by '-'. The time part reads the same under both. In "30.5" the 5 adds 5 milliseconds:
// 22:20:30 is 80,430,000 ms, giving 80,430,005.
TEST_F(NuvTimeTest, StartupSettingsSwitchTheDatesAndNothingElse) {
  struct Parts {
    bool ok;
    double day;
    double fraction;
  };
  constexpr Parts kRefused{false, 0.0, 0.0};
  constexpr double kTwentyPastTenPm = 80430005.0 / 86400000.0;  // 22:20:30.005
  // Each text under the initial settings and under the start-up's.
  struct Row {
    const char* text;
    Parts initial;
    Parts startup;
  };
  const Row rows[] = {
      {"2005-07-14", kRefused, {true, 38547.0, 0.0}},
      {"07/14/05", {true, 38547.0, 0.0}, kRefused},
      {"7-14", kRefused, {true, 45852.0, 0.0}},  // month and day in 2025
      {"7/14", {true, 45852.0, 0.0}, kRefused},
      {"2005-07-14 3 pm", kRefused, {true, 38547.0, 0.625}},
      {"07/14/05 3 pm", {true, 38547.0, 0.625}, kRefused},
      // The time's separators and marks stay as they were.
      {"10:20:30.5 PM", {true, 0.0, kTwentyPastTenPm}, {true, 0.0, kTwentyPastTenPm}},
      {"am 9:05", {true, 0.0, 545.0 / 1440.0}, {true, 0.0, 545.0 / 1440.0}},
  };
  // The initial settings run first. Whichever settings run last, the fixture's destructor
  // re-applies the start-up ones.
  for (const bool startup : {false, true}) {
    if (startup) {
      ApplyStartupSettings();
    } else {
      RestoreInitialSettingsForTesting();
    }
    const char* const settings = startup ? "start-up settings: " : "initial settings: ";
    for (const Row& row : rows) {
      const Parts& expected = startup ? row.startup : row.initial;
      const DateTimeParts parts = TextToDateTime(row.text);
      EXPECT_EQ(parts.ok, expected.ok) << settings << row.text;
      EXPECT_EQ(parts.day, expected.day) << settings << row.text;
      EXPECT_EQ(parts.fraction, expected.fraction) << settings << row.text;
    }
  }
}

TEST_F(NuvTimeTest, InitialSettingsReadMonthDayYearWithSlashes) {
  // Without this call the fixture's start-up settings would hold and the slash texts would be
  // refused.
  RestoreInitialSettingsForTesting();
  const DateCase rows[] = {
      {"07/14/05", true, 38547.0, 0.0},
      {"7/14/2005", true, 38547.0, 0.0},
      {"7/14", true, 45852.0, 0.0},                           // month and day in 2025
      {"07/14/05 10:20 PM", true, 38547.0, 1340.0 / 1440.0},
      {"07/14/05/", true, 38547.0, 0.0},
      {"2005-07-14", false, 0.0, 0.0},                        // '-' is no separator yet
      {"14/07/05", false, 0.0, 0.0},                          // month 14
      {"10:20", true, 0.0, 620.0 / 1440.0},
  };
  for (const DateCase& row : rows) {
    const DateTimeParts parts = TextToDateTime(row.text);
    EXPECT_EQ(parts.ok, row.accepted) << row.text;
    EXPECT_EQ(parts.day, row.day) << row.text;
    EXPECT_EQ(parts.fraction, row.fraction) << row.text;
  }
}

// ---------------------------------------------------------------------------
// Seconds arithmetic

TEST_F(NuvTimeTest, HalfSecondsLandWhereTheDoubleStepsPutThem) {
  // Where p = (day + fraction - 25569) * 86400 lies against the half second
  // before rounding; at extended precision some of these move.
  enum class Half { kBelow, kOn, kAbove };
  // The half field records where p falls against floor(p) + 0.5, which explains each rounded
  // count. "10:30:01.500" lands exactly on the half and rounds to the even 1121337002. "1970-01-01
  // 00:00:00.500" lands just above 0.5 and rounds up to 1.
  struct Row {
    const char* text;
    Half half;
    std::int64_t count;
  };
  const Row rows[] = {
      {"1970-01-01 00:00:00.500", Half::kAbove, 1},
      {"1970-01-01 00:00:01.500", Half::kAbove, 2},
      {"1970-01-01 00:00:02.500", Half::kBelow, 2},
      {"1969-12-31 23:59:59.500", Half::kBelow, -1},
      {"2005-07-14 10:30:00.500", Half::kBelow, 1121337000},
      {"2005-07-14 10:30:01.500", Half::kOn, 1121337002},
      {"2005-07-14 10:30:02.500", Half::kAbove, 1121337003},
      {"2005-07-14 10:30:04.500", Half::kOn, 1121337004},
      {"2005-07-14 10:30:06.500", Half::kOn, 1121337006},
  };
  for (const Row& row : rows) {
    const DateTimeParts parts = TextToDateTime(row.text);
    ASSERT_TRUE(parts.ok) << row.text;
    const double p = EpochSecondsOf(parts);
    const double half = std::floor(p) + 0.5;
    const Half found = p < half ? Half::kBelow : (p == half ? Half::kOn : Half::kAbove);
    EXPECT_EQ(found, row.half) << row.text << ": p = " << p;
    EXPECT_EQ(RoundTiesToEven(p), row.count) << row.text;
  }
}

// RoundTiesToEven rounds ties to the even neighbour for both signs, so -2.5 gives -2.
// 0.49999999999999994, the largest double below 0.5, gives 0.
TEST(RoundTiesToEvenTest, NearestWithTiesToEven) {
  struct Row {
    double p;
    std::int64_t n;
  };
  const Row rows[] = {
      {0.5, 0},
      {1.5, 2},
      {2.5, 2},
      {-0.5, 0},
      {-1.5, -2},
      {-2.5, -2},
      {0.49999999999999994, 0},
      {0.5000000000000001, 1},
      {1121337001.5, 1121337002},
      {1121337004.5, 1121337004},
      {-2209247913.6, -2209247914},
      {-62135510400.001, -62135510400},
      {253402300800.0, 253402300800},
  };
  for (const Row& row : rows) EXPECT_EQ(RoundTiesToEven(row.p), row.n) << row.p;
}

// LowThirtyTwoBits wraps modulo 2^32 into a signed value. 2^31 gives the int32 minimum, 2^32 gives
// 0, the int64 minimum gives 0 and the int64 maximum gives -1.
TEST(LowThirtyTwoBitsTest, CountModuloTwoToTheThirtyTwo) {
  struct Row {
    std::int64_t n;
    std::int32_t low;
  };
  constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();
  const Row rows[] = {
      {0, 0},
      {-1, -1},
      {2147483647, 2147483647},
      {2147483648, kMin32},
      {4294967295, -1},
      {4294967296, 0},
      {-2147483648, kMin32},
      {-2147483649, 2147483647},
      {-4294967296, 0},
      {-62135596800, -2006054656},
      {253402300800, -769664},
      {std::numeric_limits<std::int64_t>::min(), 0},
      {std::numeric_limits<std::int64_t>::max(), -1},
  };
  for (const Row& row : rows) EXPECT_EQ(LowThirtyTwoBits(row.n), row.low) << row.n;
}

TEST_F(NuvTimeTest, TimeCountsForwardFromMidnightOnEveryDay) {
  // Before 1899-12-30 too, whatever the DayStamp's own form.
  const char* const dates[] = {"0001-01-01", "1000-06-15", "1899-12-28", "1899-12-29",
                               "1899-12-30", "1970-01-01", "9999-12-31"};
  struct Time {
    const char* text;
    std::int64_t seconds;
  };
  const Time times[] = {
      {"00:00:01", 1}, {"06:00", 21600}, {"12:00:00", 43200}, {"23:59:59", 86399}, {"11:59:59 PM", 86399},
  };
  // Each time must add the same seconds to its date's midnight, including negative days. For
  // example, 1899-12-29 06:00 is midnight plus 21600, not minus.
  for (const char* date : dates) {
    const EpochCount midnight = DateTextToEpochSeconds(date);
    ASSERT_TRUE(midnight.ok) << date;
    for (const Time& time : times) {
      const std::string text = std::string(date) + " " + time.text;
      const EpochCount count = DateTextToEpochSeconds(text);
      EXPECT_TRUE(count.ok) << text;
      EXPECT_EQ(count.seconds, midnight.seconds + time.seconds) << text;
    }
  }
}

TEST_F(NuvTimeTest, EveryValidTextConverts) {
  // 1899-12-29 00:00:00.000 adds up to the day value -1.0, and its first
  // 86.4 seconds to no more than 0.001 from it: dates like any other, one
  // second apart.
  for (int second = 0; second <= 120; ++second) {
    char text[32];
    // The first 121 seconds of 1899-12-29 cover day values from -1.0 up to about 0.0014 above it.
    std::snprintf(text, sizeof text, "1899-12-29 00:%02d:%02d", second / 60, second % 60);
    const EpochCount count = DateTextToEpochSeconds(text);
    EXPECT_TRUE(count.ok) << text;
    // -2209248000 is (-1 - 25569) * 86400, the count for 1899-12-29 at midnight.
    EXPECT_EQ(count.seconds, -2209248000 + second) << text;
  }
  for (const char* text : {"1899-12-29", "1899-12-29 00:01:26.400", "1899-12-29 12:00 AM"}) {
    EXPECT_TRUE(DateTextToEpochSeconds(text).ok) << text;
  }
  // An unreadable text must still fail.
  EXPECT_FALSE(DateTextToEpochSeconds("abc").ok);
}

}  // namespace
}  // namespace sqlglean::NuvTime
