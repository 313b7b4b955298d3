#include "ssqlutils/ssqlutils.h"

namespace siebtidy::ssqlutils {
namespace {

bool IsLineBreak(char c) { return c == '\r' || c == '\f'; }

// Indentation in front of an item: spaces and TABs (the formatter's own
// output indents with a TAB, so formatting it again finds the same columns).
std::size_t SkipIndentation(std::string_view text, std::size_t i) {
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  return i;
}

std::string_view TrimTrailingBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The first CR or FF outside quotes: a line break inside a quoted literal
// does not make the select list span lines.
std::size_t FindFirstLineBreak(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (IsLineBreak(c)) return i;
    i = c == '\'' || c == '"' ? SkipQuoted(text, i) : i + 1;
  }
  return kNotFound;
}

// The first item behind each line break, and behind it every item that
// follows a comma on the same line. Gathering stops only at a comma or CR
// outside parentheses and quotes, or at the end, so `i` is always on a line
// break when the loop comes round.
void ScanLines(std::string_view text, std::size_t first_break, ColumnSet& columns) {
  std::size_t i = first_break;
  while (i < text.size()) {
    ++i;
    if (i < text.size() && text[i] == '\n') ++i;
    GatheredItem gathered = GatherItem(text, SkipIndentation(text, i));
    columns.Add(gathered.item);
    while (gathered.at_comma) {
      const std::size_t next = SkipIndentation(text, gathered.stop + 1);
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
  const std::size_t first_break = FindFirstLineBreak(list.text);
  if (first_break == kNotFound) return ReflowSingleLineSelect(text, list);

  ColumnSet columns;
  ScanLines(list.text, first_break, columns);
  // The whole keyword line stays as written (DISTINCT, a hint, or columns
  // written beside the keyword), less its trailing blanks: items are taken
  // only behind line breaks here.
  std::string lead(text.substr(0, 6));
  lead += TrimTrailingBlanks(list.text.substr(0, first_break));
  // The statement's final line break goes; the reflow keeps it.
  return LayOutStatement(lead, columns, DropFinalLineBreak(text.substr(list.tail_begin)));
}

}  // namespace siebtidy::ssqlutils
