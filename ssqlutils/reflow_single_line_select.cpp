#include "ssqlutils/ssqlutils.h"

namespace siebtidy::ssqlutils {

// Every item starts behind the blanks that follow the keyword or a comma, so
// A,B,C gives three columns and a TAB after SELECT loses none. The tail runs
// to the very end of the statement.
std::string ReflowSingleLineSelect(std::string_view statement) {
  const SelectList list = FindSelectList(statement);
  if (list.from == kNotFound) return std::string(statement);
  const std::string_view text = list.text;
  ColumnSet columns;
  std::size_t i = 0;
  while (true) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i >= text.size()) break;
    const GatheredItem gathered = GatherItem(text, i);
    columns.Add(gathered.item);
    // A stop at a comma steps over it; a stop at a CR is a blank skipped above.
    i = gathered.at_comma ? gathered.stop + 1 : gathered.stop;
  }
  return LayOutStatement(statement.substr(0, 6), columns, statement.substr(list.tail_begin));
}

}  // namespace siebtidy::ssqlutils
