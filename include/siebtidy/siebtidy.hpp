// siebtidy: the C++ interface. Same rules as the C interface (siebtidy.h),
// without its buffer limits; failures are C++ exceptions.
#ifndef SIEBTIDY_SIEBTIDY_HPP_
#define SIEBTIDY_SIEBTIDY_HPP_

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "siebtidy/siebtidy.h"

namespace siebtidy {

// Tidies one SQL statement copied from the SQL log (see FormatSiebSQL): the
// header line dropped, the select list one column per line, sorted and
// de-duplicated case-insensitively. Throws std::bad_alloc only.
// Example: FormatStatement("SELECT B, A FROM T") == "SELECT\r\n\tA,\r\n\tB\r\n   FROM T"
SIEBTIDY_API std::string FormatStatement(std::string_view statement);

// A time stamp that cannot be read. what() is the text followed by "XXX".
class SIEBTIDY_API DateTextError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Seconds from 1970-01-01 00:00:00 to the time stamp, on the same wall clock
// (see StrDateToSystemTime): the full count. Throws DateTextError.
// Example: DateTextToSeconds("2106-02-07 06:28:16") == 4294967296
SIEBTIDY_API std::int64_t DateTextToSeconds(std::string_view text);

// The same count, or nothing when the text cannot be read; never throws.
// Example: TryDateTextToSeconds("abc") == std::nullopt
SIEBTIDY_API std::optional<std::int64_t> TryDateTextToSeconds(std::string_view text) noexcept;

// The same count cut to its low 32 bits, as StrDateToSystemTime returns it.
// Example: DateTextToSeconds32("2005-07-14 10:30:00") == 1121337000
SIEBTIDY_API std::int32_t DateTextToSeconds32(std::string_view text);

// The library's version, "MAJOR.MINOR.PATCH".
SIEBTIDY_API const char* Version();

}  // namespace siebtidy

#endif  // SIEBTIDY_SIEBTIDY_HPP_
