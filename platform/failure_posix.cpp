// The failure channel on POSIX: the host's handler, called on the failing
// thread with that thread's message.

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/failure.h"
#include "platform/failure_slot.h"
#include "sqlglean/sqlglean.h"

namespace sqlglean::platform {
namespace {

// One message per thread, reused by every failure of that thread; the
// thread's end frees it.
struct ThreadMessage {
  MessageSlot slot;
  const char* message = "";
  ~ThreadMessage() { ReleaseMessage(slot); }
};

thread_local ThreadMessage thread_message;

std::mutex handler_mutex;
SqlgleanFailureHandler installed_handler = nullptr;
void* installed_context = nullptr;

[[noreturn]] void EndProcess(const char* message) {
  std::fprintf(stderr, "%s\n", message);
  std::fflush(stderr);
  std::abort();
}

}  // namespace

void StoreFailureMessage(std::string_view text, std::string_view suffix) noexcept {
  thread_message.message = StoreMessage(thread_message.slot, text, suffix);
}

const char* StoredFailureMessage() noexcept { return thread_message.message; }

void RaiseStoredFailure() noexcept {
  SqlgleanFailureHandler handler;
  void* context;
  {
    std::lock_guard<std::mutex> lock(handler_mutex);
    handler = installed_handler;
    context = installed_context;
  }  // the lock is gone before the handler may longjmp
  const char* message = StoredFailureMessage();
  if (handler != nullptr) handler(message, context);
  EndProcess(message);
}

SqlgleanFailureHandler InstallFailureHandler(SqlgleanFailureHandler handler, void* context,
                                             void** previous_context) {
  std::lock_guard<std::mutex> lock(handler_mutex);
  SqlgleanFailureHandler previous = installed_handler;
  if (previous_context != nullptr) *previous_context = installed_context;
  installed_handler = handler;
  installed_context = handler != nullptr ? context : nullptr;
  return previous;
}

}  // namespace sqlglean::platform
