// FormatSiebSQL through the DLL: the shared statement cases, and the buffer
// contract with every byte of both buffers.

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "tests/statement_cases.h"
#include "tests/windows/dll_under_test.h"
#include "tests/windows/host_check.h"

namespace {

using siebtidy_cases::StatementCase;
using namespace std::string_literals;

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
  RunCases(dll, std::begin(siebtidy_cases::kMultiLineCases),
           std::end(siebtidy_cases::kMultiLineCases));
}

HOST_TEST(SingleLineStatementCases) {
  RunCases(dll, std::begin(siebtidy_cases::kSingleLineCases),
           std::end(siebtidy_cases::kSingleLineCases));
}

// The rows of the buffer contract, the same table as the POSIX API tests':
// the caller's bytes before, size, and every byte of both buffers after.
HOST_TEST(BufferContract) {
  for (const siebtidy_cases::BufferCase& row : siebtidy_cases::kBufferCases) {
    std::string src(row.src, row.length);
    std::string dest(src.size(), '#');
    CHECK_EQ(dll.FormatSiebSQL(src.data(), dest.data(), row.size), row.result) << row.name;
    CHECK_EQ(src, std::string(row.src_after, row.length)) << row.name;
    CHECK_EQ(dest, std::string(row.dest_after, row.length)) << row.name;
  }
}

HOST_TEST(OutsideTheContractNothingIsTouched) {
  char src[] = "SELECT A FROM T";
  char dest[] = "unchanged";
  for (std::int32_t size : {0, -1, -2147483647 - 1}) {
    CHECK_EQ(dll.FormatSiebSQL(src, dest, size), -1) << "size " << size;
  }
  CHECK_EQ(dll.FormatSiebSQL(nullptr, dest, 8), -1);
  CHECK_EQ(dll.FormatSiebSQL(src, nullptr, 8), -1);
  CHECK_EQ(std::string(src), "SELECT A FROM T");
  CHECK_EQ(std::string(dest), "unchanged");
}

// Output longer than the buffer: cut to size - 1 bytes and reported; output
// of exactly size - 1 bytes: whole, with the result 0.
HOST_TEST(OutputCutOrFittingExactly) {
  const std::string input = "SELECT B, A FROM T";  // 18 characters
  const std::string formatted = "SELECT\r\n\tA,\r\n\tB\r\n   FROM T";
  {
    const std::int32_t size = static_cast<std::int32_t>(input.size()) + 2;
    std::string src = input + '\0' + '\0';
    std::string dest(64, '#');
    CHECK_EQ(dll.FormatSiebSQL(src.data(), dest.data(), size), -1);
    CHECK_EQ(dest.substr(0, size), formatted.substr(0, size - 1) + '\0');
    CHECK_EQ(dest[size], '#');
  }
  {
    const std::int32_t size = static_cast<std::int32_t>(formatted.size()) + 1;
    std::string src = input + std::string(size - input.size(), '\0');
    std::string dest(size + 1, '#');
    CHECK_EQ(dll.FormatSiebSQL(src.data(), dest.data(), size), 0);
    CHECK_EQ(dest, formatted + '\0' + '#');
  }
}

HOST_TEST(SameOrOverlappingBuffers) {
  char buffer[8] = {'a', 'b', 'c', 'd', 'e', 'f', '\0', '?'};
  CHECK_EQ(dll.FormatSiebSQL(buffer, buffer, 8), 0);
  CHECK_EQ(std::string(buffer, 8), "abcdef\0\0"s);

  char statement[64] = "SELECT B, A FROM T";
  CHECK_EQ(dll.FormatSiebSQL(statement, statement, sizeof statement), 0);
  CHECK_EQ(std::string(statement), "SELECT\r\n\tA,\r\n\tB\r\n   FROM T");

  char shifted[80] = "SELECT B, A FROM T";
  // dest starts inside src: the whole text is taken before dest is written.
  CHECK_EQ(dll.FormatSiebSQL(shifted, shifted + 3, 60), 0);
  CHECK_EQ(std::string(shifted + 3), "SELECT\r\n\tA,\r\n\tB\r\n   FROM T");
}

}  // namespace
