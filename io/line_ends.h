#ifndef SQLGLEAN_IO_LINE_ENDS_H_
#define SQLGLEAN_IO_LINE_ENDS_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace sqlglean::io {

// Logs come with CR LF, LF or, from old editors, a lone CR at the end of
// each line; every one of them ends a line, and CR LF is one line end.
inline bool IsLineEndByte(char c) { return c == '\n' || c == '\r'; }

// The first CR or LF at or after `from`, or npos.
std::size_t FindLineEnd(std::string_view text, std::size_t from);

// Where the line holding `position` starts: just after the last CR or LF
// before it, or 0.
std::size_t LineStart(std::string_view text, std::size_t position);

// The length of `text` up to and including its last line end; 0 without one.
std::size_t CompleteLinesLength(std::string_view text);

// Appends `text` to `out`; with `lf` (the commands' --lf) every CR LF of it
// becomes LF, and a lone CR stays.
void AppendWithLineEnds(std::string& out, std::string_view text, bool lf);

}  // namespace sqlglean::io

#endif  // SQLGLEAN_IO_LINE_ENDS_H_
