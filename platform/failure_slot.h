#ifndef SQLGLEAN_PLATFORM_FAILURE_SLOT_H_
#define SQLGLEAN_PLATFORM_FAILURE_SLOT_H_

// The buffer behind one thread's failure message, shared by both failure
// channels (failure_posix.cpp keeps one per thread in a thread_local,
// failure_windows.cpp one in each pooled failure record).

#include <cstddef>
#include <string_view>

#include "platform/failure.h"

namespace sqlglean::platform {

// Static, so that it needs no memory at all.
inline constexpr char kOutOfMemoryText[] = "Out of memory";
static_assert(std::string_view(kOutOfMemoryText) == kOutOfMemoryMessage);

// Reused by every failure of its owner, so failed calls never pile up. A
// buffer that once held a huge message is given back at the next small one.
struct MessageSlot {
  char* buffer = nullptr;
  std::size_t capacity = 0;
};

// Writes `text` followed by `suffix` and a NUL into the slot and returns the
// message: the slot's buffer, or kOutOfMemoryText when no memory is left for
// it.
const char* StoreMessage(MessageSlot& slot, std::string_view text,
                         std::string_view suffix) noexcept;

// Frees the buffer; the slot is empty afterwards.
void ReleaseMessage(MessageSlot& slot) noexcept;

}  // namespace sqlglean::platform

#endif  // SQLGLEAN_PLATFORM_FAILURE_SLOT_H_
