#ifndef SQLGLEAN_STATEMENTS_STATEMENT_OUTPUT_H_
#define SQLGLEAN_STATEMENTS_STATEMENT_OUTPUT_H_

#include <string>
#include <string_view>

namespace sqlglean::statements {

// What `format` prints for one statement: the library's result, exactly
// (with --lf every CR LF becomes LF; lone CRs stay), followed by a line end
// unless it ends with one.
void AppendStatementOutput(std::string_view statement, bool lf, std::string& out);

// What `format` prints for a run of whole statements (see SplitStatements),
// but for the line end its last statement may still need: RunLineEnd gives
// it. A long statement's result is then printed as the formatter made it,
// never copied to make room for two more bytes.
std::string FormatRun(std::string_view run, bool lf);

// The line end to print after FormatRun's text: none when the text is
// empty or ends with a line end already.
std::string_view RunLineEnd(std::string_view run_output, bool lf);

}  // namespace sqlglean::statements

#endif  // SQLGLEAN_STATEMENTS_STATEMENT_OUTPUT_H_
