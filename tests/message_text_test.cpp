// Input quoted in messages cannot reach the terminal as control bytes.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "cli/message_text.h"

namespace sqlglean::cli {
namespace {

class MessageTextTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = std::setlocale(LC_CTYPE, nullptr); }
  void TearDown() override { std::setlocale(LC_CTYPE, saved_.c_str()); }
  std::string saved_;
};

TEST_F(MessageTextTest, ControlBytesAreEscapedPrintableTextStays) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  const std::pair<std::string, std::string> rows[] = {
      {"2005-07-14 10:30", "2005-07-14 10:30"},
      {"a\rb", "a\\rb"},
      {"a\r\n", "a\\r\\n"},
      {"\t", "\\t"},
      {"\x1b[31mred\x1b[0m", "\\x1B[31mred\\x1B[0m"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"del\x7f", "del\\x7F"},
      {"back\\slash", "back\\\\slash"},
      {"\xC3\x84pfel", "\xC3\x84pfel"},         // printable UTF-8 stays
      {"\xC2\x9B" "2J", "\\xC2\\x9B2J"},          // C1 control (CSI) as UTF-8
      {"\x9B" "2J", "\\x9B2J"},                  // a byte that is no UTF-8
      {"\xE4\xB8", "\\xE4\\xB8"},                // a character cut short
  };
  for (const auto& [text, escaped] : rows) EXPECT_EQ(EscapeForMessage(text), escaped) << escaped;
  EXPECT_EQ(QuoteForMessage("it's"), "'it\\'s'");
  EXPECT_EQ(InputName("-"), "standard input");
  EXPECT_EQ(InputName("a\rb.sql"), "a\\rb.sql");
}

TEST_F(MessageTextTest, InASingleByteLocaleHighControlsAreEscaped) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
  EXPECT_EQ(EscapeForMessage("\x9B" "2J"), "\\x9B2J");
  EXPECT_EQ(EscapeForMessage("\xC3\x84"), "\\xC3\\x84");  // not characters of ASCII
}

}  // namespace
}  // namespace sqlglean::cli
