#include "ssqlutils/ssqlutils.h"

namespace siebtidy::ssqlutils {

// The select list runs from the seventh character, behind the keyword, to its
// last non-blank character before "FROM", so no column loses its end. The
// tail takes the blank just before "FROM" when there is one (it becomes the
// third space of the tail's indentation), else starts at "FROM" itself: no
// character is dropped or doubled.
SelectList FindSelectList(std::string_view statement) {
  SelectList list;
  list.from = FindFromKeyword(statement);
  if (list.from == kNotFound) return list;
  constexpr std::size_t kBegin = 6;
  std::size_t end = list.from;
  while (end > kBegin && IsBlank(statement[end - 1])) --end;
  if (end > kBegin) list.text = statement.substr(kBegin, end - kBegin);
  list.tail_begin = list.from > 0 && IsBlank(statement[list.from - 1]) ? list.from - 1 : list.from;
  return list;
}

}  // namespace siebtidy::ssqlutils
