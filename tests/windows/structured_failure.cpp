/*
 * Runs a caller's function so that a structured exception carrying SQLGLEAN_FAILURE_CODE comes
 * back as a filled CaughtFailure instead of ending the process. A catcher records the exception
 * while it is being dispatched, then longjmps to a setjmp placed just before the call. The
 * vectored path finds its jump target through a thread_local guard. The 32-bit frame path finds
 * its jump target through a record pushed onto fs:[0]. ReadFailureObject then reads the recorded
 * second parameter as a three-word object.
 */
#include "tests/windows/structured_failure.h"

#include <setjmp.h>

#include "sqlglean/sqlglean.h"

namespace host {
namespace {

// The copy stops at EXCEPTION_MAXIMUM_PARAMETERS, so a record claiming more parameters cannot
// write past caught.parameters, while parameter_count keeps the count the record claimed.
void Record(const EXCEPTION_RECORD& record, CaughtFailure& caught) {
  caught.code = record.ExceptionCode;
  caught.flags = record.ExceptionFlags;
  caught.parameter_count = record.NumberParameters;
  for (DWORD i = 0; i < record.NumberParameters && i < EXCEPTION_MAXIMUM_PARAMETERS; ++i) {
    caught.parameters[i] = record.ExceptionInformation[i];
  }
}

// ---------------------------------------------------------------------------
// Vectored handler: sees every exception of the process first, acts only on
// the failure code and only on a thread that is inside a guarded call.

struct VectoredGuard {
  jmp_buf jump;
  CaughtFailure* caught;
};

// thread_local because the vectored handler runs on the thread that raised, so it sees only a
// guard set by that thread's own guarded call; it is null outside one.
thread_local VectoredGuard* active_guard = nullptr;

LONG CALLBACK VectoredCatcher(EXCEPTION_POINTERS* pointers) {
  VectoredGuard* guard = active_guard;
  const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
  if (guard == nullptr || record.ExceptionCode != SQLGLEAN_FAILURE_CODE) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  Record(record, *guard->caught);
  // Cleared before the jump, so a failure raised later on this thread outside a guarded call finds
  // no stale jmp_buf.
  active_guard = nullptr;
  longjmp(guard->jump, 1);
}

CaughtFailure CallWithVectoredCatcher(void (*call)(void*), void* context) {
  CaughtFailure caught;
  VectoredGuard guard;
  guard.caught = &caught;
  // The direct call returns 0 and makes the call; the longjmp from VectoredCatcher returns here
  // with 1, after Record has already filled caught.
  if (setjmp(guard.jump) == 0) {
    active_guard = &guard;
    call(context);
    // Reset after a normal return so the guard, which lives in this stack frame, is not left
    // reachable once the frame is gone.
    active_guard = nullptr;
  } else {
    caught.raised = true;
  }
  return caught;
}

#if defined(__i386__)
// ---------------------------------------------------------------------------
// Frame handler: an EXCEPTION_REGISTRATION_RECORD on the stack, linked into
// fs:[0] for the duration of the call, as compiled __try blocks do.

struct HandlerFrame {
  // These two fields must come first and in this order, because the system reads the address
  // stored in fs:[0] as the registration record itself.
  HandlerFrame* previous;  // the first two fields are the registration record
  void* handler;
  jmp_buf jump;
  CaughtFailure* caught;
  bool continue_first;
};

extern "C" EXCEPTION_DISPOSITION __cdecl FrameCatcher(EXCEPTION_RECORD* record, void* frame,
                                                      CONTEXT* /*context*/, void* /*dispatcher*/) {
  // RtlUnwind calls the handler again with these flags during the unwind pass, and that call must
  // not catch a second time.
  if ((record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) != 0) {
    return ExceptionContinueSearch;
  }
  auto* handler_frame = static_cast<HandlerFrame*>(frame);
  CaughtFailure& caught = *handler_frame->caught;
  if (record->ExceptionCode == SQLGLEAN_FAILURE_CODE && handler_frame->continue_first) {
    Record(*record, caught);
    handler_frame->continue_first = false;
    return ExceptionContinueExecution;  // must be refused
  }
  // Requiring a nonzero caught.code ties the refusal to a failure this frame already recorded; an
  // unrelated noncontinuable exception is passed on.
  if (record->ExceptionCode == EXCEPTION_NONCONTINUABLE_EXCEPTION && caught.code != 0) {
    caught.refusal_code = record->ExceptionCode;
  } else if (record->ExceptionCode == SQLGLEAN_FAILURE_CODE) {
    Record(*record, caught);
  } else {
    return ExceptionContinueSearch;
  }
  // Runs the unwind for frames above this one and takes them off the chain before the longjmp
  // skips their code.
  RtlUnwind(frame, nullptr, record, nullptr);
  longjmp(handler_frame->jump, 1);
}

CaughtFailure CallWithFrameCatcher(void (*call)(void*), void* context, bool continue_first) {
  CaughtFailure caught;
  HandlerFrame frame;
  frame.handler = reinterpret_cast<void*>(&FrameCatcher);
  frame.caught = &caught;
  frame.continue_first = continue_first;
  // The current chain head is saved into previous, then this frame becomes the new head.
  __asm__ volatile("movl %%fs:0, %0" : "=r"(frame.previous));
  __asm__ volatile("movl %0, %%fs:0" : : "r"(&frame) : "memory");
  if (setjmp(frame.jump) == 0) {
    call(context);
  } else {
    caught.raised = true;
  }
  // Restored on both the normal and the longjmp path, so fs:[0] never points into this frame after
  // it returns.
  __asm__ volatile("movl %0, %%fs:0" : : "r"(frame.previous) : "memory");
  return caught;
}
#endif

}  // namespace

void InstallVectoredCatcher() {
  // A function-local static adds the handler only once however often this is called; the first
  // argument 1 puts it at the front of the vectored handler list.
  static const PVOID handle = AddVectoredExceptionHandler(1, VectoredCatcher);
  (void)handle;
}

CaughtFailure CallCatchingFailure(void (*call)(void*), void* context, Catcher catcher) {
  switch (catcher) {
    case Catcher::kVectoredHandler:
      return CallWithVectoredCatcher(call, context);
#if defined(__i386__)
    case Catcher::kFrameHandler:
      return CallWithFrameCatcher(call, context, false);
    case Catcher::kFrameHandlerThatContinues:
      return CallWithFrameCatcher(call, context, true);
#endif
  }
  // Reached only for a catcher this build does not have; the call is not made, and raised stays
  // false.
  return {};
}

FailureObjectView ReadFailureObject(const CaughtFailure& caught) {
  FailureObjectView view;
  // Returns an empty view unless a nonzero second parameter exists; otherwise it reads three words
  // from that address: the class record pointer, the message pointer, and a third value.
  if (caught.parameter_count < 2 || caught.parameters[1] == 0) return view;
  const auto* words = reinterpret_cast<const ULONG_PTR*>(caught.parameters[1]);
  view.object = words;
  view.class_record = reinterpret_cast<const void*>(words[0]);
  if (view.class_record != nullptr) {
    const auto* record = static_cast<const SqlgleanFailureClass*>(view.class_record);
    if (record->class_name != nullptr) view.class_name = record->class_name;
  }
  view.message = reinterpret_cast<const char*>(words[1]);
  view.third_word = words[2];
  return view;
}

}  // namespace host
