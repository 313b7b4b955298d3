#ifndef SIEBTIDY_PLATFORM_CODE_PAGE_H_
#define SIEBTIDY_PLATFORM_CODE_PAGE_H_

// The ANSI code page's double-byte rule: a byte that leads a double-byte
// character makes the byte after it a trail byte, where no search match may
// begin. The table is read once, when the library is loaded.

namespace siebtidy::platform {

// Reads the code page's lead-byte table. Called once by the library start-up.
void LoadCodePage();

// True when the code page has double-byte characters at all.
bool HasLeadBytes();

// True when `byte` leads a double-byte character.
bool IsLeadByte(unsigned char byte);

}  // namespace siebtidy::platform

#endif  // SIEBTIDY_PLATFORM_CODE_PAGE_H_
