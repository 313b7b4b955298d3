#include <algorithm>

#include "ssqlutils/ssqlutils.h"

namespace sqlglean::ssqlutils {
namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Where the line that starts at `at` ends (its CR or LF), or the text's end.
std::size_t LineEnd(std::string_view text, std::size_t at) {
  while (at < text.size() && !IsLineEnd(text[at])) ++at;
  return at;
}

// Behind the line end at `at` (CR LF, LF or a CR alone).
std::size_t AfterLineEnd(std::string_view text, std::size_t at) {
  if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') return at + 2;
  return at + 1;
}

// A header with nothing behind it on other lines: the header reads
// "SELECT statement with ID: ..." or, for statements logged under two kinds,
// "INSERT/UPDATE statement with ID: ...", and what follows its keyword is
// kept from the first of those keywords on, or from "DELETE".
std::string_view DropHeaderKeywords(std::string_view text) {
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

}  // namespace

// The header line is the whole line holding the mark, whatever stands in
// front of the mark on it (a log record's fields, as copied from the log):
// the header's keywords say nothing about where the statement starts, which
// may be WITH, a parenthesis or MERGE under a SELECT or INSERT/UPDATE header.
// The statement starts at its first line that is not blank.
std::string_view DropHeaderLine(std::string_view text) {
  const std::size_t mark = Search(text, kHeaderMark);
  if (mark == kNotFound) return text;
  std::size_t at = LineEnd(text, mark + kHeaderMark.size());
  if (at == text.size()) return DropHeaderKeywords(text);
  while (at < text.size()) {
    const std::size_t line = AfterLineEnd(text, at);
    at = LineEnd(text, line);
    if (!IsAllBlank(text.substr(line, at - line))) return text.substr(line);
  }
  return text.substr(text.size());  // the header line and blank lines only
}

}  // namespace sqlglean::ssqlutils
