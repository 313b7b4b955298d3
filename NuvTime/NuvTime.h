#ifndef SQLGLEAN_NUVTIME_NUVTIME_H_
#define SQLGLEAN_NUVTIME_NUVTIME_H_

// Date-time text: the module's date-format settings, the scanner that reads a
// date and a time of day, and the conversion of a date-time text into seconds
// since 1970-01-01 00:00:00 of the same wall clock. One pipeline:
//
//   text --TextToDateTime--> DateTimeParts --DateTextToEpochSeconds--> seconds
//
// Texts are bytes in the ANSI code page. Scan positions are 0-based indices:
// a position names the next character to read, and text.size() means the
// text is used up. Each scan operation reads forward from the position and
// leaves it behind what it consumed, also when it fails (blanks it skipped
// stay consumed).
//
// A date-time is read as two parts: the day number, counting days from
// 1899-12-30 (day 0) in the Gregorian calendar, and the time of day as a
// fraction of a day in [0, 1). A time alone is on day 0. The seconds add the
// fraction to the day on every day, so before 1899-12-30 too the time counts
// forward from the date's midnight (1899-12-29 06:00 is day -1 plus 0.25).
//
// The scanner reports failure through its results only; it never throws and
// never allocates.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sqlglean::NuvTime {

// ---------------------------------------------------------------------------
// Settings

// How dates and times are written. Only the order of the letters of
// ShortDateFmt matters (see DateOrderOf).
struct DateTextSettings {
  std::string_view AmMark;
  std::string_view PmMark;
  char TimeSep;
  char DateSep;
  std::string_view ShortDateFmt;
  char MsecSep;
};

// The module's one settings record. Initially {"AM", "PM", ':', '/',
// "mm/dd/yy", '.'}; written only by the functions below.
const DateTextSettings& Settings() noexcept;

// Run once by the library start-up, before any call: dates are read
// year-month-day with '-' between the numbers from then on.
void ApplyStartupSettings() noexcept;

// Puts the initial values back, so that tests can read "mm/dd/yy" dates.
void RestoreInitialSettingsForTesting() noexcept;

// True while the settings read dates year-month-day with '-' between the
// numbers, and times with ':' and '.': then the log's own forms may be read
// directly (TakeFixedForm). Kept up to date by the two functions above.
bool FixedFormsApply() noexcept;

// Two-digit years land within CenturyWindow years before the current year
// and 49 after it.
inline constexpr std::uint16_t CenturyWindow = 50;

// How the numbers of a date are assigned.
enum class DateOrder { MonthDayYear, DayMonthYear, YearMonthDay };

// ---------------------------------------------------------------------------
// Scanner

// What TakeNumber read: at most 9999; digit_count counts leading zeros too
// and is 8 bits wide. Both are 0 when nothing was read.
struct NumberRead {
  bool ok;
  std::uint16_t value;
  std::uint8_t digit_count;
};

// A day number or a fraction of a day; value is 0 when ok is false.
struct ValueRead {
  bool ok;
  double value;
};

// A date-time as its day number and its time of day, kept apart. A time
// alone has day 0. Both are 0 when ok is false.
struct DateTimeParts {
  bool ok;
  double day;
  double fraction;
};

// Skips spaces (code 32) only; tab, CR and LF are not blanks here.
void SkipBlanks(std::string_view text, std::size_t& pos) noexcept;

// Skips blanks, then takes `c` when it stands there (case counts).
bool TakeChar(std::string_view text, std::size_t& pos, char c) noexcept;

// Fails without moving when `mark` is empty. Otherwise skips blanks and takes
// the mark when the piece of text as long as it matches it apart from letter
// case; a piece cut short by the end of the text never matches.
bool TakeMark(std::string_view text, std::size_t& pos, std::string_view mark) noexcept;

// Skips blanks, then reads decimal digits while the value is below 1000, so
// 12345 gives 1234 and leaves the 5. No sign.
NumberRead TakeNumber(std::string_view text, std::size_t& pos) noexcept;

// The first D, E, Y or M of the pattern, any case, decides; none gives
// MonthDayYear.
DateOrder DateOrderOf(std::string_view pattern) noexcept;

// Two or three numbers separated by DateSep, one trailing DateSep and the
// blanks behind it; the value is the date's day number.
ValueRead TakeDate(std::string_view text, std::size_t& pos) noexcept;

