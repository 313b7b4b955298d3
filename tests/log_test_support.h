// Helpers for the log command's tests: log lines, and a reader run that
// keeps everything it hands on.
#ifndef SIEBTIDY_TESTS_LOG_TEST_SUPPORT_H_
#define SIEBTIDY_TESTS_LOG_TEST_SUPPORT_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/log_lines.h"
#include "cli/log_reader.h"

namespace siebtidy::cli::testing {

// A record line as the SQL log writes it (→ is a TAB):
// SqlLog→Detail→4→0003a2f1:0→STAMP→MESSAGE
inline std::string Record(std::string_view stamp, std::string_view message) {
  return "SqlLog\tDetail\t4\t0003a2f1:0\t" + std::string(stamp) + "\t" + std::string(message);
}

inline std::string Timing(std::string_view phase, std::string_view id, std::string_view seconds) {
  return "***** SQL Statement " + std::string(phase) + " Time for SQL Cursor with ID " + std::string(id) + ": " +
         std::string(seconds) + " seconds *****";
}

// Lines joined with a line end after each.
inline std::string Lines(const std::vector<std::string>& lines, std::string_view line_end = "\r\n") {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += line_end;
  }
  return text;
}

struct OtherSeen {
  std::uint64_t number;
  OtherLine kind;
  std::string line;
};

struct ReadResult : LogSink {
  std::vector<LogStatement> statements;
  std::vector<OtherSeen> others;
  std::string uses;  // one letter a line: S statement, B bind, T timing, O other
  LogCounts counts;

  void Statement(LogStatement statement) override { statements.push_back(std::move(statement)); }
  void Other(std::string_view line, std::uint64_t number, OtherLine kind) override {
    others.push_back({number, kind, std::string(line)});
  }
};

inline const std::string kTestFile = "server.log";

// Reads `text` handed over in pieces of `piece` bytes (0: whole).
inline ReadResult ReadLogText(std::string_view text, std::size_t piece = 0) {
  ReadResult result;
  LogReader reader(&kTestFile, result, true);
  reader.set_line_observer([&result](std::uint64_t number, LineUse use) {
    if (number != result.uses.size() + 1) result.uses += '?';  // out of order or twice
    result.uses += "SBTO"[static_cast<int>(use)];
  });
  LogLineSplitter splitter;
  auto line = [&reader](std::string_view l, std::uint64_t number) { reader.Line(l, number); };
  if (piece == 0) piece = text.size() + 1;
  for (std::size_t at = 0; at < text.size(); at += piece) splitter.Push(text.substr(at, piece), line);
  splitter.Finish(line);
  reader.Finish();
  result.counts = reader.counts();
  return result;
}

}  // namespace siebtidy::cli::testing

#endif  // SIEBTIDY_TESTS_LOG_TEST_SUPPORT_H_
