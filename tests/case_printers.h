// How GoogleTest shows the rows of the shared case tables: a printer for each
// row type, so that a failure names the row's text, and parameter names made
// from the rows, so that each test is listed by what it reads
// ("DatesAlone/DateCaseTest.TextToDateTimeGivesTheTableParts/3_05_7_14").
#ifndef SQLGLEAN_TESTS_CASE_PRINTERS_H_
#define SQLGLEAN_TESTS_CASE_PRINTERS_H_

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <string_view>

#include "tests/buffer_cases.h"
#include "tests/code_page_cases.h"
#include "tests/date_cases.h"

namespace sqlglean_cases {

// The text quoted, with tabs, NULs and other bytes escaped.
inline std::string Quoted(std::string_view text) {
  return testing::PrintToString(std::string(text));
}

inline void PrintTo(const DateCase& row, std::ostream* os) { *os << Quoted(row.text); }
inline void PrintTo(const DayValueCase& row, std::ostream* os) { *os << Quoted(row.text); }
inline void PrintTo(const EpochCase& row, std::ostream* os) { *os << Quoted(row.text); }
inline void PrintTo(const FailureMessageCase& row, std::ostream* os) { *os << Quoted(row.text); }
inline void PrintTo(const BufferContractCase& row, std::ostream* os) { *os << row.name; }
inline void PrintTo(const LeadByteSearchCase& row, std::ostream* os) { *os << row.name; }
inline void PrintTo(const LeadByteStatementCase& row, std::ostream* os) { *os << row.name; }

// "<index>_<the text's letters and digits, each other run as '_'>": the index
// keeps the names apart, the text makes them readable.
template <typename Row>
std::string TextCaseName(const testing::TestParamInfo<Row>& info) {
  std::string name = std::to_string(info.index);
  bool gap = true;
  for (const char c : std::string_view(info.param.text)) {
    if (std::isalnum(static_cast<unsigned char>(c)) != 0 && static_cast<unsigned char>(c) < 128) {
      if (gap) name += '_';
      name += c;
      gap = false;
    } else {
      gap = true;
    }
  }
  return name;
}

// The row's own name.
template <typename Row>
std::string NamedCaseName(const testing::TestParamInfo<Row>& info) {
  return info.param.name;
}

}  // namespace sqlglean_cases

#endif  // SQLGLEAN_TESTS_CASE_PRINTERS_H_
