#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/failure.h"

namespace siebtidy::platform {
namespace {

// One message per thread, reused by every failure of that thread. A slot that
// once held a huge message gives the memory back at the next small one.
struct FailureSlot {
  char* buffer = nullptr;
  std::size_t capacity = 0;
  const char* message = "";
  ~FailureSlot() { std::free(buffer); }
};

thread_local FailureSlot slot;
constexpr std::size_t kKeepCapacity = 64 * 1024;
constexpr char kOutOfMemoryText[] = "Out of memory";
static_assert(std::string_view(kOutOfMemoryText) == kOutOfMemoryMessage);

bool Reserve(std::size_t size) {
  if (size <= slot.capacity && (slot.capacity <= kKeepCapacity || size > kKeepCapacity)) return true;
  std::free(slot.buffer);
  slot.buffer = static_cast<char*>(std::malloc(size));
  slot.capacity = slot.buffer != nullptr ? size : 0;
  return slot.buffer != nullptr;
}

}  // namespace

void StoreFailureMessage(std::string_view text, std::string_view suffix) noexcept {
  const std::size_t size = text.size() + suffix.size() + 1;
  if (size <= text.size() || !Reserve(size)) {
    slot.message = kOutOfMemoryText;  // static: needs no memory at all
    return;
  }
  // std::copy, not memcpy: an empty view (the default suffix) may have no
  // data pointer at all, which memcpy must not be given even for 0 bytes.
  char* end = std::copy(text.begin(), text.end(), slot.buffer);
  std::copy(suffix.begin(), suffix.end(), end);
  slot.buffer[text.size() + suffix.size()] = '\0';
  slot.message = slot.buffer;
}

const char* StoredFailureMessage() noexcept { return slot.message; }

}  // namespace siebtidy::platform
