// The lead-byte table the search reads: the system's, read once while the
// library is loaded (DLL_PROCESS_ATTACH, or the POSIX start-up) and only read
// afterwards, so no call pays for asking the system again; or a test's.

#include "platform/code_page.h"

namespace sqlglean::platform {
namespace {

// Written before any call can arrive (or by a test between calls).
LeadByteTable table;

}  // namespace

void LoadCodePage() { table = SystemLeadBytes(); }

bool HasLeadBytes() { return table.any; }

bool IsLeadByte(unsigned char byte) { return table.lead[byte]; }

void LoadLeadBytesForTesting(const LeadByteTable& loaded) { table = loaded; }

}  // namespace sqlglean::platform
