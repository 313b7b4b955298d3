#include "ssqlutils/ssqlutils.h"

namespace sqlglean::ssqlutils {

bool SameLettersIgnoringCase(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k) {
    const char c = text[k];
    if (c != word[k] && c != word[k] + ('a' - 'A')) return false;
  }
  return true;
}

// A quote byte is below 0x40, so it is never the trail byte of a double-byte
// character and needs no code-page check.
std::size_t SkipQuoted(std::string_view text, std::size_t open) {
  const std::size_t close = text.find(text[open], open + 1);
  return close == kNotFound ? text.size() : close + 1;
}

}  // namespace sqlglean::ssqlutils
