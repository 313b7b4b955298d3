// The buffer contract of FormatSiebSQL, byte for byte, shared by every
// build's tests: the POSIX suite and the Windows host program run the same
// rows. Plain data only: no test framework types.
//
// The caller's memory is one arena, and src and dest point into it, so a row
// can give two separate buffers, one buffer for both, or two that overlap.
// `before` and `after` are the whole arena (NULs included), `length` bytes
// each. The harness puts guard bytes around the arena, which must come back
// unchanged: nothing is written outside it.
#ifndef SQLGLEAN_TESTS_BUFFER_CASES_H_
#define SQLGLEAN_TESTS_BUFFER_CASES_H_

#include <cstdint>

namespace sqlglean_cases {

// An offset that passes NULL instead of an address in the arena.
inline constexpr int kNullBuffer = -1;

struct BufferContractCase {
  const char* name;
  const char* before;
  int length;
  int src_at;   // where src points in the arena, or kNullBuffer
  int dest_at;  // where dest points, or kNullBuffer
  std::int32_t size;
  std::int32_t result;
  const char* after;
};

// "SELECT B, A FROM T" tidied: 26 bytes.
#define SQLGLEAN_CASES_TIDIED "SELECT\r\n\tA,\r\n\tB\r\n   FROM T"

inline constexpr BufferContractCase kBufferContractCases[] = {
    // Two buffers of `length` / 2 bytes each, src first, dest as '#' bytes.
    {"size_one", "abcdef\0" "#######", 14, 0, 7, 1, -1,
     "\0bcdef\0" "\0######"},
    {"text_fills_buffer", "abcdef\0" "#######", 14, 0, 7, 7, -1,
     "abcdef\0" "abcdef\0"},
    {"room_to_spare", "abcdef\0?" "########", 16, 0, 8, 8, 0,
     "abcdef\0\0" "abcdef\0#"},
    {"text_cut_to_size", "abcdef\0" "#######", 14, 0, 7, 4, -1,
     "abc\0ef\0" "abc\0###"},
    {"statement_size_one", "SELECT B, A FROM T\0" "########", 27, 0, 19, 1, -1,
     "\0ELECT B, A FROM T\0" "\0#######"},
    {"statement_size_two", "SELECT B, A FROM T\0" "########", 27, 0, 19, 2, -1,
     "S\0LECT B, A FROM T\0" "S\0######"},
    // The tidied text is longer than the statement: cut to size - 1 bytes,
    // and the cut is reported.
    {"result_cut_to_size", "SELECT B, A FROM T\0\0" "#####################", 41, 0, 20, 20, -1,
     "SELECT B, A FROM T\0\0" "SELECT\r\n\tA,\r\n\tB\r\n  \0#"},
    // A tidied text of exactly size - 1 bytes fits whole.
    {"result_fills_dest_exactly",
     "SELECT B, A FROM T\0\0\0\0\0\0\0\0\0" "############################", 55, 0, 27, 27, 0,
     "SELECT B, A FROM T\0\0\0\0\0\0\0\0\0" SQLGLEAN_CASES_TIDIED "\0#"},
    // Outside the contract nothing is touched and nothing is claimed done.
    {"size_zero", "SELECT B, A FROM T\0" "########", 27, 0, 19, 0, -1,
     "SELECT B, A FROM T\0" "########"},
    {"size_minus_one", "SELECT B, A FROM T\0" "########", 27, 0, 19, -1, -1,
     "SELECT B, A FROM T\0" "########"},
    {"size_most_negative", "SELECT B, A FROM T\0" "########", 27, 0, 19, -2147483647 - 1, -1,
     "SELECT B, A FROM T\0" "########"},
    {"src_null", "SELECT B, A FROM T\0" "########", 27, kNullBuffer, 19, 8, -1,
     "SELECT B, A FROM T\0" "########"},
    {"dest_null", "SELECT B, A FROM T\0" "########", 27, 0, kNullBuffer, 8, -1,
     "SELECT B, A FROM T\0" "########"},
    {"both_null_size_minus_one", "xyz\0", 4, kNullBuffer, kNullBuffer, -1, -1, "xyz\0"},
    // One buffer for both: the text is taken whole before dest is written.
    {"same_buffer", "abcdef\0?", 8, 0, 0, 8, 0, "abcdef\0\0"},
    {"same_buffer_statement", "SELECT B, A FROM T\0\0\0\0\0\0\0\0\0\0", 28, 0, 0, 28, 0,
     SQLGLEAN_CASES_TIDIED "\0\0"},
    // Overlapping buffers, either way round.
    {"dest_inside_src", "SELECT B, A FROM T\0..........." , 30, 0, 3, 27, 0,
     "SEL" SQLGLEAN_CASES_TIDIED "\0"},
    {"src_inside_dest", "###SELECT B, A FROM T\0........", 30, 3, 0, 27, 0,
     SQLGLEAN_CASES_TIDIED "\0..\0"},
};

#undef SQLGLEAN_CASES_TIDIED

}  // namespace sqlglean_cases

#endif  // SQLGLEAN_TESTS_BUFFER_CASES_H_
