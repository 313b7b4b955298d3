#include "ssqlutils/byte_scan.h"
#include "ssqlutils/ssqlutils.h"

namespace sqlglean::ssqlutils {
namespace {

// CR and FF start a line for this scan, but only a CR ends an item
// (GatherItem): a form feed met inside a column belongs to it.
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

// Only a final line break of the statement goes: CR LF, or a lone LF or CR.
std::string_view DropFinalLineBreak(std::string_view text) {
  if (text.ends_with("\r\n")) {
    text.remove_suffix(2);
  } else if (text.ends_with('\n') || text.ends_with('\r')) {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace

// The first CR or FF outside quotes: a line break inside a quoted literal
// does not make the select list span lines.
std::size_t FindFirstLineBreak(std::string_view text) {
  std::size_t i = 0;
  while (true) {
    i = FindAnyOf<'\r', '\f', '\'', '"'>(text, i);
    if (i == kNotFound || IsLineBreak(text[i])) return i;
    i = SkipQuoted(text, i);
  }
}

// Gathering stops only at a comma or CR outside parentheses and quotes, or at
// the end, so `i` is always on a line break when the loop comes round.
void GatherLineItems(std::string_view text, std::size_t first_break, ColumnSet& columns) {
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

StatementPlan PlanStatement(std::string_view statement) {
  StatementPlan plan;
  plan.text = DropHeaderLine(statement);
  while (plan.indent < plan.text.size() && IsBlank(plan.text[plan.indent])) ++plan.indent;
  plan.body = plan.text.substr(plan.indent);
  if (!StartsWithSelect(plan.body)) return plan;
  plan.list = FindSelectList(plan.body);
  if (plan.list.from == kNotFound || HasSubSelect(plan.list.text) || IsAllBlank(plan.list.text) ||
      HasCommentInSelectList(plan.body, plan.list)) {
    return plan;
  }
  plan.first_break = FindFirstLineBreak(plan.list.text);
  plan.kind = plan.first_break == kNotFound ? StatementPlan::Kind::kSingleLine
                                            : StatementPlan::Kind::kMultiLine;
  return plan;
}

// Items are taken only behind line breaks here, so the keyword line stays
// whole. The select list starts right behind the keyword, so the lead (with
// the blanks before the keyword) is one piece of the text.
std::string_view MultiLineLead(const StatementPlan& plan) {
  const std::string_view keyword_line = TrimTrailingBlanks(plan.list.text.substr(0, plan.first_break));
  return plan.text.substr(0, plan.indent + 6 + keyword_line.size());
}

// The statement's final line break goes; the reflow keeps it.
std::string_view MultiLineTail(const StatementPlan& plan) {
  return DropFinalLineBreak(plan.body.substr(plan.list.tail_begin));
}

RebuiltStatement RebuildStatement(std::string_view statement) {
  const StatementPlan plan = PlanStatement(statement);
  switch (plan.kind) {
    case StatementPlan::Kind::kAsIs: {
      RebuiltStatement as_is;
      as_is.lead = plan.text;
      return as_is;
    }
    case StatementPlan::Kind::kSingleLine: {
      RebuiltStatement rebuilt = RebuildSingleLineSelect(plan.body, plan.list);
      // The blanks before the keyword stay in front of it.
      rebuilt.lead = plan.text.substr(0, plan.indent + rebuilt.lead.size());
      return rebuilt;
    }
    case StatementPlan::Kind::kMultiLine:
      break;
  }
  ColumnSet columns;
  GatherLineItems(plan.list.text, plan.first_break, columns);
  RebuiltStatement rebuilt;
  rebuilt.laid_out = true;
  rebuilt.lead = MultiLineLead(plan);
  rebuilt.members = columns.Members();
  rebuilt.tail = MultiLineTail(plan);
  return rebuilt;
}

std::string FormatStatementText(std::string_view statement) { return RebuildStatement(statement).ToString(); }

}  // namespace sqlglean::ssqlutils