// Hours with optional minutes, seconds and milliseconds, an AM/PM mark before
// or behind them, and the blanks behind; the value is the fraction of a day.
ValueRead TakeTime(std::string_view text, std::size_t& pos) noexcept;

// Day number of a Gregorian date from 0001-01-01 to 9999-12-31.
ValueRead DateToDayStamp(std::uint16_t year, std::uint16_t month, std::uint16_t day) noexcept;

// The same as a whole number; false for a date out of range.
bool DayNumberOf(std::uint16_t year, std::uint16_t month, std::uint16_t day,
                 std::int32_t& number) noexcept;

// Millisecond of the day / 86400000: one correctly rounded division.
double DayFractionOf(std::int32_t millisecond_of_day) noexcept;

// DayFractionOf the time's millisecond of the day.
ValueRead TimeToDayFraction(std::uint16_t hour, std::uint16_t minute, std::uint16_t second,
                            std::uint16_t millisecond) noexcept;

// The millisecond of the day itself; false for a time out of range.
bool MillisecondOfDay(std::uint16_t hour, std::uint16_t minute, std::uint16_t second,
                      std::uint16_t millisecond, std::int32_t& of_day) noexcept;

// A date-time in whole numbers: its day number and the millisecond of its
// day.
struct WholeDateTime {
  std::int32_t day;
  std::int32_t millisecond;
};

// The log's own forms ("YYYY-MM-DD", with " HH:MM:SS" and ".mmm", and an
// optional mark behind) read directly, under the start-up settings only:
// false for any other text, which TextToDateTimeInGeneral then reads to the
// same parts.
bool TakeFixedForm(std::string_view text, DateTimeParts& parts) noexcept;

// The same reading in whole numbers; TakeFixedForm's parts are the day as a
// double and TimeToDayFraction of the millisecond.
bool TakeFixedFormWhole(std::string_view text, WholeDateTime& whole) noexcept;

// A date with an optional time, or else a time alone, from the whole text:
// TakeDate, then TakeTime; failing either, TextToTime. Anything behind a
// time that follows a date is not looked at.
DateTimeParts TextToDateTimeInGeneral(std::string_view text) noexcept;

// The reading every caller uses: TakeFixedForm, else the general scanner.
DateTimeParts TextToDateTime(std::string_view text) noexcept;

// A time alone that uses up the text (blanks aside), as a fraction of a day.
ValueRead TextToTime(std::string_view text) noexcept;

// ---------------------------------------------------------------------------
// Seconds since 1970-01-01 00:00:00

inline constexpr double kEpochDay = 25569.0;  // DateToDayStamp(1970, 1, 1)
inline constexpr double kSecondsPerDay = 86400.0;
inline constexpr std::string_view kFailureSuffix = "XXX";

// The seconds of a readable text. ok is false exactly when TextToDateTime
// cannot read the text: a valid date-time never fails, 1899-12-29 included.
struct EpochCount {
  bool ok;
  std::int64_t seconds;
};

// Seconds from 1970-01-01 00:00:00 to the parts, unrounded:
// (day + fraction - 25569) * 86400, three double steps. The fraction is
// added on every day, before day 0 too.
double EpochSecondsOf(const DateTimeParts& parts) noexcept;

// To the nearest integer, ties to even, under the thread's rounding mode.
std::int64_t RoundTiesToEven(double seconds) noexcept;

// Seconds from 1970-01-01 00:00:00 to second `second` of day `day`, in whole
// numbers. Under rounding to nearest this is what RoundTiesToEven and
// EpochSecondsOf give for a whole second: their double steps err by less
// than 0.0001 s over the years 1 to 9999, so no floating point is needed
// (fixed_form_test.cpp holds the two together).
std::int64_t WholeEpochSeconds(std::int32_t day, std::int32_t second) noexcept;

// TextToDateTime, then EpochSecondsOf rounded by RoundTiesToEven: the full
// count, which the entry points pass on or cut to 32 bits. A whole second in
// one of the log's own forms takes WholeEpochSeconds when the thread rounds
// to nearest, with the same result.
EpochCount DateTextToEpochSeconds(std::string_view text) noexcept;

// n modulo 2^32, read as a two's-complement 32-bit number.
std::int32_t LowThirtyTwoBits(std::int64_t n) noexcept;

// The message of an unreadable text: the text followed directly by "XXX".
std::string FailureMessage(std::string_view text);

}  // namespace sqlglean::NuvTime

#endif  // SQLGLEAN_NUVTIME_NUVTIME_H_
