// StrDateToSystemTime calls through the DLL with the failure caught: the
// call either returns its value or raises the structured exception.
#ifndef SQLGLEAN_TESTS_WINDOWS_DATE_CALLS_H_
#define SQLGLEAN_TESTS_WINDOWS_DATE_CALLS_H_

#include <cstdint>
#include <iterator>
#include <string>

#include "tests/windows/dll_under_test.h"
#include "tests/windows/structured_failure.h"

namespace host {

struct DateOutcome {
  bool returned = false;
  std::int32_t value = 0;
  CaughtFailure caught;
  std::string message;  // the failure object's message, read after the catch
};

DateOutcome CallDate(const DllUnderTest& dll, const char* text, Catcher catcher);

// The catcher for the i-th call of a loop: the ways alternate.
inline Catcher AlternateCatcher(std::size_t i) { return kCatchers[i % std::size(kCatchers)]; }

}  // namespace host

#endif  // SQLGLEAN_TESTS_WINDOWS_DATE_CALLS_H_
