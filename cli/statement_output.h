#ifndef SIEBTIDY_CLI_STATEMENT_OUTPUT_H_
#define SIEBTIDY_CLI_STATEMENT_OUTPUT_H_

#include <string>
#include <string_view>

namespace siebtidy::cli {

// What `format` prints for one statement: the library's result, exactly
// (with --lf every CR LF becomes LF; lone CRs stay), followed by a line end
// unless it ends with one.
void AppendStatementOutput(std::string_view statement, bool lf, std::string& out);

// What `format` prints for a run of whole statements (see SplitStatements).
std::string FormatRun(const std::string& run, bool lf);

}  // namespace siebtidy::cli

#endif  // SIEBTIDY_CLI_STATEMENT_OUTPUT_H_
