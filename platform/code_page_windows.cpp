// The ANSI code page's lead bytes, read once while the library is loaded
// (DLL_PROCESS_ATTACH) and only read afterwards: the search follows the code
// page the process had then for the library's whole life, and no call pays
// for asking the system again.

#include <windows.h>

#include <array>

#include "platform/code_page.h"

namespace siebtidy::platform {
namespace {

struct LeadByteTable {
  std::array<bool, 256> lead{};
  bool any = false;
};

// Written by LoadCodePage before any call can arrive.
LeadByteTable table;

}  // namespace

void LoadCodePage() {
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
  table = loaded;
}

bool HasLeadBytes() { return table.any; }

bool IsLeadByte(unsigned char byte) { return table.lead[byte]; }

}  // namespace siebtidy::platform
