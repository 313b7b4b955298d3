#include "platform/mark_compare.h"

#include <cstddef>

namespace sqlglean::platform {
namespace {

// ASCII only: bytes of 128 and above are left as they are, whatever the
// process locale says.
char FoldAsciiCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool SameMark(std::string_view mark, std::string_view piece) {
  if (mark.size() != piece.size()) return false;
  for (std::size_t i = 0; i < mark.size(); ++i) {
    if (FoldAsciiCase(mark[i]) != FoldAsciiCase(piece[i])) return false;
  }
  return true;
}

}  // namespace sqlglean::platform
