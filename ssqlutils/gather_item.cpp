#include <algorithm>

#include "ssqlutils/byte_scan.h"
#include "ssqlutils/ssqlutils.h"

namespace sqlglean::ssqlutils {

// Inside parentheses commas, line breaks and spaces belong to the item, so a
// function call may run over several lines. Quoted text is opaque at any
// depth: DECODE(X, '(', 1) neither opens a parenthesis nor ends at its comma.
// An unclosed parenthesis or quote takes the rest of the text. A stray ')'
// does not take the depth below 0, so the commas after it still separate
// items. Items are views into the text: any length is gathered whole, and
// nothing is allocated per character.
GatheredItem GatherItem(std::string_view text, std::size_t start) {
  int depth = 0;
  std::size_t i = start;
  const std::size_t n = text.size();
  while (true) {
    // Only six characters matter here; all others are passed over by the
    // block.
    i = std::min(FindAnyOf<',', '\r', '(', ')', '\'', '"'>(text, i), n);
    if (i >= n) break;
    const char c = text[i];
    if (c == '\'' || c == '"') {
      i = SkipQuoted(text, i);
      continue;
    }
    if (depth == 0 && (c == ',' || c == '\r')) break;
    if (c == '(') {
      ++depth;
    } else if (c == ')' && depth > 0) {
      --depth;
    }
    ++i;
  }
  // The blanks before the stop (A , B) are layout, not part of the column.
  std::size_t end = i;
  while (end > start && IsBlank(text[end - 1])) --end;
  GatheredItem gathered;
  gathered.item = text.substr(start, end - start);
  gathered.stop = i;
  gathered.at_comma = i < n && text[i] == ',';
  return gathered;
}

}  // namespace sqlglean::ssqlutils
