// Date-time cases shared by every build's tests: the POSIX suites and the
// Windows host program read the same rows, so both builds answer to one truth.
// Plain data only: no test framework types.
//
// Every row assumes the date settings of the library start-up (dates written
// year-month-day with '-') and the local clock pinned to the year 2025, which
// matters for two-number dates ("7-14") and one- or two-digit years.
//
// Doubles are exact: whole day numbers, fractions of a day whose double is
// the same however the rational is written (14661.0 / 86400.0: one correctly
// rounded division, as the scanner makes it), or the shortest decimal that
// reads back as the pipeline's double.
#ifndef SQLGLEAN_TESTS_DATE_CASES_H_
#define SQLGLEAN_TESTS_DATE_CASES_H_

#include <cstdint>

namespace sqlglean_cases {

// One text given to TextToDateTime: the day number (days from 1899-12-30)
// and the time of day as a fraction of a day. Both are 0 for a refused text.
struct DateCase {
  const char* text;
  bool accepted;
  double day;
  double fraction;
};

// The double the seconds arithmetic starts from: day + fraction, one
// addition, on every day.
struct DayValueCase {
  const char* text;
  double day_value;
};

// One text given to the conversion to seconds since 1970-01-01 00:00:00:
// count is the rounded 64-bit count, result32 its low 32 bits. For an
// unreadable text ok is false and both numbers are 0.
struct EpochCase {
  const char* text;
  bool ok;
  std::int64_t count;
  std::int32_t result32;
};

// The message of the failure raised for an unreadable text.
struct FailureMessageCase {
  const char* text;
  const char* message;
};

// Dates alone.
inline constexpr DateCase kDateOnlyCases[] = {
    {"2005-07-14", true, 38547.0, 0.0},
    {"  2005-07-14  ", true, 38547.0, 0.0},               // blanks at both ends
    {"2005 - 07 - 14", true, 38547.0, 0.0},               // blanks around the separators
    {"05-7-14", true, 38547.0, 0.0},                      // two-digit year 05 is 2005
    {"5-07-14", true, 38547.0, 0.0},                      // one digit is placed like two
    {"00-07-14", true, 36721.0, 0.0},                     // 2000
    {"75-01-01", true, 27395.0, 0.0},                     // 1975
    {"74-12-31", true, 63919.0, 0.0},                     // 2074
    {"005-07-14", true, -691938.0, 0.0},                  // three digits: the year 5
    {"000-07-14", false, 0.0, 0.0},                       // the year 0
    {"0002005-07-14", true, 38547.0, 0.0},                // seven digits, year 2005
    {"20051-07-14", false, 0.0, 0.0},                     // 2005, then a digit where '-' is needed
    {"2005-7", false, 0.0, 0.0},                          // month 2005; as a time, hour 2005
    {"7-14", true, 45852.0, 0.0},                         // July 14th of the clock year
    {"7-14-", false, 0.0, 0.0},                           // a second '-' needs a third number
    {"14-7", false, 0.0, 0.0},                            // month 14; as a time, "-7" is left over
    {"2005-07-14-", true, 38547.0, 0.0},                  // one trailing separator is consumed
    {"2005-07-14--", false, 0.0, 0.0},                    // the second one is not a time
    {"2005/07/14", false, 0.0, 0.0},                      // the separator is '-'
    {"2004-02-29", true, 38046.0, 0.0},                   // leap year
    {"2000-02-29", true, 36585.0, 0.0},                   // leap year (divisible by 400)
    {"2005-02-29", false, 0.0, 0.0},
    {"1900-02-29", false, 0.0, 0.0},                      // divisible by 100, not by 400
    {"2005-13-01", false, 0.0, 0.0},
    {"2005-00-10", false, 0.0, 0.0},
    {"2005-07-00", false, 0.0, 0.0},
    {"2005-07-32", false, 0.0, 0.0},
    {"2005-04-31", false, 0.0, 0.0},
    {"1970-01-01", true, 25569.0, 0.0},
    {"1899-12-30", true, 0.0, 0.0},
    {"1899-12-29", true, -1.0, 0.0},                      // the day before day 0
    {"0001-01-01", true, -693593.0, 0.0},                 // the earliest date
    {"9999-12-31", true, 2958465.0, 0.0},                 // the latest date
    {"10000-01-01", false, 0.0, 0.0},                     // 1000, then a digit where '-' is needed
    {"\t2005-07-14", false, 0.0, 0.0},                    // a tab is not a blank
};

// A date and a time.
inline constexpr DateCase kDateAndTimeCases[] = {
    {"2005-07-14 04:04:21", true, 38547.0, 14661.0 / 86400.0},
    {"2005-07-14 10", true, 38547.0, 10.0 / 24.0},               // an hour alone
    {"2005-07-14 10 : 20", true, 38547.0, 620.0 / 1440.0},       // blanks around ':'
    {"2005-07-14 - 10:20", true, 38547.0, 620.0 / 1440.0},       // trailing '-' consumed
    {"07-14 10:20", true, 45852.0, 620.0 / 1440.0},              // month and day in 2025
    {"2005-07-14 12:00 AM", true, 38547.0, 0.0},                 // midnight
    {"2005-07-14 12:00 PM", true, 38547.0, 0.5},                 // noon
    {"2005-07-14 10:20 PM", true, 38547.0, 1340.0 / 1440.0},
    {"2005-07-14 3 pm", true, 38547.0, 0.625},                   // case of the mark
    {"2005-07-14 3PM", true, 38547.0, 0.625},                    // no blank before it
    {"2005-07-14 PM3:15", true, 38547.0, 915.0 / 1440.0},        // mark before the numbers
    {"2005-07-14 AM 10:20 PM", true, 38547.0, 620.0 / 1440.0},   // the leading mark counts
    {"2005-07-14 13:00 PM", false, 0.0, 0.0},                    // with a mark, hour 1 to 12
    {"2005-07-14 0:00 AM", false, 0.0, 0.0},
    {"2005-07-14 24:00", false, 0.0, 0.0},
    {"2005-07-14 10:20:30.5", true, 38547.0, 37230005.0 / 86400000.0},    // 5 ms
    {"2005-07-14 10:20:30.050", true, 38547.0, 37230050.0 / 86400000.0},  // 50 ms
    {"2005-07-14 04:04:21 GMT", true, 38547.0, 14661.0 / 86400.0},        // rest ignored
    {"2005-07-14 10:20:30:40", true, 38547.0, 37230.0 / 86400.0},         // ":40" ignored
    {"2005-07-14 10:20 P.M.", true, 38547.0, 620.0 / 1440.0},             // "P." is no mark
    {"2005-07-14 xyz", false, 0.0, 0.0},
    {"2005-07-14 AM", false, 0.0, 0.0},                          // a mark without an hour
    {"2005-07-14T04:04:21", false, 0.0, 0.0},
    {"2005-07-14\t04:04:21", false, 0.0, 0.0},                   // a tab is not a blank
    {"1899-12-29 06:00", true, -1.0, 0.25},                      // before day 0 as on any day
    {"0001-01-01 12:00", true, -693593.0, 0.5},
};

// A time alone: the date part fails and the whole text is read as a time, so
// TextToTime gives the same outcome. A time alone is on day 0.
inline constexpr DateCase kTimeOnlyCases[] = {
    {"10:20", true, 0.0, 620.0 / 1440.0},
    {"  10:20  ", true, 0.0, 620.0 / 1440.0},
    {"10", true, 0.0, 10.0 / 24.0},                       // the date fails at the missing '-'
    {"10:20:30.5", true, 0.0, 37230005.0 / 86400000.0},   // 5 ms
    {"10:20:30.1234", false, 0.0, 0.0},                   // 1234 ms
    {"10.5", true, 0.0, 36000005.0 / 86400000.0},         // 10:00:00 and 5 ms
    {"10:20.5", true, 0.0, 37200005.0 / 86400000.0},      // 10:20:00 and 5 ms
    {"PM 3:15", true, 0.0, 915.0 / 1440.0},
    {"am 9:05", true, 0.0, 545.0 / 1440.0},
    {"12:00 AM", true, 0.0, 0.0},
    {"12:00 PM", true, 0.0, 0.5},
    {"23:59:59.999", true, 0.0, 86399999.0 / 86400000.0}, // the latest time
    {"24:00", false, 0.0, 0.0},
    {"04:04:21 GMT", false, 0.0, 0.0},                    // alone, a time must use up the text
    {"10:20:30:40", false, 0.0, 0.0},                     // ":40" is left over
    {"AM 10:20 PM", false, 0.0, 0.0},                     // the trailing "PM" is left over
    {"", false, 0.0, 0.0},
};

// The day values of texts of kEpochCases, where the seconds come from (see
// EpochSecondsOf). Days before 1899-12-30 appear only at midnight here: with
// a time of day their seconds are in kEpochCases.
inline constexpr DayValueCase kEpochDayValueCases[] = {
    {"1970-01-01 00:00:00", 25569.0},
    {"1970-01-01 00:00:01", 25569.000011574073},
    {"2001-09-09 01:46:40", 37143.07407407407},
    {"2005-07-14 10:30:00", 38547.4375},
    {"2000-02-29 23:59:59", 36585.99998842592},
    {"1969-12-31 23:59:59", 25568.999988425927},
    {"1950-06-15 12:00:00", 18429.5},
    {"1970-01-01 00:00:00.499", 25569.000005775462},
    {"1970-01-01 00:00:00.500", 25569.00000578704},
    {"1970-01-01 00:00:00.501", 25569.00000579861},
    {"1970-01-01 00:00:00.5", 25569.00000005787},
    {"1970-01-01 00:00:01.500", 25569.00001736111},
    {"1970-01-01 00:00:02.500", 25569.000028935185},
    {"1969-12-31 23:59:59.500", 25568.99999421296},
    {"2005-07-14 10:30:00.500", 38547.437505787035},
    {"2005-07-14 10:30:01.500", 38547.43751736111},
    {"2005-07-14 10:30:02.500", 38547.43752893519},
    {"2005-07-14 10:30:04.500", 38547.437552083335},
    {"2005-07-14 10:30:06.500", 38547.43757523148},
    {"1899-12-30 00:00:00", 0.0},
    {"12:00:00", 0.5},
    {"1899-12-29", -1.0},
    {"1899-12-29 00:00:00", -1.0},
    {"1899-12-28 00:00:00", -2.0},
    {"0001-01-01 00:00:00", -693593.0},
    {"1901-12-13 20:45:52", 713.8651851851852},
    {"1901-12-13 20:45:51", 713.8651736111111},
    {"2038-01-19 03:14:07", 50424.13480324074},
    {"2038-01-19 03:14:08", 50424.13481481482},
    {"2100-01-01 00:00:00", 73051.0},
    {"2106-02-07 06:28:15", 75279.26961805555},
    {"2106-02-07 06:28:16", 75279.26962962963},
    {"9999-12-31 23:59:59", 2958465.999988426},
    {"9999-12-31 23:59:59.999", 2958465.9999999884},
};

// Seconds since 1970-01-01 00:00:00. The count is (day + fraction - 25569) *
// 86400 in double steps, rounded with ties to even; before 1899-12-30 the time
// of day counts forward from the date's midnight as on every other day, and
// every valid text converts (1899-12-29 00:00 to 00:01:26.400 included).
// A time written .500 lands a little below, on or above the half second
// depending on the date and time; the rows fix several of each.
inline constexpr EpochCase kEpochCases[] = {
    {"1970-01-01 00:00:00", true, 0, 0},
    {"1970-01-01 00:00:01", true, 1, 1},
    {"2001-09-09 01:46:40", true, 1000000000, 1000000000},
    {"2005-07-14 10:30:00", true, 1121337000, 1121337000},
    {"2000-02-29 23:59:59", true, 951868799, 951868799},
    {"1969-12-31 23:59:59", true, -1, -1},
    {"1950-06-15 12:00:00", true, -616852800, -616852800},
    {"1970-01-01 00:00:00.499", true, 0, 0},
    {"1970-01-01 00:00:00.500", true, 1, 1},                    // p 0.50000012
    {"1970-01-01 00:00:00.501", true, 1, 1},
    {"1970-01-01 00:00:00.5", true, 0, 0},                      // 5 ms
    {"1970-01-01 00:00:01.500", true, 2, 2},                    // p 1.50000004
    {"1970-01-01 00:00:02.500", true, 2, 2},                    // p 2.49999996
    {"1969-12-31 23:59:59.500", true, -1, -1},                  // p -0.50000012
    {"2005-07-14 10:30:00.500", true, 1121337000, 1121337000},  // p just below the half
    {"2005-07-14 10:30:01.500", true, 1121337002, 1121337002},  // p on the half: even
    {"2005-07-14 10:30:02.500", true, 1121337003, 1121337003},  // p just above the half
    {"2005-07-14 10:30:04.500", true, 1121337004, 1121337004},  // on the half: even
    {"2005-07-14 10:30:06.500", true, 1121337006, 1121337006},  // on the half: even
    {"1899-12-30 00:00:00", true, -2209161600, 2085805696},
    {"12:00:00", true, -2209118400, 2085848896},                // a time alone is on day 0
    {"1899-12-29", true, -2209248000, 2085719296},              // day value -1.0: still a date
    {"1899-12-29 00:00:00", true, -2209248000, 2085719296},
    {"1899-12-29 00:01:00", true, -2209247940, 2085719356},
    {"1899-12-29 00:01:26.400", true, -2209247914, 2085719382},  // p -2209247913.6
    {"1899-12-29 00:01:26.401", true, -2209247914, 2085719382},  // p -2209247913.599
    {"1899-12-29 00:01:27", true, -2209247913, 2085719383},
    {"1899-12-29 06:00:00", true, -2209226400, 2085740896},
    {"1899-12-29 12:00:00", true, -2209204800, 2085762496},
    {"1899-12-28 23:00:00", true, -2209251600, 2085715696},
    {"1899-12-28 00:00:00", true, -2209334400, 2085632896},
    {"0001-01-01 00:00:00", true, -62135596800, -2006054656},
    {"0001-01-01 23:59:59.999", true, -62135510400, -2005968256},  // p ...510400.001
    {"1901-12-13 20:45:52", true, -2147483648, -2147483647 - 1},
    {"1901-12-13 20:45:51", true, -2147483649, 2147483647},
    {"2038-01-19 03:14:07", true, 2147483647, 2147483647},
    {"2038-01-19 03:14:08", true, 2147483648, -2147483647 - 1},
    {"2100-01-01 00:00:00", true, 4102444800, -192522496},
    {"2106-02-07 06:28:15", true, 4294967295, -1},
    {"2106-02-07 06:28:16", true, 4294967296, 0},
    {"9999-12-31 23:59:59", true, 253402300799, -769665},
    {"9999-12-31 23:59:59.999", true, 253402300800, -769664},
    {" 1970-01-01 00:00:00 ", true, 0, 0},                      // accepted blanks change nothing
    // Unreadable texts.
    {"abc", false, 0, 0},
    {"", false, 0, 0},
    {"1970-01-01T00:00:00", false, 0, 0},
    {"2005-13-01 10:00:00", false, 0, 0},
    {"  abc  ", false, 0, 0},
    {"24:00", false, 0, 0},
    {"2005-07-14\t", false, 0, 0},                              // a tab is not a blank
    {"1899-12-29 24:00", false, 0, 0},
};

// Failure messages: the text, blanks and all, then "XXX".
inline constexpr FailureMessageCase kFailureMessageCases[] = {
    {"abc", "abcXXX"},
    {"", "XXX"},
    {"1970-01-01T00:00:00", "1970-01-01T00:00:00XXX"},
    {"2005-13-01 10:00:00", "2005-13-01 10:00:00XXX"},
    {"  abc  ", "  abc  XXX"},
    {" 2005-13-01 10:00:00 ", " 2005-13-01 10:00:00 XXX"},
    {"\t2005-07-14", "\t2005-07-14XXX"},
};

}  // namespace sqlglean_cases

#endif  // SQLGLEAN_TESTS_DATE_CASES_H_
