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

namespace platform = sqlglean::platform;
namespace ssqlutils = sqlglean::ssqlutils;

HOST_TEST(LeadByteRuleCases) {
  platform::LoadLeadBytesForTesting(sqlglean_cases::ShiftJisLeadBytes());
  for (const sqlglean_cases::LeadByteSearchCase& row : sqlglean_cases::kLeadByteSearchCases) {
    const std::size_t found = ssqlutils::Search(row.text, row.pattern, row.from);
    const long found_at = found == ssqlutils::kNotFound ? sqlglean_cases::kNoMatch : static_cast<long>(found);
    CHECK_EQ(found_at, row.found) << row.name;
  }
  for (const sqlglean_cases::LeadByteStatementCase& row : sqlglean_cases::kLeadByteStatementCases) {
    CHECK_EQ(ssqlutils::FormatStatementText(row.input), std::string(row.expected)) << row.name;
  }
  platform::LoadCodePage();
}

}  // namespace
