#include "platform/code_page.h"

// POSIX locales are single-byte or UTF-8. In UTF-8 no byte of a multi-byte
// character is an ASCII byte, so a match of an ASCII pattern can never begin
// inside a character and the double-byte rule never applies.

namespace sqlglean::platform {

LeadByteTable SystemLeadBytes() { return {}; }

}  // namespace sqlglean::platform
