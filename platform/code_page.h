#ifndef SQLGLEAN_PLATFORM_CODE_PAGE_H_
#define SQLGLEAN_PLATFORM_CODE_PAGE_H_

// The ANSI code page's double-byte rule: a byte that leads a double-byte
// character makes the byte after it a trail byte, where no search match may
// begin. The table is read once, when the library is loaded.

#include <array>

namespace sqlglean::platform {

// Which bytes lead a double-byte character; `any` is false for a single-byte
// code page.
struct LeadByteTable {
  std::array<bool, 256> lead{};
  bool any = false;
};

// Reads the system's lead-byte table. Called once by the library start-up.
void LoadCodePage();

// True when the code page has double-byte characters at all.
bool HasLeadBytes();

// True when `byte` leads a double-byte character.
bool IsLeadByte(unsigned char byte);

// Tests load a table of their own, so that the rule runs on every platform;
// LoadCodePage brings the system's back. Process-wide: not while a search
// runs.
void LoadLeadBytesForTesting(const LeadByteTable& table);

// The platform's own reading of the system's code page (one file per
// platform).
LeadByteTable SystemLeadBytes();

}  // namespace sqlglean::platform

#endif  // SQLGLEAN_PLATFORM_CODE_PAGE_H_
