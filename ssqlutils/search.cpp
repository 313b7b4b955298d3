#include "platform/code_page.h"
#include "ssqlutils/byte_scan.h"
#include "ssqlutils/ssqlutils.h"

namespace sqlglean::ssqlutils {
namespace {

// True when index `at` holds the trail byte of a double-byte character.
// `boundary` is a known character start at or before `at`; it moves forward
// so that repeated checks of one search cost one pass over the text.
bool IsTrailByte(std::string_view text, std::size_t at, std::size_t& boundary) {
  while (boundary < at) {
    boundary += platform::IsLeadByte(static_cast<unsigned char>(text[boundary])) ? 2 : 1;
  }
  return boundary != at;
}

}  // namespace

std::size_t Search(std::string_view text, std::string_view pattern, std::size_t from) {
  if (text.empty() || pattern.empty()) return kNotFound;
  const bool double_byte = platform::HasLeadBytes();
  std::size_t boundary = 0;
  for (std::size_t at = FindBytes(text, pattern, from); at != kNotFound;
       at = FindBytes(text, pattern, at + 1)) {
    if (!double_byte || !IsTrailByte(text, at, boundary)) return at;
  }
  return kNotFound;
}

}  // namespace sqlglean::ssqlutils
