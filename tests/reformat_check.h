// Formatting the formatter's own output again finds the same statement. Two
// differences are allowed, both outside the columns: the statement's final
// line break (the scan over several lines drops it, the single-line reflow
// keeps it), and one blank in front of FROM where none stood (SELECT
// COUNT(*)FROM T comes out with "  FROM", and again with "   FROM").
#ifndef SQLGLEAN_TESTS_REFORMAT_CHECK_H_
#define SQLGLEAN_TESTS_REFORMAT_CHECK_H_

#include <string>
#include <string_view>

#include "ssqlutils/ssqlutils.h"

namespace sqlglean_cases {

inline std::string WithoutFinalLineBreak(std::string_view text) {
  if (text.ends_with("\r\n")) {
    text.remove_suffix(2);
  } else if (text.ends_with('\n') || text.ends_with('\r')) {
    text.remove_suffix(1);
  }
  return std::string(text);
}

// True when `again`, the output formatted once more, is `once` up to those two
// differences.
inline bool SameUpToReformatting(std::string_view again, std::string_view once) {
  std::string with_blank(once);
  const std::size_t from = sqlglean::ssqlutils::FindFromKeyword(once);
  if (from != sqlglean::ssqlutils::kNotFound && from >= 4 && once.substr(from - 4, 4) == "\r\n  ") {
    with_blank.insert(from, " ");
  }
  for (const std::string& candidate : {std::string(once), with_blank}) {
    if (again == candidate || again == WithoutFinalLineBreak(candidate)) return true;
  }
  return false;
}

}  // namespace sqlglean_cases

#endif  // SQLGLEAN_TESTS_REFORMAT_CHECK_H_
