#include <array>
#include <string_view>

#include "ssqlutils/ssqlutils.h"

namespace sqlglean::ssqlutils {
namespace {

// The words that qualify the keyword rather than name a column.
constexpr std::array<std::string_view, 3> kModifierWords = {"DISTINCT", "UNIQUE", "ALL"};

// The length of the modifier word standing at `at` as a word, or 0.
std::size_t ModifierWordAt(std::string_view statement, std::size_t at, std::size_t end) {
  if (at > 0 && IsWordByte(statement[at - 1])) return 0;
  for (std::string_view word : kModifierWords) {
    if (end - at < word.size() || !SameLettersIgnoringCase(statement.substr(at, word.size()), word)) {
      continue;
    }
    const std::size_t after = at + word.size();
    if (after < statement.size() && IsWordByte(statement[after])) continue;
    return word.size();
  }
  return 0;
}

}  // namespace

std::size_t SkipKeywordModifiers(std::string_view statement, std::size_t begin, std::size_t end) {
  std::size_t i = begin;
  while (true) {
    while (i < end && IsBlank(statement[i])) ++i;
    if (i >= end) return end;
    if (statement.substr(i, 2) == "/*") {
      // Only a closed comment; an unclosed "/*" is text like any other.
      const std::size_t close = statement.substr(0, end).find("*/", i + 2);
      if (close == kNotFound) return i;
      i = close + 2;
    } else if (const std::size_t length = ModifierWordAt(statement, i, end); length != 0) {
      i += length;
    } else {
      return i;
    }
  }
}

// What belongs to the keyword stays on its line, as written less its
// trailing blanks, so SELECT DISTINCT stays valid SQL and a hint is not
// sorted in among the columns. Every item starts behind the blanks that
// follow it or a comma, so A,B,C gives three columns and a TAB after SELECT
// loses none. Unlike the scan over several lines, the tail runs to the very
// end of the statement: its final line break stays.
RebuiltStatement RebuildSingleLineSelect(std::string_view statement, const SelectList& list) {
  RebuiltStatement rebuilt;
  if (list.from == kNotFound) {
    rebuilt.lead = statement;
    return rebuilt;
  }
  constexpr std::size_t kBegin = 6;
  const std::size_t list_end = kBegin + list.text.size();
  std::size_t lead_end = SkipKeywordModifiers(statement, kBegin, list_end);
  const std::size_t first_item = lead_end;
  while (lead_end > kBegin && IsBlank(statement[lead_end - 1])) --lead_end;

  const std::string_view text = list.text;
  ColumnSet columns;
  std::size_t i = first_item - kBegin;
  while (true) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i >= text.size()) break;
    const GatheredItem gathered = GatherItem(text, i);
    columns.Add(gathered.item);
    // A stop at a comma steps over it; a stop at a CR is a blank skipped above.
    i = gathered.at_comma ? gathered.stop + 1 : gathered.stop;
  }
  rebuilt.laid_out = true;
  rebuilt.lead = statement.substr(0, lead_end);
  rebuilt.members = columns.Members();
  rebuilt.tail = statement.substr(list.tail_begin);
  return rebuilt;
}

std::string ReflowSingleLineSelect(std::string_view statement, const SelectList& list) {
  return RebuildSingleLineSelect(statement, list).ToString();
}

}  // namespace sqlglean::ssqlutils
