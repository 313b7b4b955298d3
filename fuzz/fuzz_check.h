// Property checks for the fuzz targets. A broken property prints what broke
// and aborts, so libFuzzer stores the input as a crash and the run fails.
#ifndef SQLGLEAN_FUZZ_FUZZ_CHECK_H_
#define SQLGLEAN_FUZZ_FUZZ_CHECK_H_

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                        \
  do {                                                                               \
    if (!(condition)) {                                                              \
      std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                  \
    }                                                                                \
  } while (false)

#endif  // SQLGLEAN_FUZZ_FUZZ_CHECK_H_
