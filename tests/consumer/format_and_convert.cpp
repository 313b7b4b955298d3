// A C++ program built against an installed sqlglean through CMake's
// find_package(sqlglean CONFIG) (see CMakeLists.txt next to it). It tidies
// statements, converts time stamps, catches DateTextError thrown across the
// shared library, and checks that headers and library carry one version.
// Exit status 0 when every result is the expected one.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include <sqlglean/sqlglean.hpp>
#include <sqlglean/version.h>

namespace {

int failures = 0;

void Check(bool ok, std::string_view what) {
  if (!ok) {
    std::fprintf(stderr, "FAIL: %.*s\n", static_cast<int>(what.size()), what.data());
    ++failures;
  }
}

struct FormatCase {
  std::string_view input;
  std::string_view expected;
};

constexpr FormatCase kFormatCases[] = {
    {"SELECT B, A, b FROM T", "SELECT\r\n\tA,\r\n\tB\r\n   FROM T"},
    {"SELECT statement with ID: 1F2A\r\n"
     "SELECT\r\n      T1.NAME,\r\n      T1.ROW_ID,\r\n      t1.name\r\n"
     "   FROM S_ORG_EXT T1\r\n",
     "SELECT\r\n\tT1.NAME,\r\n\tT1.ROW_ID\r\n   FROM S_ORG_EXT T1"},
    {"no statement here", "no statement here"},
};

struct DateCase {
  std::string_view text;
  std::int64_t seconds;
  std::int32_t seconds32;
};

constexpr DateCase kDateCases[] = {
    {"2005-07-14 10:30:00", 1121337000, 1121337000},
    {"2005-07-14 10:30:01.500", 1121337002, 1121337002},  // ties round to even
    {"1970-01-01", 0, 0},
    {"2038-01-19 03:14:08", 2147483648, INT32_MIN},
    {"2106-02-07 06:28:16", 4294967296, 0},
};

constexpr std::string_view kUnreadable[] = {"abc", "", "2005-02-29"};

}  // namespace

int main() {
  for (const FormatCase& c : kFormatCases) {
    Check(sqlglean::FormatStatement(c.input) == c.expected, c.input);
  }
  for (const DateCase& c : kDateCases) {
    Check(sqlglean::DateTextToSeconds(c.text) == c.seconds, c.text);
    Check(sqlglean::DateTextToSeconds32(c.text) == c.seconds32, c.text);
    Check(sqlglean::TryDateTextToSeconds(c.text) == c.seconds, c.text);
  }
  for (std::string_view text : kUnreadable) {
    const std::string expected = std::string(text) + "XXX";
    Check(!sqlglean::TryDateTextToSeconds(text).has_value(), expected);
    // Caught by its own type and as the standard base: the type information
    // crosses the shared library's boundary.
    try {
      sqlglean::DateTextToSeconds(text);
      Check(false, "no DateTextError for an unreadable text");
    } catch (const sqlglean::DateTextError& error) {
      Check(error.what() == expected, error.what());
    }
    try {
      sqlglean::DateTextToSeconds32(text);
      Check(false, "no error for an unreadable text");
    } catch (const std::runtime_error& error) {
      Check(error.what() == expected, error.what());
    }
  }
  Check(std::strcmp(sqlglean::Version(), SQLGLEAN_VERSION) == 0,
        "the library's version is the headers' version");
  std::printf("sqlglean %s\n", sqlglean::Version());
  return failures == 0 ? 0 : 1;
}
