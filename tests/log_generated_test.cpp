// The log reader against generated logs: every statement, bind value,
// timing and line as the generator wrote them, for every kind of line end,
// however the bytes arrive.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "bench/corpus/sql_log.h"
#include "sqllog/log_reader.h"
#include "tests/log_test_support.h"

namespace sqlglean::cli {

using sqllog::LogStatement;
using sqllog::OtherLine;
using sqllog::Text;

namespace {

using bench::LineEnds;
using bench::SqlLogOptions;
using bench::WrittenLine;
using bench::WrittenLog;

std::string Uses(const WrittenLog& written) {
  std::string uses;
  for (WrittenLine line : written.lines) uses += "SBTO"[static_cast<int>(line)];
  return uses;
}

void ExpectAsWritten(const WrittenLog& written, const testing::ReadResult& read, const std::string& where) {
  EXPECT_EQ(read.uses, Uses(written)) << where;
  EXPECT_EQ(read.counts.lines, written.lines.size()) << where;
  EXPECT_EQ(read.counts.records, written.records) << where;
  EXPECT_EQ(read.counts.other_by_kind[static_cast<int>(OtherLine::kUnmatchedTiming)], written.unmatched_timings)
      << where;
  EXPECT_EQ(read.counts.other_by_kind[static_cast<int>(OtherLine::kUnmatchedBind)], written.unmatched_binds)
      << where;
  ASSERT_EQ(read.statements.size(), written.statements.size()) << where;
  for (std::size_t k = 0; k < read.statements.size(); ++k) {
    const LogStatement& got = read.statements[k];
    const bench::WrittenStatement& expected = written.statements[k];
    const std::string at = where + ", statement " + std::to_string(k) + " at line " + std::to_string(expected.line);
    ASSERT_EQ(got.line, expected.line) << at;
    EXPECT_EQ(got.kind, expected.kind) << at;
    EXPECT_EQ(got.id, expected.id) << at;
    EXPECT_EQ(got.stamp, expected.stamp) << at;
    EXPECT_EQ(got.seconds, expected.seconds) << at;
    EXPECT_EQ(testing::DenseBinds(got), expected.binds) << at;
    ASSERT_EQ(got.times.size(), expected.times.size()) << at;
    for (std::size_t t = 0; t < got.times.size(); ++t) {
      EXPECT_EQ(got.times[t].phase, expected.times[t].first) << at;
      EXPECT_EQ(got.times[t].nanoseconds, expected.times[t].second) << at;
    }
    EXPECT_EQ(got.cost_nanoseconds, expected.cost_nanoseconds) << at;
    EXPECT_EQ(Text(got), expected.text) << at;
  }
}

TEST(LogGeneratedTest, EveryLineEndAndShape) {
  struct Row {
    const char* name;
    LineEnds line_ends;
    bool lead_in;
    bool cut_last;
  };
  const Row rows[] = {
      {"CR LF", LineEnds::kCrLf, true, true},
      {"LF", LineEnds::kLf, true, false},
      {"CR", LineEnds::kCr, false, true},
      {"mixed", LineEnds::kMixed, true, true},
      {"mixed whole", LineEnds::kMixed, false, false},
  };
  std::uint64_t seed = 1;
  for (const Row& row : rows) {
    SqlLogOptions options;
    options.statements = 1500;
    options.seed = seed++;
    options.line_ends = row.line_ends;
    options.lead_in = row.lead_in;
    options.cut_last = row.cut_last;
    WrittenLog written;
    const std::string log = bench::SqlLogText(options, &written);
    ASSERT_EQ(written.statements.size(), options.statements);
    // In one piece, and in pieces that cut lines and line ends anywhere.
    for (std::size_t piece : {std::size_t{0}, std::size_t{4093}, std::size_t{61}}) {
      ExpectAsWritten(written, testing::ReadLogText(log, piece),
                      std::string(row.name) + ", pieces of " + std::to_string(piece));
    }
    // In blocks, as files are read: small ones, so that many timings reach
    // back into earlier blocks.
    for (std::size_t block : {std::size_t{1}, std::size_t{5000}, std::size_t{1} << 20}) {
      ExpectAsWritten(written, testing::ReadLogBlocks(log, 65536, block),
                      std::string(row.name) + ", blocks of " + std::to_string(block));
    }
    // In parts read by several workers: small ones, some holding no header.
    for (std::size_t part : {std::size_t{97}, std::size_t{4096}, std::size_t{256} << 10}) {
      ExpectAsWritten(written, testing::ReadLogParts(log, part), std::string(row.name) + ", parts of " + std::to_string(part));
    }
  }
}

// The generator writes what it claims to: a few of its promises that the
// tests above lean on.
TEST(LogGeneratedTest, LogsHoldWhatTheTestsNeed) {
  SqlLogOptions options;
  options.statements = 3000;
  WrittenLog written;
  const std::string log = bench::SqlLogText(options, &written);
  std::size_t untimed = 0, with_gaps = 0, quoted = 0, empty = 0, reused_ids = 0, delayed_fetch = 0;
  std::vector<std::string> ids;
  for (const bench::WrittenStatement& statement : written.statements) {
    if (statement.times.empty()) ++untimed;
    for (const auto& bind : statement.binds) {
      if (!bind) ++with_gaps;
      if (bind && bind->find('\'') != std::string::npos) ++quoted;
      if (bind && bind->empty()) ++empty;
    }
    for (const auto& time : statement.times) delayed_fetch += time.first == "Fetch";
    if (std::find(ids.begin(), ids.end(), statement.id) != ids.end()) ++reused_ids;
    ids.push_back(statement.id);
  }
  EXPECT_GT(untimed, 100u);
  EXPECT_GT(with_gaps, 50u);
  EXPECT_GT(quoted, 100u);
  EXPECT_GT(empty, 100u);
  EXPECT_GT(reused_ids, 300u);
  EXPECT_GT(delayed_fetch, 100u);
  EXPECT_GT(written.unmatched_timings, 10u);
  EXPECT_NE(log.find("\r\n"), std::string::npos);
  EXPECT_FALSE(log.ends_with("\n"));  // the last statement is cut
}

TEST(LogGeneratedTest, HundredThousandStatements) {
  SqlLogOptions options;
  options.statements = 100'000;
  options.line_ends = LineEnds::kMixed;
  WrittenLog written;
  const std::string log = bench::SqlLogText(options, &written);
  // In blocks, as a file is read; the line-by-line way is held to the same
  // results on the smaller logs above.
  ExpectAsWritten(written, testing::ReadLogBlocks(log, std::size_t{1} << 20, std::size_t{256} << 10),
                  "100,000 statements in blocks");
}

}  // namespace
}  // namespace sqlglean::cli
