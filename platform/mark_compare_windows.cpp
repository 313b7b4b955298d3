// The mark comparison of the date scanner on Windows: CompareStringA under
// the user's default locale with NORM_IGNORECASE, as the marks have always
// been matched there. Only CSTR_EQUAL takes the mark; a failed call is a miss.

#include <windows.h>

#include <climits>

#include "platform/mark_compare.h"

namespace sqlglean::platform {

bool SameMark(std::string_view mark, std::string_view piece) {
  // A piece cut short by the end of the text never matches, whatever the
  // locale would say of the shorter text.
  if (mark.size() != piece.size() || mark.size() > INT_MAX) return false;
  const int length = static_cast<int>(mark.size());
  return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, mark.data(), length, piece.data(),
                        length) == CSTR_EQUAL;
}

}  // namespace sqlglean::platform
