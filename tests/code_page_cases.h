// The search's double-byte rule, shared by every build's tests: the POSIX
// suite and the Windows host program load the same lead-byte table through
// platform/code_page.h and run the same rows. Plain data only: no test
// framework types.
//
// The rule: where the code page has double-byte characters, a match that
// begins on the second (trail) byte of one does not count, and the search
// goes on. Characters are counted from the start of the text, whatever
// position the search starts from.
#ifndef SQLGLEAN_TESTS_CODE_PAGE_CASES_H_
#define SQLGLEAN_TESTS_CODE_PAGE_CASES_H_

#include <cstddef>

#include "platform/code_page.h"

namespace sqlglean_cases {

// The lead bytes of Shift-JIS (code page 932): 0x81 to 0x9F and 0xE0 to
// 0xFC. Any byte may follow a lead byte as its trail, 'F' and 'S' included.
constexpr sqlglean::platform::LeadByteTable ShiftJisLeadBytes() {
  sqlglean::platform::LeadByteTable table;
  for (unsigned byte = 0x81; byte <= 0xFC; ++byte) table.lead[byte] = byte <= 0x9F || byte >= 0xE0;
  table.any = true;
  return table;
}

inline constexpr long kNoMatch = -1;

// Search(text, pattern, from) under the table: the index of the first match
// that begins a character, or kNoMatch.
struct LeadByteSearchCase {
  const char* name;
  const char* text;
  const char* pattern;
  std::size_t from;
  long found;
};

inline constexpr LeadByteSearchCase kLeadByteSearchCases[] = {
    {"from_on_a_trail_byte", "\x82" "FROM", "FROM", 0, kNoMatch},
    {"from_after_a_whole_character", "\x82\xA0" "FROM", "FROM", 0, 2},
    {"lead_byte_value_as_a_trail", "\x82\x82" "FROM", "FROM", 0, 2},
    {"three_lead_bytes_leave_a_trail", "\x82\x82\x82" "FROM", "FROM", 0, kNoMatch},
    {"four_lead_bytes_leave_a_start", "\x82\x82\x82\x82" "FROM", "FROM", 0, 4},
    {"upper_lead_range", "\xE0" "FROM", "FROM", 0, kNoMatch},
    {"later_match_on_a_character_start", "\x82" "FROM FROM", "FROM", 0, 6},
    {"match_before_the_lead_byte", "FROM\x82", "FROM", 0, 0},
    // Between and beside the lead ranges: single bytes.
    {"byte_below_the_lead_range", "\x80" "FROM", "FROM", 0, 1},
    {"byte_between_the_lead_ranges", "\xA0" "FROM", "FROM", 0, 1},
    {"byte_above_the_lead_range", "\xFD" "FROM", "FROM", 0, 1},
    {"ascii_only", "SELECT A FROM T", "FROM", 0, 9},
    // Characters count from the start of the text, not from `from`.
    {"from_inside_a_character", "\x82\x82" "FROM", "FROM", 1, 2},
    {"from_before_a_trail_match", "FROM\x82" "FROM", "FROM", 1, kNoMatch},
    {"header_mark_on_a_trail_byte", "X\x82statement with ID", "statement with ID", 0, kNoMatch},
    {"header_mark_on_a_character_start", "X\x82\x40statement with ID", "statement with ID", 0, 3},
};

// A whole statement formatted under the table.
struct LeadByteStatementCase {
  const char* name;
  const char* input;
  const char* expected;
};

inline constexpr LeadByteStatementCase kLeadByteStatementCases[] = {
    // The header mark begins on a trail byte: no header, so the text keeps
    // its second SELECT in the select list and stays as it is.
    {"header_mark_on_a_trail_byte_is_no_header",
     "X\x82statement with ID: 1\r\nSELECT B, A FROM T",
     "X\x82statement with ID: 1\r\nSELECT B, A FROM T"},
    // A double-byte character in the header: the statement starts at the
    // SELECT behind it.
    {"header_with_a_double_byte_character",
     "SELECT statement with ID: \x82\x40\r\nSELECT B, A FROM T",
     "SELECT\r\n\tA,\r\n\tB\r\n   FROM T"},
    // ... and not at the "SELECT" whose S is the character's trail byte.
    {"statement_keyword_on_a_trail_byte",
     "SELECT statement with ID: \x82SELECT\r\nSELECT B, A FROM T",
     "SELECT\r\n\tA,\r\n\tB\r\n   FROM T"},
    // "SELECT " on a trail byte is no nested select.
    {"nested_select_on_a_trail_byte",
     "SELECT \x82SELECT B FROM T",
     "SELECT\r\n\t\x82SELECT B\r\n   FROM T"},
};

}  // namespace sqlglean_cases

#endif  // SQLGLEAN_TESTS_CODE_PAGE_CASES_H_
