#ifndef SQLGLEAN_PLATFORM_MARK_COMPARE_H_
#define SQLGLEAN_PLATFORM_MARK_COMPARE_H_

// The comparison behind the date scanner's AM/PM marks, one file per
// platform: Windows asks CompareStringA (user locale, NORM_IGNORECASE);
// POSIX folds ASCII letter case, which answers the same for the marks in use
// ("AM", "PM").

#include <string_view>

namespace sqlglean::platform {

// True when mark and piece, each over its whole length, differ at most in
// letter case. Texts of different lengths never match.
bool SameMark(std::string_view mark, std::string_view piece);

}  // namespace sqlglean::platform

#endif  // SQLGLEAN_PLATFORM_MARK_COMPARE_H_
