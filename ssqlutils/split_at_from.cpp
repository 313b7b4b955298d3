#include <algorithm>

#include "ssqlutils/ssqlutils.h"

namespace sqlglean::ssqlutils {
namespace {

// The next quote of either kind at or after a place that only moves forward.
// Each kind's next place is kept until it is passed, so the text is searched
// once for each kind, however many quotes there are.
class QuoteFinder {
 public:
  explicit QuoteFinder(std::string_view text)
      : text_(text), single_(text.find('\'')), double_(text.find('"')) {}

  std::size_t Next(std::size_t from) {
    // A kind found nowhere further on (kNotFound) is never searched again.
    if (single_ < from) single_ = text_.find('\'', from);
    if (double_ < from) double_ = text_.find('"', from);
    return std::min(single_, double_);
  }

 private:
  std::string_view text_;
  std::size_t single_;
  std::size_t double_;
};

}  // namespace

// Candidates come from the code-page-aware search; the quotes are followed
// from the start of the text, once over the text whatever the candidates.
std::size_t FindFromKeyword(std::string_view text) {
  QuoteFinder quotes(text);
  std::size_t quote_end = 0;  // behind the last quote passed over
  std::size_t next_quote = quotes.Next(0);
  for (std::size_t at = Search(text, "FROM"); at != kNotFound; at = Search(text, "FROM", at + 1)) {
    while (next_quote < at) {
      quote_end = SkipQuoted(text, next_quote);
      next_quote = quotes.Next(quote_end);
    }
    if (at < quote_end) continue;  // inside quotes
    const bool word_before = at > 0 && IsWordByte(text[at - 1]);
    const bool word_after = at + 4 < text.size() && IsWordByte(text[at + 4]);
    if (!word_before && !word_after) return at;
  }
  return kNotFound;
}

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

// A nested select in the select list makes its first "FROM" the inner one;
// such statements are left as they are.
bool HasSubSelect(std::string_view text) { return Search(text, "SELECT ") != kNotFound; }

}  // namespace sqlglean::ssqlutils
