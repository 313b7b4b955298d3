#include <algorithm>
#include <cstring>

#include "ssqlutils/ssqlutils.h"

namespace sqlglean::ssqlutils {
namespace {

constexpr std::string_view kColumnLineStart = "\r\n\t";
constexpr std::string_view kTailStart = "\r\n  ";

std::size_t LaidOutSize(std::string_view lead, std::span<const std::string_view> members,
                        std::string_view tail) {
  std::size_t size = lead.size() + kTailStart.size() + tail.size();
  for (std::string_view member : members) size += kColumnLineStart.size() + member.size() + 1;
  return members.empty() ? size : size - 1;  // no comma after the last
}

// Writes the pieces in turn through `put`.
template <typename Put>
void PutLaidOut(std::string_view lead, std::span<const std::string_view> members,
                std::string_view tail, Put put) {
  put(lead);
  for (std::size_t k = 0; k < members.size(); ++k) {
    put(kColumnLineStart);
    put(members[k]);
    if (k + 1 < members.size()) put(",");
  }
  put(kTailStart);
  put(tail);
}

// Writes at most `room` bytes. The whole result fits but for a cut one, so
// only that one pays for a bound check per piece.
std::size_t WriteLaidOut(std::string_view lead, std::span<const std::string_view> members,
                         std::string_view tail, char* out, std::size_t room) {
  const std::size_t size = LaidOutSize(lead, members, tail);
  char* const start = out;
  if (size <= room) {
    PutLaidOut(lead, members, tail, [&out](std::string_view piece) {
      std::memcpy(out, piece.data(), piece.size());
      out += piece.size();
    });
  } else {
    PutLaidOut(lead, members, tail, [&out, &room](std::string_view piece) {
      const std::size_t count = std::min(piece.size(), room);
      std::memcpy(out, piece.data(), count);
      out += count;
      room -= count;
    });
  }
  return static_cast<std::size_t>(out - start);
}

}  // namespace

std::string LayOutStatement(std::string_view lead, std::span<const std::string_view> members,
                            std::string_view tail) {
  // Sized once and written through a pointer: no capacity check per piece.
  std::string result(LaidOutSize(lead, members, tail), '\0');
  WriteLaidOut(lead, members, tail, result.data(), result.size());
  return result;
}

std::size_t RebuiltStatement::Size() const {
  return laid_out ? LaidOutSize(lead, members, tail) : lead.size();
}

std::size_t RebuiltStatement::WriteInto(char* out, std::size_t room) const {
  if (laid_out) return WriteLaidOut(lead, members, tail, out, room);
  const std::size_t count = std::min(lead.size(), room);
  if (count > 0) std::memcpy(out, lead.data(), count);
  return count;
}

std::string RebuiltStatement::ToString() const {
  std::string result(Size(), '\0');
  WriteInto(result.data(), result.size());
  return result;
}

}  // namespace sqlglean::ssqlutils
