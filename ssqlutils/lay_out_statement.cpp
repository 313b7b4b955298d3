#include <cstring>

#include "ssqlutils/ssqlutils.h"

namespace siebtidy::ssqlutils {

std::string LayOutStatement(std::string_view lead, std::span<const std::string_view> members,
                            std::string_view tail) {
  std::size_t size = lead.size() + 4 + tail.size();
  for (std::string_view member : members) size += member.size() + 4;
  // Sized once and written through a pointer: no capacity check per piece.
  std::string result(size, '\0');
  char* out = result.data();
  auto put = [&out](std::string_view piece) {
    std::memcpy(out, piece.data(), piece.size());
    out += piece.size();
  };
  put(lead);
  for (std::size_t k = 0; k < members.size(); ++k) {
    put("\r\n\t");
    put(members[k]);
    if (k + 1 < members.size()) *out++ = ',';
  }
  put("\r\n  ");
  put(tail);
  result.resize(static_cast<std::size_t>(out - result.data()));
  return result;
}

}  // namespace siebtidy::ssqlutils
