// FormatSiebSQL's buffer contract through the DLL: the rows of the shared
// table, every byte of the caller's memory, with guard bytes around it.

#include <cstdint>
#include <string>

#include "tests/buffer_cases.h"
#include "tests/windows/dll_under_test.h"
#include "tests/windows/host_check.h"

namespace {

using sqlglean_cases::BufferContractCase;

HOST_TEST(BufferContract) {
  for (const BufferContractCase& row : sqlglean_cases::kBufferContractCases) {
    const std::string guard(16, '~');
    std::string memory = guard + std::string(row.before, row.length) + guard;
    char* const arena = memory.data() + guard.size();
    auto at = [arena](int offset) {
      return offset == sqlglean_cases::kNullBuffer ? nullptr : arena + offset;
    };
    CHECK_EQ(dll.FormatSiebSQL(at(row.src_at), at(row.dest_at), row.size), row.result) << row.name;
    CHECK_EQ(memory, guard + std::string(row.after, row.length) + guard) << row.name;
  }
}

}  // namespace
