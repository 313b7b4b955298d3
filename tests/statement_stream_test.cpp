// Reading statements block by block hands out the same statements as
// splitting the whole text, wherever the blocks happen to end.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/statement_splitter.h"
#include "cli/statement_stream.h"

namespace siebtidy::cli {
namespace {

std::vector<std::string> WholeText(const std::string& text) {
  std::vector<std::string> statements;
  for (std::string_view s : SplitStatements(text)) statements.emplace_back(s);
  return statements;
}

std::vector<std::string> Streamed(const std::string& text, std::size_t block_size) {
  std::string copy = text;  // fmemopen wants a writable buffer
  std::FILE* file = fmemopen(copy.data(), copy.size(), "rb");
  if (file == nullptr) return {};
  StatementStream stream(file, block_size);
  std::vector<std::string> statements;
  std::string run;
  while (stream.Next(run)) {
    for (std::string_view s : SplitStatements(run)) statements.emplace_back(s);
  }
  std::fclose(file);
  return statements;
}

TEST(StatementStreamTest, SameStatementsForEveryBlockSize) {
  const std::string texts[] = {
      "SELECT statement with ID: 1\r\nSELECT B, A FROM T\r\n"
      "SELECT statement with ID: 2\r\nSELECT\r\n  D,\r\n  C\r\n FROM U\r\n"
      "INSERT/UPDATE statement with ID: 3\r\nUPDATE T SET A = 1\r\n",
      "\r\n\r\nSELECT statement with ID: 1\r\nSELECT A FROM T",  // blank lead-in
      "SELECT A FROM T WHERE X = 'statement with I'\r\nD",          // near miss
      "lead-in text\nSELECT statement with ID: 9\nSELECT A FROM T\n",
      "no header at all",
  };
  for (const std::string& text : texts) {
    for (std::size_t block = 1; block <= text.size() + 1; ++block) {
      EXPECT_EQ(Streamed(text, block), WholeText(text)) << "block " << block << ": " << text;
    }
  }
}

TEST(StatementStreamTest, EmptyInputGivesNothing) {
  EXPECT_TRUE(Streamed("", 4).empty());
  EXPECT_TRUE(WholeText("").empty());
}

}  // namespace
}  // namespace siebtidy::cli
