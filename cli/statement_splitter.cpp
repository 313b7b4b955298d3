#include "cli/statement_splitter.h"

namespace siebtidy::cli {
namespace {

bool IsBlank(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) > 32) return false;
  }
  return true;
}

}  // namespace

std::vector<std::string_view> SplitStatements(std::string_view text) {
  std::vector<std::string_view> statements;
  std::size_t start = 0;
  for (std::size_t mark = text.find(kHeaderMark); mark != std::string_view::npos;
       mark = text.find(kHeaderMark, mark + kHeaderMark.size())) {
    const std::size_t line = text.rfind('\n', mark);
    const std::size_t line_start = line == std::string_view::npos ? 0 : line + 1;
    if (line_start <= start) continue;  // the header line of the current statement
    const std::string_view before = text.substr(start, line_start - start);
    if (!(statements.empty() && IsBlank(before))) statements.push_back(before);
    start = line_start;
  }
  const std::string_view rest = text.substr(start);
  if (!(statements.empty() && IsBlank(rest)) || start > 0) statements.push_back(rest);
  return statements;
}

}  // namespace siebtidy::cli
