#ifndef SQLGLEAN_STATEMENTS_STATEMENT_STREAM_H_
#define SQLGLEAN_STATEMENTS_STATEMENT_STREAM_H_

#include <cstddef>

#include "io/run_stream.h"
#include "io/text_block.h"
#include "io/text_input.h"
#include "statements/statement_splitter.h"

namespace sqlglean::statements {

// A run ends where a later header line (IsHeaderLine) begins. When a
// character cannot be converted, the statement it cuts is left out.
inline constexpr io::RunCut kStatementCut{kStatementStartRule, true};

// Reads a log excerpt block by block and hands out runs of whole statements
// (io::RunStream), for format.
class StatementStream : public io::RunStream {
 public:
  explicit StatementStream(io::TextInput& input, std::size_t block_size = io::kBlockBytes)
      : RunStream(input, kStatementCut, block_size) {}
};

}  // namespace sqlglean::statements

#endif  // SQLGLEAN_STATEMENTS_STATEMENT_STREAM_H_
