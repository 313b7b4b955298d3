/*
 * Splits text into statements at lines holding kHeaderMark, each statement starting at the
 * beginning of its header's line, and finds where the last such statement starts.
 */
#include "cli/statement_splitter.h"

#include "cli/line_ends.h"

namespace siebtidy::cli {

bool IsBlankText(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) > 32) return false;
  }
  return true;
}

std::vector<std::string_view> SplitStatements(std::string_view text) {
  std::vector<std::string_view> statements;
  std::size_t start = 0;
  for (std::size_t mark = text.find(kHeaderMark); mark != std::string_view::npos;
       mark = text.find(kHeaderMark, mark + kHeaderMark.size())) {
    const std::size_t line_start = LineStart(text, mark);
    // A further mark on the line where the current statement starts begins nothing new.
    if (line_start <= start) continue;  // the header line of the current statement
    const std::string_view before = text.substr(start, line_start - start);
    // Blank text before the first header is dropped rather than made a statement.
    if (!(statements.empty() && IsBlankText(before))) statements.push_back(before);
    start = line_start;
  }
  const std::string_view rest = text.substr(start);
  // Blank text without any header gives no statements at all. Once a split has happened, the rest
  // is kept even when blank.
  if (!(statements.empty() && IsBlankText(rest)) || start > 0) statements.push_back(rest);
  return statements;
}

std::size_t LastStatementStart(std::string_view text, std::size_t search_from) {
  std::size_t cut = 0;
  for (std::size_t mark = text.find(kHeaderMark, search_from); mark != std::string_view::npos;
       mark = text.find(kHeaderMark, mark + 1)) {
    cut = LineStart(text, mark);
  }
  return cut;
}

}  // namespace siebtidy::cli
