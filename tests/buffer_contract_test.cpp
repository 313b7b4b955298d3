// FormatSiebSQL's buffer contract through the shared library: every row of
// the shared table, every byte of the caller's memory, with guard bytes
// around it that must come back unchanged.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "sqlglean/sqlglean.h"
#include "tests/buffer_cases.h"
#include "tests/case_printers.h"

namespace {

using sqlglean_cases::BufferContractCase;

class BufferContractTest : public testing::TestWithParam<BufferContractCase> {};

TEST_P(BufferContractTest, EveryByteOfTheCallersMemory) {
  const BufferContractCase& row = GetParam();
  const std::string guard(16, '~');
  std::string memory = guard + std::string(row.before, row.length) + guard;
  char* const arena = memory.data() + guard.size();
  auto at = [arena](int offset) {
    return offset == sqlglean_cases::kNullBuffer ? nullptr : arena + offset;
  };
  EXPECT_EQ(FormatSiebSQL(at(row.src_at), at(row.dest_at), row.size), row.result);
  EXPECT_EQ(memory, guard + std::string(row.after, row.length) + guard);
}

INSTANTIATE_TEST_SUITE_P(Rows, BufferContractTest,
                         testing::ValuesIn(sqlglean_cases::kBufferContractCases),
                         sqlglean_cases::NamedCaseName<BufferContractCase>);

}  // namespace
