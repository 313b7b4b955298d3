/*
 * Finds line starts and complete-line lengths by scanning back for CR or LF, and turns CR LF into
 * LF on output.
 */
#include "io/line_ends.h"

namespace sqlglean::io {

std::size_t LineStart(std::string_view text, std::size_t position) {
  const std::size_t end = FindLastLineEnd(text.substr(0, position));
  return end == std::string_view::npos ? 0 : end + 1;
}

std::size_t CompleteLinesLength(std::string_view text) {
  const std::size_t end = FindLastLineEnd(text);
  return end == std::string_view::npos ? 0 : end + 1;
}

void AppendWithLineEnds(std::string& out, std::string_view text, bool lf) {
  if (!lf) {
    out += text;
    return;
  }
  std::size_t from = 0;
  for (std::size_t cr = text.find("\r\n"); cr != std::string_view::npos; cr = text.find("\r\n", from)) {
    out.append(text, from, cr - from);
    // Starting the next piece at the LF drops only the CR, so a lone CR is copied unchanged.
    from = cr + 1;  // the LF stays
  }
  out.append(text, from);
}

}  // namespace sqlglean::io
