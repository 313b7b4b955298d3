// FormatSiebSQL: the buffer contract around the statement formatter.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "platform/failure.h"
#include "sqlglean/sqlglean.h"
#include "ssqlutils/ssqlutils.h"

namespace {

enum class Outcome { kDone, kOutOfMemory };

// Whether the caller's two buffers share a byte. Compared as addresses:
// they may belong to different objects.
bool Overlap(const char* src, const char* dest, std::size_t size) {
  const auto s = reinterpret_cast<std::uintptr_t>(src);
  const auto d = reinterpret_cast<std::uintptr_t>(dest);
  return s < d + size && d < s + size;
}

// All C++ objects of the call live here, so they are gone before a failure
// leaves through the channel.
Outcome FormatIntoBuffer(char* src, char* dest, int32_t size, int32_t& flag) noexcept {
  try {
    const auto limit = static_cast<std::size_t>(size) - 1;
    src[limit] = '\0';
    // The formatter reads src; every allocation is made before anything is
    // written, so a failure leaves dest untouched.
    const std::string_view taken(src, std::strlen(src));
    const sqlglean::ssqlutils::RebuiltStatement rebuilt = sqlglean::ssqlutils::RebuildStatement(taken);
    const std::size_t whole = rebuilt.Size();
    std::size_t written = 0;
    if (!Overlap(src, dest, static_cast<std::size_t>(size))) {
      written = rebuilt.WriteInto(dest, limit);
    } else {
      // The result's pieces are views into src, which dest may cover: it is
      // built apart first, and dest written only afterwards.
      const std::string output = rebuilt.ToString();
      written = std::min(output.size(), limit);
      std::memmove(dest, output.data(), written);
    }
    dest[written] = '\0';
    // Set when the caller's text reached the buffer's end, and when the
    // tidied text had to be cut: a cut is never reported as success.
    flag = taken.size() >= limit || whole > limit ? -1 : 0;
    return Outcome::kDone;
  } catch (...) {  // only std::bad_alloc can come from the formatter
    return Outcome::kOutOfMemory;
  }
}

}  // namespace

extern "C" SQLGLEAN_API int32_t SQLGLEAN_CALL FormatSiebSQL(char* src, char* dest, int32_t size) {
  // Outside the contract: nothing is touched, and nothing is claimed done.
  if (src == nullptr || dest == nullptr || size <= 0) return -1;
  int32_t flag = 0;
  if (FormatIntoBuffer(src, dest, size, flag) == Outcome::kDone) return flag;
  sqlglean::platform::StoreFailureMessage(sqlglean::platform::kOutOfMemoryMessage);
  sqlglean::platform::RaiseStoredFailure();
}
