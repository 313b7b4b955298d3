// Start-up of the POSIX shared library: runs while the library is loaded,
// before any call can arrive (the counterpart of DLL_PROCESS_ATTACH).

#include "library/startup.h"

namespace {

__attribute__((constructor)) void LoadSqlglean() { sqlglean::library::StartUp(); }

}  // namespace
