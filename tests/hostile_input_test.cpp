// Input no SQL log would hold, each with its expected outcome: the host must
// get a result it can rely on, never a crash, a write outside its buffers or
// a lost column. Small texts are checked byte for byte; the huge ones by
// their flag, their length and every column of the result.
#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sqlglean/sqlglean.h"
#include "sqlglean/sqlglean.hpp"

namespace {

using namespace std::string_literals;

// FormatSiebSQL with `size` bytes granted for both buffers, each a vector of
// that size plus guard bytes; the guards must come back unchanged.
struct Formatted {
  int32_t result;
  std::string dest;  // up to its NUL
  std::string src;   // the whole buffer afterwards
};

Formatted FormatWithSize(const std::string& text, int32_t size) {
  constexpr std::size_t kGuard = 16;
  std::vector<char> src(kGuard + static_cast<std::size_t>(size) + kGuard, '~');
  std::vector<char> dest(src.size(), '#');
  std::memcpy(src.data() + kGuard, text.data(), std::min<std::size_t>(text.size() + 1, size));
  Formatted out;
  out.result = FormatSiebSQL(src.data() + kGuard, dest.data() + kGuard, size);
  out.dest = dest.data() + kGuard;
  out.src.assign(src.data() + kGuard, static_cast<std::size_t>(size));
  const std::string src_guard(kGuard, '~');
  const std::string dest_guard(kGuard, '#');
  EXPECT_EQ(std::string(src.data(), kGuard), src_guard);
  EXPECT_EQ(std::string(src.data() + kGuard + size, kGuard), src_guard);
  EXPECT_EQ(std::string(dest.data(), kGuard), dest_guard);
  // After the result's NUL, dest keeps its bytes up to the end of the buffer.
  EXPECT_EQ(std::string(dest.data() + kGuard + out.dest.size() + 1, size - out.dest.size() - 1 + kGuard),
            std::string(size - out.dest.size() - 1 + kGuard, '#'));
  return out;
}

// With room for any result: twice the text and some.
Formatted Format(const std::string& text) {
  return FormatWithSize(text, static_cast<int32_t>(text.size() * 2 + 64));
}

struct Row {
  const char* name;
  std::string input;
  std::string expected;
};

// Small texts, every byte of the result given.
TEST(HostileInputTest, SmallTextsByteForByte) {
  const Row rows[] = {
      {"empty_text", "", ""},
      {"header_line_alone", "SELECT statement with ID: 2B1F", " statement with ID: 2B1F"},
      {"two_kind_header_line_alone", "INSERT/UPDATE statement with ID: 3D9E\r\n", ""},
      {"header_mark_alone", "statement with ID", "ent with ID"},
      {"blanks_only", " \t\r\n\f\v ", " \t\r\n\f\v "},
      {"from_alone", "FROM", "FROM"},
      {"select_from_nothing", "SELECT FROM T", "SELECT FROM T"},
      // Bytes beyond ASCII are word bytes: FROM glued to one is no keyword.
      {"high_byte_before_from", "SELECT A\xA0" "FROM T", "SELECT A\xA0" "FROM T"},
      // Controls are passed over by the column order, so they sort first; a
      // repeat in another letter case goes even with bytes that are no UTF-8.
      // Controls are blanks, so a column of controls alone is no column.
      {"controls_and_high_bytes_in_columns",
       "SELECT\r\n      A\x80\xFF,\r\n      \x01\x1F!,\r\n      \x02\x03,\r\n      a\x80\xFF\r\n   FROM T",
       "SELECT\r\n\t\x01\x1F!,\r\n\tA\x80\xFF\r\n   FROM T"},
      {"high_bytes_single_line", "SELECT \xFE, \x80, \xC3\xA9, \xC3\x89 FROM T",
       "SELECT\r\n\t\xC3\xA9,\r\n\t\x80,\r\n\t\xFE\r\n   FROM T"},
      // Quoted text is opaque; an unclosed quote hides every FROM behind it.
      {"comma_inside_quotes_stays", "SELECT 'a, b', c FROM T", "SELECT\r\n\t'a, b',\r\n\tc\r\n   FROM T"},
      {"unclosed_quote_hides_from", "SELECT 'a, b, c FROM T", "SELECT 'a, b, c FROM T"},
      {"quote_left_open_in_the_tail", "SELECT A, B FROM T WHERE X = 'Y", "SELECT\r\n\tA,\r\n\tB\r\n   FROM T WHERE X = 'Y"},
      {"unclosed_parenthesis_takes_the_rest", "SELECT F(A, B, C FROM T", "SELECT\r\n\tF(A, B, C\r\n   FROM T"},
      {"stray_closing_parentheses", "SELECT A)), B)( , C FROM T",
       "SELECT\r\n\tA)),\r\n\tB)( , C\r\n   FROM T"},
      {"only_parentheses", "SELECT\r\n      (((\r\n   FROM T", "SELECT\r\n\t(((\r\n   FROM T"},
      {"nested_select_stays", "SELECT (SELECT 1 FROM T2) X FROM T", "SELECT (SELECT 1 FROM T2) X FROM T"},
      // Only CR and FF break lines: what stands before the first one stays
      // on the keyword's line.
      {"lone_lf_and_cr", "SELECT\n A,\r B\n FROM T\r", "SELECT\n A,\r\n\tB\r\n   FROM T"},
  };
  for (const Row& row : rows) {
    const Formatted out = Format(row.input);
    EXPECT_EQ(out.result, 0) << row.name;
    EXPECT_EQ(out.dest, row.expected) << row.name;
    EXPECT_EQ(sqlglean::FormatStatement(row.input), row.expected) << row.name;
  }
}

// Every byte from 1 to 255 in a text without FROM comes back as it was, and
// the text ends at the caller's first NUL.
TEST(HostileInputTest, EveryByteValueAndAnEmbeddedNul) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  ASSERT_EQ(all.find("FROM"), std::string::npos);
  EXPECT_EQ(Format(all).dest, all);
  EXPECT_EQ(Format("SELECT B, A\0 FROM T"s).dest, "SELECT B, A");
}

