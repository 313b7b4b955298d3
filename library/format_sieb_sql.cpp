// FormatSiebSQL: the buffer contract around the statement formatter.

#include <cstring>
#include <new>
#include <string>

#include "platform/failure.h"
#include "siebtidy/siebtidy.h"
#include "ssqlutils/ssqlutils.h"

namespace {

enum class Outcome { kDone, kOutOfMemory };

// All C++ objects of the call live here, so they are gone before a failure
// leaves through the channel.
Outcome FormatIntoBuffer(char* src, char* dest, int32_t size, int32_t& flag) noexcept {
  try {
    const auto limit = static_cast<std::size_t>(size) - 1;
    src[limit] = '\0';
    // The formatter reads src and builds its result in a string of its own;
    // dest is written only afterwards, so src and dest may overlap in any
    // way without a copy of the taken text.
    const std::string_view taken(src, std::strlen(src));
    std::string output = siebtidy::ssqlutils::FormatStatementText(taken);
    bool cut = false;
    if (output.size() > limit) {
      output.resize(limit);
      cut = true;
    }
    std::memcpy(dest, output.data(), output.size());
    dest[output.size()] = '\0';
    // Set when the caller's text reached the buffer's end, and when the
    // tidied text had to be cut: a cut is never reported as success.
    flag = taken.size() >= limit || cut ? -1 : 0;
    return Outcome::kDone;
  } catch (...) {  // only std::bad_alloc can come from the formatter
    return Outcome::kOutOfMemory;
  }
}

}  // namespace

extern "C" SIEBTIDY_API int32_t SIEBTIDY_CALL FormatSiebSQL(char* src, char* dest, int32_t size) {
  // Outside the contract: nothing is touched, and nothing is claimed done.
  if (src == nullptr || dest == nullptr || size <= 0) return -1;
  int32_t flag = 0;
  if (FormatIntoBuffer(src, dest, size, flag) == Outcome::kDone) return flag;
  siebtidy::platform::StoreFailureMessage(siebtidy::platform::kOutOfMemoryMessage);
  siebtidy::platform::RaiseStoredFailure();
}
