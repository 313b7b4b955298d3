// The search's double-byte rule in the Windows build: the host links the
// statement formatter as the DLL compiles it and loads a Shift-JIS-like
// lead-byte table through the code page's test seam, whatever code page the
// process runs under. The DLL itself keeps the system's table.

#include <string>

#include "platform/code_page.h"
#include "ssqlutils/ssqlutils.h"
#include "tests/code_page_cases.h"
#include "tests/windows/dll_under_test.h"
#include "tests/windows/host_check.h"

namespace {

namespace platform = siebtidy::platform;
namespace ssqlutils = siebtidy::ssqlutils;

HOST_TEST(LeadByteRuleCases) {
  platform::LoadLeadBytesForTesting(siebtidy_cases::ShiftJisLeadBytes());
  for (const siebtidy_cases::LeadByteSearchCase& row : siebtidy_cases::kLeadByteSearchCases) {
    const std::size_t found = ssqlutils::Search(row.text, row.pattern, row.from);
    const long found_at = found == ssqlutils::kNotFound ? siebtidy_cases::kNoMatch : static_cast<long>(found);
    CHECK_EQ(found_at, row.found) << row.name;
  }
  for (const siebtidy_cases::LeadByteStatementCase& row : siebtidy_cases::kLeadByteStatementCases) {
    CHECK_EQ(ssqlutils::FormatStatementText(row.input), std::string(row.expected)) << row.name;
  }
  platform::LoadCodePage();
}

}  // namespace
