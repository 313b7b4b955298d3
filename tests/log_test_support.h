// Helpers for the log command's tests: log lines, and a reader run that
// keeps everything it hands on.
#ifndef SQLGLEAN_TESTS_LOG_TEST_SUPPORT_H_
#define SQLGLEAN_TESTS_LOG_TEST_SUPPORT_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/file_parts.h"
#include "io/line_splitter.h"
#include "io/text_input.h"
#include "sqllog/log_blocks.h"
#include "sqllog/log_joiner.h"
#include "sqllog/log_reader.h"
#include "sqllog/log_stream.h"
#include "tests/scripted_source.h"

namespace sqlglean::cli::testing {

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
  sqllog::OtherLine kind;
  std::string line;
};

struct ReadResult : sqllog::LogSink {
  std::vector<sqllog::LogStatement> statements;
  std::vector<OtherSeen> others;
  std::string uses;  // one letter a line: S statement, B bind, T timing, O other
  sqllog::LogCounts counts;
  std::deque<std::string> blocks;  // read in blocks: the statements' texts may point into them

  void Statement(sqllog::LogStatement&& statement) override { statements.push_back(std::move(statement)); }
  void Other(std::string_view line, std::uint64_t number, sqllog::OtherLine kind) override {
    others.push_back({number, kind, std::string(line)});
  }
};

inline const std::string kTestFile = "server.log";

// A statement's binds as a list by placeholder, :N at index N-1.
inline std::vector<std::optional<std::string>> DenseBinds(const sqllog::LogStatement& statement) {
  std::vector<std::optional<std::string>> dense(statement.binds.empty() ? 0 : statement.binds.back().number);
  for (const sqllog::LogBind& bind : statement.binds) dense[bind.number - 1] = bind.value;
  return dense;
}

// The other way round.
inline std::vector<sqllog::LogBind> SparseBinds(const std::vector<std::optional<std::string>>& dense) {
  std::vector<sqllog::LogBind> binds;
  for (std::size_t k = 0; k < dense.size(); ++k) {
    if (dense[k]) binds.push_back({static_cast<std::uint32_t>(k + 1), *dense[k]});
  }
  return binds;
}

inline std::function<void(std::uint64_t, sqllog::LineUse)> UseRecorder(ReadResult& result) {
  return [&result](std::uint64_t number, sqllog::LineUse use) {
    if (number != result.uses.size() + 1) result.uses += '?';  // out of order or twice
    result.uses += "SBTO"[static_cast<int>(use)];
  };
}

// Reads `text` line by line, handed over in pieces of `piece` bytes (0: whole).
inline ReadResult ReadLogText(std::string_view text, std::size_t piece = 0) {
  ReadResult result;
  sqllog::LogLineStream stream(&kTestFile, result, true);
  stream.set_line_observer(UseRecorder(result));
  io::LineSplitter splitter;
  auto line = [&stream](std::string_view l, std::uint64_t number) { stream.Line(l, number); };
  if (piece == 0) piece = text.size() + 1;
  for (std::size_t at = 0; at < text.size(); at += piece) splitter.Push(text.substr(at, piece), line);
  splitter.Finish(line);
  stream.Finish();
  result.counts = stream.counts();
  return result;
}

// Reads `text` in blocks, as a file is read on several threads: the text
// arrives in pieces of `piece` bytes, and a block is cut once `block` bytes
// are waiting.
inline ReadResult ReadLogBlocks(std::string_view text, std::size_t piece, std::size_t block) {
  ReadResult result;
  sqllog::LogBlockJoiner joiner(result, true);
  joiner.set_line_observer(UseRecorder(result));
  std::string pending;
  std::uint64_t lines = 0;
  auto cut = [&](std::size_t at) {
    const std::string& block = result.blocks.emplace_back(pending, 0, at);
    sqllog::LogBlockResult read = sqllog::ReadLogBlock(block, &kTestFile, true, true);
    sqllog::ShiftLines(read, lines);
    lines += read.counts.lines;
    joiner.Add(read);
    pending.erase(0, at);
  };
  for (std::size_t at = 0; at < text.size(); at += piece) {
    pending += text.substr(at, piece);
    if (pending.size() < block) continue;
    const std::size_t start = sqllog::LastBlockStart(pending, false);
    if (start != std::string_view::npos) cut(start);
  }
  if (!pending.empty()) cut(pending.size());
  joiner.Finish();
  result.counts = joiner.counts();
  return result;
}

// Reads `text` as a file is read on several threads when each worker reads
// its own parts: cut into parts of `part_size` bytes at fixed offsets, each
// part's block running from its first statement header record to the next
// part's (io::ReadPartRun).
inline ReadResult ReadLogParts(const std::string& text, std::size_t part_size) {
  ReadResult result;
  sqllog::LogBlockJoiner joiner(result, true);
  joiner.set_line_observer(UseRecorder(result));
  io::ScriptedSource source({text}, false);
  io::TextInput input(source, "UTF-8");
  input.Start(io::Wait::kForever);
  const std::uint64_t size = input.PartsSize().value_or(0);
  io::TextBlock part;
  std::uint64_t lines = 0;
  for (std::uint64_t from = 0; from < size; from += part_size) {
    const io::FilePart where{from, std::min<std::uint64_t>(size, from + part_size)};
    const std::string& block = result.blocks.emplace_back(io::ReadPartRun(input, size, where, part, sqllog::kLogBlockStartRule));
    sqllog::LogBlockResult read = sqllog::ReadLogBlock(block, &kTestFile, true, true);
    sqllog::ShiftLines(read, lines);
    lines += io::CountLineEnds(block);
    joiner.Add(read);
  }
  joiner.Finish();
  result.counts = joiner.counts();
  return result;
}

}  // namespace sqlglean::cli::testing

#endif  // SQLGLEAN_TESTS_LOG_TEST_SUPPORT_H_
