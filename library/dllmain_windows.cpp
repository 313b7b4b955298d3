// The DLL's entry point: the Windows counterpart of startup_posix.cpp.
//
// The C and C++ run time (heap, static objects) starts before DllMain sees
// DLL_PROCESS_ATTACH and is finalised after it has seen DLL_PROCESS_DETACH,
// so the library's own steps sit inside the run time's.

#include <windows.h>

#include "library/startup.h"
#include "platform/failure.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE /*instance*/, DWORD reason, LPVOID reserved) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      // The failure channel first, so that anything after it could fail;
      // then the code page's lead bytes and the date settings. The loader
      // holds every call back until this returns.
      if (!sqlglean::platform::StartFailureChannel()) return FALSE;
      sqlglean::library::StartUp();
      break;
    case DLL_THREAD_DETACH:
      // No library work: only the ending thread's failure message and
      // failure object are handed back, as a run time frees thread-local
      // data. (So thread calls are not turned off with
      // DisableThreadLibraryCalls.)
      sqlglean::platform::ReleaseThreadFailure();
      break;
    case DLL_PROCESS_DETACH:
      // Reverse order. ssqlutils keeps no state; the date settings and the
      // lead-byte table are static data with nothing to release; the
      // failure channel goes last. `reserved` is set when the process is
      // ending rather than unloading the DLL: the system then takes the
      // memory back itself.
      sqlglean::platform::StopFailureChannel(reserved != nullptr);
      break;
    default:  // DLL_THREAD_ATTACH: nothing.
      break;
  }
  return TRUE;
}