// src and dest overlapping either way and by any amount, with a result
// longer than the text: the whole arena ends as the contract says, the NUL
// of src first, then the result over whatever it covers.
TEST(HostileInputTest, OverlappingBuffers) {
  const std::string text = "SELECT B, A, C FROM T";  // the result is longer than the text
  const std::string result = sqlglean::FormatStatement(text);
  ASSERT_GT(result.size(), text.size());
  for (const int32_t size : {static_cast<int32_t>(text.size()) + 1, static_cast<int32_t>(result.size()) + 1, 64}) {
    for (int shift = -40; shift <= 40; ++shift) {
      SCOPED_TRACE(testing::Message() << "size " << size << ", dest - src " << shift);
      const std::size_t src_at = shift < 0 ? -shift : 0;
      const std::size_t dest_at = shift > 0 ? shift : 0;
      std::string arena(128 + 64, '.');
      std::copy(text.begin(), text.end(), arena.begin() + src_at);
      arena[src_at + text.size()] = '\0';

      std::string expected = arena;
      expected[src_at + size - 1] = '\0';
      const std::string taken = expected.c_str() + src_at;
      const std::string formatted = sqlglean::FormatStatement(taken).substr(0, size - 1);
      std::copy(formatted.begin(), formatted.end(), expected.begin() + dest_at);
      expected[dest_at + formatted.size()] = '\0';
      const int32_t flag = taken.size() >= static_cast<std::size_t>(size - 1) ||
                                   formatted.size() < sqlglean::FormatStatement(taken).size()
                               ? -1
                               : 0;

      EXPECT_EQ(FormatSiebSQL(arena.data() + src_at, arena.data() + dest_at, size), flag);
      EXPECT_EQ(arena, expected);
    }
  }
}

// 64 MiB of statement: a short select list and a huge WHERE clause, and a
// huge text without FROM. Both come back whole.
TEST(HostileInputTest, SixtyFourMebibyteStatement) {
  constexpr std::size_t kSize = std::size_t{64} << 20;
  const std::string head = "SELECT statement with ID: 1\r\nSELECT\r\n      T1.B,\r\n      T1.A\r\n   FROM T1\r\n   WHERE ";
  std::string text = head;
  text.reserve(kSize);
  while (text.size() + 16 < kSize) text += "T1.X = :1 AND ";
  text += "1 = 1";
  const std::string tail = text.substr(head.find("   FROM"));
  const auto size = static_cast<int32_t>(text.size()) + 64;  // the result is shorter
  const Formatted out = FormatWithSize(text, size);
  EXPECT_EQ(out.result, 0);
  EXPECT_EQ(out.dest.size(), 23 + tail.size());
  EXPECT_TRUE(out.dest == "SELECT\r\n\tT1.A,\r\n\tT1.B\r\n   " + tail.substr(3));

  // Exactly as long as the buffer allows: the flag says the text reached the end.
  const Formatted filled = FormatWithSize(text, static_cast<int32_t>(text.size()) + 1);
  EXPECT_EQ(filled.result, -1);
  EXPECT_TRUE(filled.dest == out.dest);

  std::string no_from(kSize, 'x');
  for (std::size_t i = 0; i < no_from.size(); i += 80) no_from[i] = i % 160 == 0 ? '\n' : ',';
  const Formatted unchanged = FormatWithSize(no_from, static_cast<int32_t>(no_from.size()) + 1);
  EXPECT_EQ(unchanged.result, -1);  // the text fills the buffer
  EXPECT_TRUE(unchanged.dest == no_from);
}

