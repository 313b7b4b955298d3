// FormatSiebSQL through the DLL: the shared statement cases (the buffer
// contract is buffer_contract_test.cpp's).

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "tests/statement_cases.h"
#include "tests/windows/dll_under_test.h"
#include "tests/windows/host_check.h"

namespace {

using sqlglean_cases::StatementCase;

// Both buffers `size` bytes, size ample; dest starts as '#' bytes so that
// the written NUL and what lies behind it are seen.
std::string FormatWithRoom(const host::DllUnderTest& dll, const std::string& input,
                           std::int32_t& flag) {
  std::vector<char> src(input.size() * 4 + 64, '\0');
  std::vector<char> dest(src.size(), '#');
  std::copy(input.begin(), input.end(), src.begin());
  flag = dll.FormatSiebSQL(src.data(), dest.data(), static_cast<std::int32_t>(src.size()));
  CHECK(std::string(src.data()) == input) << "src changed beyond its last byte";
  return dest.data();
}

void RunCases(const host::DllUnderTest& dll, const StatementCase* begin, const StatementCase* end) {
  for (const StatementCase* row = begin; row != end; ++row) {
    std::int32_t flag = 1;
    const std::string output = FormatWithRoom(dll, row->input, flag);
    CHECK_EQ(flag, 0) << row->name;
    CHECK_EQ(output, row->expected) << row->name;
  }
}

HOST_TEST(MultiLineStatementCases) {
  RunCases(dll, std::begin(sqlglean_cases::kMultiLineCases),
           std::end(sqlglean_cases::kMultiLineCases));
}

HOST_TEST(SingleLineStatementCases) {
  RunCases(dll, std::begin(sqlglean_cases::kSingleLineCases),
           std::end(sqlglean_cases::kSingleLineCases));
}

HOST_TEST(AsCopiedStatementCases) {
  RunCases(dll, std::begin(sqlglean_cases::kAsCopiedCases), std::end(sqlglean_cases::kAsCopiedCases));
}

}  // namespace
