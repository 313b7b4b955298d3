#include "statements/statement_splitter.h"

#include "io/line_ends.h"

namespace sqlglean::statements {

using io::LineStart;

namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Whether only blanks stand between the start of the line and `at`, with a
// TAB among them (a record's fields end there) or reaching the line's start.
// Only the blanks are looked at, so no long line is searched back.
bool AfterFieldsOrAtLineStart(std::string_view text, std::size_t at) {
  bool tab = false;
  for (; at > 0 && !IsLineEnd(text[at - 1]); --at) {
    const char c = text[at - 1];
    if (c == '\t') {
      tab = true;
    } else if (!ssqlutils::IsBlank(c)) {
      return tab;
    }
  }
  return true;
}

}  // namespace

bool IsHeaderMark(std::string_view text, std::size_t mark) {
  if (AfterFieldsOrAtLineStart(text, mark)) return true;
  if (text[mark - 1] != ' ') return false;
  std::size_t kind = mark - 1;  // the statement's kind ends here
  while (kind > 0 && !ssqlutils::IsBlank(text[kind - 1])) --kind;
  return kind < mark - 1 && AfterFieldsOrAtLineStart(text, kind);
}

bool IsHeaderLine(std::string_view line) {
  for (std::size_t mark = line.find(kHeaderMark); mark != std::string_view::npos;
       mark = line.find(kHeaderMark, mark + kHeaderMark.size())) {
    if (IsHeaderMark(line, mark)) return true;
  }
  return false;
}

std::vector<std::string_view> SplitStatements(std::string_view text) {
  std::vector<std::string_view> statements;
  std::size_t start = 0;
  std::size_t line_start = 0;  // of the line holding the last mark
  std::size_t searched = 0;    // no line end before it but those found
  for (std::size_t mark = text.find(kHeaderMark); mark != std::string_view::npos;
       mark = text.find(kHeaderMark, mark + kHeaderMark.size())) {
    // Back to the mark before only: a line holding many marks is not
    // searched back through for each.
    const std::size_t line_end = io::FindLastLineEnd(text.substr(0, mark), searched);
    if (line_end != std::string_view::npos) line_start = line_end + 1;
    searched = mark;
    if (!IsHeaderMark(text, mark)) continue;
    if (line_start <= start) continue;  // the header line of the current statement
    const std::string_view before = text.substr(start, line_start - start);
    if (!(statements.empty() && ssqlutils::IsAllBlank(before))) statements.push_back(before);
    start = line_start;
  }
  const std::string_view rest = text.substr(start);
  if (!(statements.empty() && ssqlutils::IsAllBlank(rest)) || start > 0) statements.push_back(rest);
  return statements;
}

// Looked for from the end: the last mark of a run is most often in its last
// statement, so a run is searched through once (by SplitStatements), not
// twice. Each place is tested first for the mark's 'w', a byte that
// statements, written mostly in capitals, seldom hold.
std::size_t LastStatementStart(std::string_view text, std::size_t search_from) {
  constexpr std::size_t kRare = 10;
  static_assert(kHeaderMark[kRare] == 'w');
  if (text.size() < kHeaderMark.size()) return 0;
  for (std::size_t mark = text.size() - kHeaderMark.size() + 1; mark > search_from;) {
    --mark;
    if (text[mark + kRare] == 'w' && text.compare(mark, kHeaderMark.size(), kHeaderMark) == 0 &&
        IsHeaderMark(text, mark)) {
      return LineStart(text, mark);
    }
  }
  return 0;
}

}  // namespace sqlglean::statements
