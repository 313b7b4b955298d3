// sqlglean: the C++ interface. Same work and rules as the C interface
// (sqlglean.h), without its buffer limits; failures are C++ exceptions.
//
// It is part of the POSIX shared library only: the Windows DLL carries the C
// interface alone. Needs C++17 or later. Build as for C:
//   c++ -std=c++17 app.cpp $(pkg-config --cflags --libs sqlglean)
// or, in CMake, find_package(sqlglean CONFIG REQUIRED) and link
// sqlglean::sqlglean.
//
// Threads: every function may be called from several threads at once.
// Failures: an unreadable time stamp throws DateTextError (a
// std::runtime_error); exhausted memory throws std::bad_alloc. Nothing goes
// through the C failure handler, and nothing else is thrown. Texts are bytes,
// moved as they are, and may be of any length.
#ifndef SQLGLEAN_SQLGLEAN_HPP_
#define SQLGLEAN_SQLGLEAN_HPP_

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "sqlglean/sqlglean.h"

namespace sqlglean {

// Tidies one SQL statement copied from the SQL log, as FormatSiebSQL does:
// the header line dropped, the select list one column per line behind a TAB,
// sorted and de-duplicated case-insensitively, line ends CR LF. Returns the
// whole tidied text, never cut. Throws std::bad_alloc only; every text is
// tidied.
// Example: FormatStatement("SELECT B, A FROM T") == "SELECT\r\n\tA,\r\n\tB\r\n   FROM T"
SQLGLEAN_API std::string FormatStatement(std::string_view statement);

// Appends what FormatStatement returns to `out`, written once, in place: for
// a caller that gathers many results in one buffer, no string each and no
// copy. Throws std::bad_alloc only, and then `out` is as it was.
// Example: out = "-- 1\n"; AppendFormattedStatement("SELECT B, A FROM T", out);
//          out == "-- 1\nSELECT\r\n\tA,\r\n\tB\r\n   FROM T"
SQLGLEAN_API void AppendFormattedStatement(std::string_view statement, std::string& out);

// A time stamp that cannot be read: the one error of the date functions.
// what() is the text followed by "XXX", the message the C interface raises
// ("abc" gives "abcXXX").
class SQLGLEAN_API DateTextError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Seconds from 1970-01-01 00:00:00 to the time stamp, on the same wall clock,
// with no time-zone correction: the full count. The text is read as
// StrDateToSystemTime reads it (sqlglean.h), with its two rules: a valid text
// never fails, and the time of day counts forward from the date's midnight
// on every day, before 1899-12-30 too. Throws DateTextError only for a text
// that cannot be read.
// Example: DateTextToSeconds("2106-02-07 06:28:16") == 4294967296
//          DateTextToSeconds("1899-12-29 06:00:00") == -2209226400
SQLGLEAN_API std::int64_t DateTextToSeconds(std::string_view text);

// The same count, or nothing when the text cannot be read; never throws.
// For input that is often bad, such as whole log columns.
// Example: TryDateTextToSeconds("abc") == std::nullopt
SQLGLEAN_API std::optional<std::int64_t> TryDateTextToSeconds(std::string_view text) noexcept;

// The same count cut to its low 32 bits, as StrDateToSystemTime returns it.
// Throws DateTextError.
// Example: DateTextToSeconds32("2005-07-14 10:30:00") == 1121337000
//          DateTextToSeconds32("2106-02-07 06:28:16") == 0
SQLGLEAN_API std::int32_t DateTextToSeconds32(std::string_view text);

// The version of the library the program runs with, "MAJOR.MINOR.PATCH";
// SQLGLEAN_VERSION in sqlglean/version.h is the one it was compiled against.
// Example: Version() == std::string_view(SQLGLEAN_VERSION) when program and
// library come from one release.
SQLGLEAN_API const char* Version();

}  // namespace sqlglean

#endif  // SQLGLEAN_SQLGLEAN_HPP_
