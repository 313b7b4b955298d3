#include "ssqlutils/ssqlutils.h"

namespace siebtidy::ssqlutils {
namespace {

bool IsLineBreak(char c) { return c == '\r' || c == '\f'; }

std::size_t SkipSpaces(std::string_view text, std::size_t i) {
  while (i < text.size() && text[i] == ' ') ++i;
  return i;
}

std::string_view TrimTrailingBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The first item behind each line break, and behind it every item that
// follows a comma on the same line (a CR or FF ends the line).
void ScanLines(std::string_view text, std::size_t first_break, ColumnSet& columns) {
  std::size_t i = first_break;
  while (i < text.size()) {
    if (!IsLineBreak(text[i])) {
      ++i;
      continue;
    }
    ++i;
    if (i < text.size() && text[i] == '\n') ++i;
    GatheredItem gathered = GatherItem(text, SkipSpaces(text, i));
    columns.Add(gathered.item);
    while (gathered.at_comma) {
      const std::size_t next = SkipSpaces(text, gathered.stop + 1);
      if (next < text.size() && IsLineBreak(text[next])) {
        gathered.stop = next;
        break;
      }
      gathered = GatherItem(text, next);
      columns.Add(gathered.item);
    }
    i = gathered.stop;
  }
}

// Only a final line break of the statement goes: CR LF, or a lone LF or CR.
std::string_view DropFinalLineBreak(std::string_view text) {
  if (text.ends_with("\r\n")) {
    text.remove_suffix(2);
  } else if (text.ends_with('\n') || text.ends_with('\r')) {
    text.remove_suffix(1);
  }
  return text;
}

bool IsAllBlank(std::string_view text) {
  for (char c : text) {
    if (!IsBlank(c)) return false;
  }
  return true;
}

}  // namespace

std::string FormatStatementText(std::string_view statement) {
  const std::string_view text = DropHeaderLine(statement);
  const SelectList list = FindSelectList(text);
  if (list.from == kNotFound || HasSubSelect(list.text) || IsAllBlank(list.text)) {
    return std::string(text);
  }
  std::size_t first_break = 0;
  while (first_break < list.text.size() && !IsLineBreak(list.text[first_break])) ++first_break;
  if (first_break == list.text.size()) return ReflowSingleLineSelect(text);

  ColumnSet columns;
  ScanLines(list.text, first_break, columns);
  // What stands on the keyword's own line (DISTINCT, a hint) stays there.
  std::string lead(text.substr(0, 6));
  const std::string_view keyword_line = list.text.substr(0, first_break);
  if (!IsAllBlank(keyword_line)) lead += TrimTrailingBlanks(keyword_line);
  return LayOutStatement(lead, columns, DropFinalLineBreak(text.substr(list.tail_begin)));
}

}  // namespace siebtidy::ssqlutils
