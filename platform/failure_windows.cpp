// The failure channel on Windows: a structured exception, raised with
// RaiseException, that the library never catches.
//
//   code        SQLGLEAN_FAILURE_CODE (0x0EEDFADE), EXCEPTION_NONCONTINUABLE
//   parameters  [0] the address just after the call that raised the failure
//               (in the entry point); [1] the address of the failure object;
//               [2..6] ebx, esi, edi, ebp and esp of the raising code.
//
// Each thread has one failure record: the failure object (SqlgleanFailure,
// three 32-bit words) and the message it points to. The next failure of the
// thread reuses both, so they outlive the exception's journey through the
// host's handlers and failed calls never pile up. The records sit in Win32
// thread-local storage rather than C++ thread_local objects: the static
// mingw run time frees thread_local storage before running the destructors
// of its objects, which loses or corrupts memory when threads end at once.
// DllMain hands each ending thread's record back (DLL_THREAD_DETACH) and
// frees them all at FreeLibrary.

#include <windows.h>

#include <atomic>
#include <new>

#include "platform/failure.h"
#include "platform/failure_slot.h"
#include "sqlglean/sqlglean.h"

namespace sqlglean::platform {
namespace {

// Three 32-bit words in the DLL hosts load; three 64-bit words in the
// 64-bit build that tests the same sources.
static_assert(sizeof(SqlgleanFailure) == 3 * sizeof(void*),
              "hosts read the failure object as three words");

constexpr DWORD kParameterCount = 7;

// Every failure of the library is of the one class "Exception".
constexpr char kExceptionClassName[] = "Exception";
constexpr SqlgleanFailureClass kExceptionClass{kExceptionClassName, sizeof(SqlgleanFailure)};

// One thread's failure. Records are pooled: a thread takes a free one at its
// first failure and hands it back when it ends, so there are never more
// records than threads that held a failure at the same time. The pool is
// a list that only grows while the DLL is loaded, so taking a record needs
// no lock.
struct ThreadFailure {
  SqlgleanFailure object{&kExceptionClass, "", 0};
  MessageSlot message{};
  std::atomic<bool> taken{false};
  ThreadFailure* next = nullptr;
};

DWORD tls_index = TLS_OUT_OF_INDEXES;
std::atomic<ThreadFailure*> pool{nullptr};

// The record of a thread that could not get one of its own because memory
// ran out. It needs no memory and is never written: its message is always
// "Out of memory", so the threads that share it agree.
ThreadFailure out_of_memory_record{{&kExceptionClass, kOutOfMemoryText, 0}};

// What a raise without a stored message carries (it does not happen: every
// raise stores its message first).
constexpr SqlgleanFailure kNoMessageFailure{&kExceptionClass, "", 0};

ThreadFailure* ThisThreadRecord() { return static_cast<ThreadFailure*>(TlsGetValue(tls_index)); }

ThreadFailure* TakeRecord() {
  for (ThreadFailure* record = pool.load(std::memory_order_acquire); record != nullptr;
       record = record->next) {
    bool free = false;
    if (record->taken.compare_exchange_strong(free, true, std::memory_order_acquire)) {
      return record;
    }
  }
  auto* record = new (std::nothrow) ThreadFailure;
  if (record == nullptr) return nullptr;
  record->taken.store(true, std::memory_order_relaxed);
  ThreadFailure* head = pool.load(std::memory_order_relaxed);
  do {
    record->next = head;
  } while (!pool.compare_exchange_weak(head, record, std::memory_order_release,
                                       std::memory_order_relaxed));
  return record;
}

// The calling thread's own record, taken at its first failure; the shared
// out-of-memory record when no memory is left for one.
ThreadFailure& RecordForFailure() {
  ThreadFailure* record = ThisThreadRecord();
  if (record == nullptr || record == &out_of_memory_record) {
    ThreadFailure* own = TakeRecord();
    record = own != nullptr ? own : &out_of_memory_record;
    TlsSetValue(tls_index, record);
  }
  return *record;
}

void ReleaseRecord(ThreadFailure& record) {
  ReleaseMessage(record.message);
  record.object.message = "";
}

}  // namespace

bool StartFailureChannel() noexcept {
  tls_index = TlsAlloc();
  return tls_index != TLS_OUT_OF_INDEXES;
}

void ReleaseThreadFailure() noexcept {
  if (tls_index == TLS_OUT_OF_INDEXES) return;
  ThreadFailure* record = ThisThreadRecord();
  if (record == nullptr) return;
  TlsSetValue(tls_index, nullptr);
  if (record == &out_of_memory_record) return;
  ReleaseRecord(*record);
  record->taken.store(false, std::memory_order_release);
}

void StopFailureChannel(bool process_ending) noexcept {
  if (tls_index == TLS_OUT_OF_INDEXES) return;
  if (!process_ending) {
    // FreeLibrary: no call is running, and the threads that still hold a
    // record will never read it again.
    ThreadFailure* record = pool.exchange(nullptr);
    while (record != nullptr) {
      ThreadFailure* next = record->next;
      ReleaseRecord(*record);
      delete record;
      record = next;
    }
    TlsFree(tls_index);
  }
  tls_index = TLS_OUT_OF_INDEXES;
}

void StoreFailureMessage(std::string_view text, std::string_view suffix) noexcept {
  ThreadFailure& record = RecordForFailure();
  if (&record == &out_of_memory_record) return;
  record.object.message = StoreMessage(record.message, text, suffix);
}

const char* StoredFailureMessage() noexcept {
  const ThreadFailure* record = ThisThreadRecord();
  return record != nullptr ? record->object.message : "";
}

[[noreturn]] void RaiseStoredFailure() noexcept {
  ULONG_PTR parameters[kParameterCount] = {};
  // The caller is the entry point: its return address lies in the library's
  // code, right behind the call that raised.
  parameters[0] = reinterpret_cast<ULONG_PTR>(__builtin_return_address(0));
  const ThreadFailure* record = ThisThreadRecord();
  const SqlgleanFailure* object = record != nullptr ? &record->object : &kNoMessageFailure;
  parameters[1] = reinterpret_cast<ULONG_PTR>(object);

#if defined(__i386__)
  // What a debugger would want of the raising frame; hosts rely on none of it.
  __asm__ volatile(
      "movl %%ebx, %0\n\t"
      "movl %%esi, %1\n\t"
      "movl %%edi, %2\n\t"
      "movl %%ebp, %3\n\t"
      "movl %%esp, %4"
      : "=m"(parameters[2]), "=m"(parameters[3]), "=m"(parameters[4]), "=m"(parameters[5]),
        "=m"(parameters[6]));
#elif defined(__x86_64__)
  __asm__ volatile(
      "movq %%rbx, %0\n\t"
      "movq %%rsi, %1\n\t"
      "movq %%rdi, %2\n\t"
      "movq %%rbp, %3\n\t"
      "movq %%rsp, %4"
      : "=m"(parameters[2]), "=m"(parameters[3]), "=m"(parameters[4]), "=m"(parameters[5]),
        "=m"(parameters[6]));
#endif

  RaiseException(SQLGLEAN_FAILURE_CODE, EXCEPTION_NONCONTINUABLE, kParameterCount, parameters);
  // A non-continuable exception never comes back here: a handler that asks
  // to continue gets EXCEPTION_NONCONTINUABLE_EXCEPTION instead.
  std::abort();
}

}  // namespace sqlglean::platform
