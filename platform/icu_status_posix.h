#ifndef SQLGLEAN_PLATFORM_ICU_STATUS_POSIX_H_
#define SQLGLEAN_PLATFORM_ICU_STATUS_POSIX_H_

#include <unicode/utypes.h>

#include <new>

namespace sqlglean::platform {

// Exhausted memory inside ICU fails the call like exhausted memory anywhere
// else: falling back to another order would give a wrong result without a
// word, and for a shared collator for the rest of the process.
inline void ThrowIfOutOfMemory(UErrorCode status) {
  if (status == U_MEMORY_ALLOCATION_ERROR) throw std::bad_alloc();
}

}  // namespace sqlglean::platform

#endif  // SQLGLEAN_PLATFORM_ICU_STATUS_POSIX_H_