// 100,000 nested parentheses: an item, however deep, is gathered whole; an
// unclosed one takes the rest of the select list.
TEST(HostileInputTest, HundredThousandNestedParentheses) {
  const std::string open(100000, '(');
  const std::string close(100000, ')');
  const Row rows[] = {
      {"closed", "SELECT\r\n      " + open + "X, Y" + close + ",\r\n      T1.A\r\n   FROM T1",
       "SELECT\r\n\t" + open + "X, Y" + close + ",\r\n\tT1.A\r\n   FROM T1"},
      {"unclosed", "SELECT\r\n      " + open + "X,\r\n      T1.A\r\n   FROM T1",
       "SELECT\r\n\t" + open + "X,\r\n      T1.A\r\n   FROM T1"},
      {"single_line", "SELECT " + open + close + ", T1.A FROM T1",
       "SELECT\r\n\t" + open + close + ",\r\n\tT1.A\r\n   FROM T1"},
      {"stray_closing", "SELECT " + close + ", T1.A FROM T1",
       "SELECT\r\n\t" + close + ",\r\n\tT1.A\r\n   FROM T1"},
  };
  for (const Row& row : rows) {
    const Formatted out = Format(row.input);
    EXPECT_EQ(out.result, 0) << row.name;
    EXPECT_TRUE(out.dest == row.expected) << row.name;
  }
}

// A million columns, written in a scrambled order with every tenth repeated
// in small letters: each comes out once, whole and in order.
TEST(HostileInputTest, MillionColumnSelectList) {
  constexpr int kColumns = 1000000;
  auto name = [](int i) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "C%07d", i);
    return std::string(buffer);
  };
  std::string text = "SELECT\r\n";
  text.reserve(std::size_t{kColumns} * 20);
  for (int k = 0; k < kColumns; ++k) {
    const int i = static_cast<int>((static_cast<int64_t>(k) * 7919) % kColumns);  // a permutation
    text += "      " + name(i) + ",\r\n";
    if (i % 10 == 0) text += "      c" + name(i).substr(1) + ",\r\n";
  }
  text += "      " + name(0) + "\r\n   FROM T1\r\n";
  std::string expected = "SELECT";
  expected.reserve(std::size_t{kColumns} * 12);
  for (int i = 0; i < kColumns; ++i) expected += "\r\n\t" + name(i) + (i + 1 < kColumns ? "," : "");
  expected += "\r\n   FROM T1";

  const Formatted out = Format(text);
  EXPECT_EQ(out.result, 0);
  EXPECT_EQ(out.dest.size(), expected.size());
  EXPECT_TRUE(out.dest == expected);
}

// StrDateToSystemTime's failures land here, with their message.
std::jmp_buf landing;
std::string landed_message;

void NoteAndJump(const char* message, void*) {
  landed_message = message;
  std::longjmp(landing, 1);
}

bool DateThroughHandler(const char* text, int32_t& value) {
  volatile bool returned = false;
  if (setjmp(landing) == 0) {
    value = StrDateToSystemTime(text);
    returned = true;
  }
  return returned;
}

// Date texts from nothing to a mebibyte: what stands behind a date and time
// is not looked at, blanks in front are skipped, leading zeros are read past,
// and an unreadable one fails with all of its text in the message.
TEST(HostileInputTest, EmptyAndMebibyteDateTexts) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  struct DateRow {
    const char* name;
    std::string text;
    bool readable;
    int64_t seconds;
  };
  const DateRow rows[] = {
      {"empty_text", "", false, 0},
      {"controls", "\x01\x02\x7F\x1B[2J", false, 0},
      {"junk_behind_the_time", "2005-07-14 10:30:00" + std::string(kMiB, 'x'), true, 1121337000},
      {"blanks_in_front", std::string(kMiB, ' ') + "2005-07-14 10:30:00", true, 1121337000},
      {"zeros_in_front_of_the_year", std::string(kMiB, '0') + "2005-07-14", true, 1121299200},
      {"digits_only", std::string(kMiB, '7'), false, 0},
      {"high_bytes_and_controls", std::string(kMiB, '\xE9') + "\x01\x7F", false, 0},
  };
  SqlgleanSetFailureHandler(NoteAndJump, nullptr, nullptr);
  for (const DateRow& row : rows) {
    SCOPED_TRACE(row.name);
    int64_t seconds = 0;
    char message[32];
    EXPECT_EQ(TryStrDateToSystemTime(row.text.c_str(), &seconds, message, sizeof message), row.readable ? -1 : 0);
    int32_t value = 0;
    EXPECT_EQ(DateThroughHandler(row.text.c_str(), value), row.readable);
    if (row.readable) {
      EXPECT_EQ(seconds, row.seconds);
      EXPECT_EQ(value, static_cast<int32_t>(row.seconds));
    } else {
      EXPECT_EQ(std::string(message), (row.text + "XXX").substr(0, sizeof message - 1));
      EXPECT_TRUE(landed_message == row.text + "XXX");
    }
  }
  SqlgleanSetFailureHandler(nullptr, nullptr, nullptr);
}

}  // namespace
