#ifndef SQLGLEAN_PLATFORM_ROUNDING_MODE_H_
#define SQLGLEAN_PLATFORM_ROUNDING_MODE_H_

// Whether the calling thread's floating-point arithmetic rounds to nearest,
// the mode in which whole numbers may stand in for the date conversion's
// double steps (they agree only there). Asked at every conversion, so it
// reads the control registers directly where it can.

#include <cfenv>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace sqlglean::platform {

inline bool RoundsToNearest() {
#if defined(__SSE2__)
  // The double steps run in SSE registers: MXCSR's rounding control, bits
  // 13 and 14, is 0 for to-nearest.
  if ((_mm_getcsr() & 0x6000u) != 0) return false;
#endif
#if !defined(__x86_64__)
  // Elsewhere the conversion to an integer may follow another unit's mode
  // (the 32-bit DLL's run time converts on the x87 unit): ask the C library.
  if (std::fegetround() != FE_TONEAREST) return false;
#endif
  return true;
}

}  // namespace sqlglean::platform

#endif  // SQLGLEAN_PLATFORM_ROUNDING_MODE_H_
