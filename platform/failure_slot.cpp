#include "platform/failure_slot.h"

#include <algorithm>
#include <cstdlib>

namespace sqlglean::platform {
namespace {

// Up to this much stays reserved between failures.
constexpr std::size_t kKeepCapacity = 64 * 1024;

bool Reserve(MessageSlot& slot, std::size_t size) {
  if (size <= slot.capacity && (slot.capacity <= kKeepCapacity || size > kKeepCapacity)) {
    return true;
  }
  std::free(slot.buffer);
  slot.buffer = static_cast<char*>(std::malloc(size));
  slot.capacity = slot.buffer != nullptr ? size : 0;
  return slot.buffer != nullptr;
}

}  // namespace

const char* StoreMessage(MessageSlot& slot, std::string_view text,
                         std::string_view suffix) noexcept {
  const std::size_t size = text.size() + suffix.size() + 1;
  if (size <= text.size() || !Reserve(slot, size)) return kOutOfMemoryText;
  // std::copy, not memcpy: an empty view (the default suffix) may have no
  // data pointer at all, which memcpy must not be given even for 0 bytes.
  char* end = std::copy(text.begin(), text.end(), slot.buffer);
  std::copy(suffix.begin(), suffix.end(), end);
  slot.buffer[text.size() + suffix.size()] = '\0';
  return slot.buffer;
}

void ReleaseMessage(MessageSlot& slot) noexcept {
  std::free(slot.buffer);
  slot.buffer = nullptr;
  slot.capacity = 0;
}

}  // namespace sqlglean::platform
