#ifndef SQLGLEAN_STATEMENTS_STATEMENT_SPLITTER_H_
#define SQLGLEAN_STATEMENTS_STATEMENT_SPLITTER_H_

#include <cstddef>
#include <string_view>
#include <vector>

#include "io/file_parts.h"
#include "ssqlutils/ssqlutils.h"

namespace sqlglean::statements {

// What the line that starts a statement in the SQL log holds: the mark the
// formatter drops its header line by.
using ssqlutils::kHeaderMark;

// Whether the mark at `mark` in `text` makes its line a header line: it
// stands behind the statement's kind ("SELECT statement with ID",
// "INSERT/UPDATE statement with ID"), which stands at the line's start,
// behind blanks or behind a record's fields (a TAB); or the mark stands
// there itself. A bind value or a comment that mentions the phrase ("Bind
// variable 1: see statement with ID: 77") starts no statement.
bool IsHeaderMark(std::string_view text, std::size_t mark);

// Whether a line (without its line end) is a header line.
bool IsHeaderLine(std::string_view line);

// A file of statements read in parts: each part's run starts at a header
// line, as StatementStream cuts runs.
inline constexpr io::RunStartRule kStatementStartRule{kHeaderMark, IsHeaderLine};

// Splits a log excerpt into statements: a new statement starts at each
// header line (IsHeaderMark; lines end with CR LF, LF or a lone CR).
// Text before the first such line is a statement of its own unless it is all
// blank. Every byte of `text` lands in exactly one statement, except a blank
// lead-in. The views point into `text`.
std::vector<std::string_view> SplitStatements(std::string_view text);

// Where the last statement of `text` that starts after its first line
// begins: the start of the last header line, its mark found at or after
// `search_from`; 0 when there is none.
std::size_t LastStatementStart(std::string_view text, std::size_t search_from = 0);

}  // namespace sqlglean::statements

#endif  // SQLGLEAN_STATEMENTS_STATEMENT_SPLITTER_H_
