#ifndef SIEBTIDY_LIBRARY_STARTUP_H_
#define SIEBTIDY_LIBRARY_STARTUP_H_

#include "NuvTime/NuvTime.h"
#include "platform/code_page.h"

namespace siebtidy::library {

// What loading the library does, in order: the code page's lead bytes are
// read once, then the date settings get their fixed values.
inline void StartUp() {
  platform::LoadCodePage();
  NuvTime::ApplyStartupSettings();
}

}  // namespace siebtidy::library

#endif  // SIEBTIDY_LIBRARY_STARTUP_H_
