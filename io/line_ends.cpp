#include "io/line_ends.h"

namespace sqlglean::io {

std::size_t LineStart(std::string_view text, std::size_t position) {
  const std::size_t end = text.find_last_of("\r\n", position == 0 ? 0 : position - 1);
  if (position == 0 || end == std::string_view::npos) return 0;
  return end + 1;
}

std::size_t CompleteLinesLength(std::string_view text) {
  const std::size_t end = text.find_last_of("\r\n");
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
    from = cr + 1;  // the LF stays
  }
  out.append(text, from);
}

}  // namespace sqlglean::io
