#include "ssqlutils/ssqlutils.h"

namespace siebtidy::ssqlutils {

// Inside parentheses commas, line breaks and spaces belong to the item, so a
// function call may run over several lines. An unclosed parenthesis takes the
// rest of the text. A stray ')' does not take the depth below 0, so the
// commas after it still separate items. Items are views into the text: any
// length is gathered whole, and nothing is allocated per character.
GatheredItem GatherItem(std::string_view text, std::size_t start) {
  int depth = 0;
  std::size_t i = start;
  while (i < text.size()) {
    const char c = text[i];
    if (depth == 0 && (c == ',' || c == '\r')) break;
    if (c == '(') {
      ++depth;
    } else if (c == ')' && depth > 0) {
      --depth;
    }
    ++i;
  }
  GatheredItem gathered;
  gathered.item = text.substr(start, i - start);
  gathered.stop = i;
  gathered.at_comma = i < text.size() && text[i] == ',';
  return gathered;
}

}  // namespace siebtidy::ssqlutils
