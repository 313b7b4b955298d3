#include "ssqlutils/byte_scan.h"
#include "ssqlutils/ssqlutils.h"

namespace sqlglean::ssqlutils {

// WITH, a parenthesis, INSERT, UPDATE, DELETE, MERGE, BEGIN or CALL have no
// select list behind their first six characters.
bool StartsWithSelect(std::string_view statement) {
  if (statement.size() < 7 || !SameLettersIgnoringCase(statement.substr(0, 6), "SELECT")) return false;
  const std::string_view after = statement.substr(6);
  return IsBlank(after[0]) || after.starts_with("/*") || after.starts_with("--");
}

// A hint is the one comment that may stand in the select list: a closed
// /* */ among DISTINCT, UNIQUE and ALL directly behind the keyword, on the
// keyword's own line (it stays there with the keyword).
bool HasCommentInSelectList(std::string_view statement, const SelectList& list) {
  constexpr std::size_t kBegin = 6;
  const std::string_view text = list.text;
  std::size_t keyword_line_end = kBegin;
  while (keyword_line_end < kBegin + text.size() && statement[keyword_line_end] != '\r' &&
         statement[keyword_line_end] != '\n' && statement[keyword_line_end] != '\f') {
    ++keyword_line_end;
  }
  std::size_t i = SkipKeywordModifiers(statement, kBegin, keyword_line_end) - kBegin;
  while (true) {
    i = FindAnyOf<'/', '-', '\'', '"'>(text, i);
    if (i == kNotFound) return false;
    const char c = text[i];
    if (c == '\'' || c == '"') {
      i = SkipQuoted(text, i);
    } else if (i + 1 < text.size() && text[i + 1] == (c == '/' ? '*' : '-')) {
      return true;
    } else {
      ++i;
    }
  }
}

}  // namespace sqlglean::ssqlutils
