#ifndef SQLGLEAN_PLATFORM_FAILURE_H_
#define SQLGLEAN_PLATFORM_FAILURE_H_

// The library's one failure channel. A failure leaves an exported call only
// through RaiseStoredFailure, after every temporary of the call has been
// released: on Windows as a structured exception, on POSIX through the host's
// failure handler (by default: message on standard error, process ends).

#include <string_view>

#include "sqlglean/sqlglean.h"

namespace sqlglean::platform {

// The message of exhausted memory.
inline constexpr std::string_view kOutOfMemoryMessage = "Out of memory";

// Stores `text` followed by `suffix` as the failure message of this thread.
// The message lives until the next failure on the same thread, so failed
// calls never pile up: memory stays bounded by the longest message a thread
// has raised. If the message itself cannot get memory it becomes
// kOutOfMemoryMessage.
void StoreFailureMessage(std::string_view text, std::string_view suffix = {}) noexcept;

// The NUL-terminated message stored last on this thread ("" when none).
const char* StoredFailureMessage() noexcept;

// Hands the stored failure to the host and never returns. Call it only with
// no C++ object of the call still alive: the host may leave by longjmp
// (POSIX) or unwind past the caller's frame (Windows).
[[noreturn]] void RaiseStoredFailure() noexcept;

#if defined(_WIN32)
// Windows: each thread's failure message and failure object live in Win32
// thread-local storage, which DllMain sets up and releases.
// DLL_PROCESS_ATTACH, before anything else; false when no TLS slot is left.
bool StartFailureChannel() noexcept;
// DLL_THREAD_DETACH: the ending thread's message and object go.
void ReleaseThreadFailure() noexcept;
// DLL_PROCESS_DETACH, last. On FreeLibrary every thread's records go; when
// the process is ending, the system takes the memory back by itself.
void StopFailureChannel(bool process_ending) noexcept;
#endif

#if !defined(_WIN32)
// POSIX: the host's handler for failures (see SqlgleanSetFailureHandler).
SqlgleanFailureHandler InstallFailureHandler(SqlgleanFailureHandler handler, void* context,
                                             void** previous_context);
#endif

}  // namespace sqlglean::platform

#endif  // SQLGLEAN_PLATFORM_FAILURE_H_
