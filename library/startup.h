#ifndef SQLGLEAN_LIBRARY_STARTUP_H_
#define SQLGLEAN_LIBRARY_STARTUP_H_

#include "NuvTime/NuvTime.h"
#include "platform/code_page.h"

namespace sqlglean::library {

// What loading the library does, in order: the code page's lead bytes are
// read once, then the date settings get their fixed values.
inline void StartUp() {
  platform::LoadCodePage();
  NuvTime::ApplyStartupSettings();
}

}  // namespace sqlglean::library

#endif  // SQLGLEAN_LIBRARY_STARTUP_H_
