// The ANSI code page's lead bytes as the system reports them. The search
// follows the code page the process had when the library was loaded for the
// library's whole life.

#include <windows.h>

#include "platform/code_page.h"

namespace sqlglean::platform {

LeadByteTable SystemLeadBytes() {
  LeadByteTable loaded;
  CPINFO info{};
  // A single-byte code page (MaxCharSize 1) has no lead bytes at all; if the
  // code page cannot be read, the search stays byte for byte.
  if (GetCPInfo(CP_ACP, &info) && info.MaxCharSize > 1) {
    for (int byte = 0; byte < 256; ++byte) {
      loaded.lead[byte] = IsDBCSLeadByte(static_cast<BYTE>(byte)) != FALSE;
      loaded.any = loaded.any || loaded.lead[byte];
    }
  }
  return loaded;
}

}  // namespace sqlglean::platform
