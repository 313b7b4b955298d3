// A POSIX host's way of going on after a failure: a handler that notes the
// message and leaves by longjmp, as sqlglean.h allows. It allocates nothing,
// so it also serves while memory is exhausted. The message stays valid until
// the next failure on the same thread.
#ifndef SQLGLEAN_TESTS_FAILURE_RECOVERY_H_
#define SQLGLEAN_TESTS_FAILURE_RECOVERY_H_

#include <csetjmp>
#include <cstdint>

#include "sqlglean/sqlglean.h"

namespace sqlglean_test {

struct Recovery {
  std::jmp_buf jump;
  const char* message = nullptr;
  int failures = 0;
};

// Install with SqlgleanSetFailureHandler(NoteAndJump, &recovery, nullptr)
// and call setjmp(recovery.jump) in the frame that makes the call.
inline void NoteAndJump(const char* message, void* context) {
  auto* recovery = static_cast<Recovery*>(context);
  recovery->message = message;
  ++recovery->failures;
  std::longjmp(recovery->jump, 1);
}

// Calls StrDateToSystemTime with the handler installed; true and `result`
// when the call returned a value, false when it failed (the message is then
// in `recovery`). Nothing in these frames needs destroying, so the jump may
// pass them.
inline bool DateRecovering(Recovery& recovery, const char* text, int32_t& result) {
  SqlgleanSetFailureHandler(NoteAndJump, &recovery, nullptr);
  volatile bool returned = false;
  if (setjmp(recovery.jump) == 0) {
    result = StrDateToSystemTime(text);
    returned = true;
  }
  SqlgleanSetFailureHandler(nullptr, nullptr, nullptr);
  return returned;
}

}  // namespace sqlglean_test

#endif  // SQLGLEAN_TESTS_FAILURE_RECOVERY_H_
