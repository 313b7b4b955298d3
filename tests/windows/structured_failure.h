// Catching the DLL's failure as a host does: the structured exception with
// code SQLGLEAN_FAILURE_CODE. A mingw program has no __try/__except, so the
// host catches it two ways that real hosts use: a vectored handler, and a
// handler frame registered on the thread's fs:[0] chain that unwinds with
// RtlUnwind. Both leave by longjmp to the point before the call. The frame
// chain is the 32-bit one: 64-bit Windows finds handlers in unwind tables,
// so the 64-bit build catches with the vectored handler alone.
#ifndef SQLGLEAN_TESTS_WINDOWS_STRUCTURED_FAILURE_H_
#define SQLGLEAN_TESTS_WINDOWS_STRUCTURED_FAILURE_H_

#include <windows.h>

#include <string>

namespace host {

enum class Catcher {
  kVectoredHandler,
#if defined(__i386__)
  kFrameHandler,
  // A frame handler that first asks to continue the exception; the system
  // must refuse with EXCEPTION_NONCONTINUABLE_EXCEPTION, which is caught.
  kFrameHandlerThatContinues,
#endif
};

// Every way this build catches a failure.
#if defined(__i386__)
inline constexpr Catcher kCatchers[] = {Catcher::kVectoredHandler, Catcher::kFrameHandler};
#else
inline constexpr Catcher kCatchers[] = {Catcher::kVectoredHandler};
#endif

// What the exception record held. The failure object is read while the
// handler runs, so later failures on the thread cannot change the copy.
struct CaughtFailure {
  bool raised = false;
  DWORD code = 0;
  DWORD flags = 0;
  DWORD parameter_count = 0;
  ULONG_PTR parameters[EXCEPTION_MAXIMUM_PARAMETERS] = {};
  DWORD refusal_code = 0;  // kFrameHandlerThatContinues: the second exception
};

// Installs the process's vectored handler; call once before any catching.
void InstallVectoredCatcher();

// Runs call(context), catching a failure raised in it with `catcher`; any
// other exception goes on to the next handler. `call` must hold no object
// with a destructor while the DLL runs: a caught failure longjmps past it.
CaughtFailure CallCatchingFailure(void (*call)(void* context), void* context, Catcher catcher);

// The failure object as three words, read from the second parameter.
struct FailureObjectView {
  const void* object = nullptr;
  const void* class_record = nullptr;
  std::string class_name;
  const char* message = nullptr;
  ULONG_PTR third_word = 1;
};
FailureObjectView ReadFailureObject(const CaughtFailure& caught);

}  // namespace host

#endif  // SQLGLEAN_TESTS_WINDOWS_STRUCTURED_FAILURE_H_
