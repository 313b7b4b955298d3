#ifndef SQLGLEAN_STATEMENTS_OPEN_STATEMENT_H_
#define SQLGLEAN_STATEMENTS_OPEN_STATEMENT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace sqlglean::statements {

// The statement a streamed input is still writing when it pauses, and what
// of its result may be printed before it is complete.
//
// The rule: after a pause, the text read so far up to its last line end is
// formatted, and the result is printed only as far as no later text can
// change it. That is checked by formatting the same text followed by
// probes, lines that would change an earlier part of the result if the
// statement went on with them (a FROM, a quote or a comment closed, a
// parenthesis closed, a bare LF after a CR, a plain line). The result is
// printed when each probe's result begins with it; failing that, without its
// final line end, when each begins with that; failing both, nothing is
// printed before the statement is complete. When it is complete (the next
// header line or the end of the input), what remains of its result is
// printed, so the output is the same bytes as from a file. A statement
// whose select list is still open at the pause (no FROM yet) is therefore
// printed only when complete.
class OpenStatement {
 public:
  explicit OpenStatement(bool lf) : lf_(lf) {}

  // `text` is the open statement read so far, from its start. Returns the
  // bytes to print now (often none).
  std::string AtPause(std::string_view text);

  // `run` holds whole statements, the first being the open one, now
  // complete. Returns the bytes to print for the whole run.
  std::string Complete(std::string_view run);

  // Whether part of the open statement's result has been printed.
  bool started() const { return !printed_.empty(); }

 private:
  bool lf_;
  std::string printed_;         // the open statement's result printed so far
  std::size_t covered_ = 0;     // the bytes of its text that result came from
};

}  // namespace sqlglean::statements

#endif  // SQLGLEAN_STATEMENTS_OPEN_STATEMENT_H_
