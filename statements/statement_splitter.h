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

// A file of statements read in parts: each part's run starts at a line
// holding the mark, as StatementStream cuts runs.
inline constexpr io::RunStartRule kStatementStartRule{kHeaderMark, nullptr};

// Splits a log excerpt into statements: a new statement starts at each line
// that holds "statement with ID" (lines end with CR LF, LF or a lone CR).
// Text before the first such line is a statement of its own unless it is all
// blank. Every byte of `text` lands in exactly one statement, except a blank
// lead-in. The views point into `text`.
std::vector<std::string_view> SplitStatements(std::string_view text);

// Where the last statement of `text` that starts after its first line
// begins: the start of the last line holding the mark, found at or after
// `search_from`; 0 when there is none.
std::size_t LastStatementStart(std::string_view text, std::size_t search_from = 0);


}  // namespace sqlglean::statements

#endif  // SQLGLEAN_STATEMENTS_STATEMENT_SPLITTER_H_
