#include <algorithm>

#include "ssqlutils/ssqlutils.h"

namespace sqlglean::ssqlutils {

// The header reads "SELECT statement with ID: ..." or, for statements logged
// under two kinds, "INSERT/UPDATE statement with ID: ...". The statement
// proper starts at the first of those keywords after the header's own, or at
// "DELETE" when neither follows.
std::string_view DropHeaderLine(std::string_view text) {
  if (Search(text, kHeaderMark) == kNotFound) return text;
  const std::string_view lead = text.substr(0, 6);
  std::string_view second;
  std::size_t cut = 6;
  if (text.size() > 6 && text[6] == '/') {
    second = text.substr(7, 6);
    cut = 13;
  }
  text = text.substr(std::min(cut, text.size()));
  const std::size_t p1 = Search(text, lead);
  const std::size_t p2 = second.empty() ? kNotFound : Search(text, second);
  std::size_t start = std::min(p1, p2);  // kNotFound is the largest size_t
  if (start == kNotFound) start = Search(text, "DELETE");
  // Nothing found: the header's remainder is all there is, kept whole.
  return start == kNotFound ? text : text.substr(start);
}

}  // namespace sqlglean::ssqlutils
