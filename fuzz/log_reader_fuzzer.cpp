// Fuzz target: the log command's reading of a server SQL log, line by line
// and in blocks, and its JSON, text and report output.
//
// The first two input bytes pick how the bytes arrive (the size of the pieces
// a pipe would hand over) and how small the blocks and parts of a file are;
// the rest is the log.
//
// Checked for every input:
//  - every line is accounted for exactly once, as statement text, bind,
//    timing or other line, in line order, and the counts add up to the
//    lines of a plain model of CR LF, LF and CR line ends;
//  - read line by line, read in blocks and read as a file in parts (each
//    worker reading its own) give the same statements (every field), the
//    same other lines and the same counts;
//  - every statement's JSON line parses and is valid UTF-8 when read as
//    windows-1252 and as UTF-8, holds the statement's binds and times, and
//    is byte for byte the serializer's writing of the statement's object;
//  - the text listing keeps the statement's bytes, and the report page is
//    valid UTF-8, in the default encoding and in one set for the input;
//  - nothing crashes, leaks or reads out of bounds (ASan, UBSan).
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz/fuzz_check.h"
#include "fuzz/memory_file.h"
#include "io/file_parts.h"
#include "io/line_splitter.h"
#include "library/startup.h"
#include "logprint/inline_binds.h"
#include "logprint/log_encoding.h"
#include "logprint/log_html.h"
#include "logprint/log_json.h"
#include "logprint/log_summary.h"
#include "logprint/log_text.h"
#include "logprint/log_timeline.h"
#include "sqlglean/sqlglean.hpp"
#include "sqllog/log_blocks.h"
#include "sqllog/log_stream.h"

namespace {

using namespace sqlglean::io;
using namespace sqlglean::logprint;
using namespace sqlglean::sqllog;

const std::string kFile = "fuzz.log";

struct OtherSeen {
  std::uint64_t line;
  OtherLine kind;
  std::string text;
  bool operator==(const OtherSeen&) const = default;
};

struct Read : LogSink {
  std::vector<LogStatement> statements;
  std::vector<OtherSeen> others;
  std::string uses;  // one letter a line; '?' where a line comes out of order
  LogCounts counts;
  std::deque<std::string> blocks;  // where texts may point, until they are owned

  void Statement(LogStatement&& statement) override {
    // The block's bytes go before the statements are compared: own the text.
    if (statement.held_text.data() != nullptr) {
      statement.text.assign(statement.held_text);
      statement.held_text = std::string_view();
    }
    statements.push_back(std::move(statement));
  }
  void Other(std::string_view line, std::uint64_t number, OtherLine kind) override {
    others.push_back({number, kind, std::string(line)});
  }
  std::function<void(std::uint64_t, LineUse)> Recorder() {
    return [this](std::uint64_t number, LineUse use) {
      if (number != uses.size() + 1) uses += '?';
      uses += "SBTO"[static_cast<int>(use)];
    };
  }
};

Read ReadAsStream(std::string_view log, std::size_t piece) {
  Read read;
  LogLineStream stream(&kFile, read, true);
  stream.set_line_observer(read.Recorder());
  LineSplitter splitter;
  auto line = [&stream](std::string_view text, std::uint64_t number) { stream.Line(text, number); };
  for (std::size_t at = 0; at < log.size(); at += piece) splitter.Push(log.substr(at, piece), line);
  splitter.Finish(line);
  stream.Finish();
  read.counts = stream.counts();
  return read;
}

Read ReadAsBlocks(std::string_view log, std::size_t block_bytes) {
  Read read;
  LogBlockJoiner joiner(read, true);
  joiner.set_line_observer(read.Recorder());
  std::uint64_t lines = 0;
  std::string pending(log);
  while (!pending.empty()) {
    std::size_t cut = pending.size();
    if (pending.size() >= block_bytes) {
      // The last header record, then the first after block_bytes: blocks of
      // every size, never cut inside a line.
      const std::size_t last = LastBlockStart(pending, false);
      if (last != std::string::npos) cut = last;
      const std::size_t early = LastBlockStart(std::string_view(pending).substr(0, block_bytes), false);
      if (early != std::string::npos && early > 0) cut = early;
    }
    const std::string& block = read.blocks.emplace_back(pending, 0, cut);
    LogBlockResult result = ReadLogBlock(block, &kFile, true, true);
    ShiftLines(result, lines);
    lines += result.counts.lines;
    joiner.Add(result);
    pending.erase(0, cut);
  }
  joiner.Finish();
  read.counts = joiner.counts();
  return read;
}

// As a regular file read on several workers, each reading its own parts of
// `part_bytes` (ReadPartRun); nothing when a byte-order mark starts it.
std::optional<Read> ReadAsParts(std::string_view log, std::size_t part_bytes) {
  sqlglean::fuzz::MemoryFile file(log);
  TextInput input(file, "UTF-8");
  if (input.Start(Wait::kForever) != TextInput::kText || input.PartsSize() != log.size()) return std::nullopt;
  std::optional<Read> read(std::in_place);
  LogBlockJoiner joiner(*read, true);
  joiner.set_line_observer(read->Recorder());
  std::uint64_t lines = 0;
  TextBlock part;
  for (std::size_t from = 0; from < log.size(); from += part_bytes) {
    const FilePart where{from, std::min(log.size(), from + part_bytes)};
    const std::string& block = read->blocks.emplace_back(ReadPartRun(input, log.size(), where, part, kLogBlockStartRule));
    LogBlockResult result = ReadLogBlock(block, &kFile, true, true);
    ShiftLines(result, lines);
    lines += CountLineEnds(block);
    joiner.Add(result);
  }
  joiner.Finish();
  read->counts = joiner.counts();
  return read;
}

// Lines as a plain model counts them: a CR LF, a lone CR or a LF ends one,
// and bytes after the last line end are a line too.
std::uint64_t ModelLines(std::string_view log) {
  std::uint64_t lines = 0;
  for (std::size_t k = 0; k < log.size(); ++k) {
    if (log[k] == '\n' || (log[k] == '\r' && (k + 1 == log.size() || log[k + 1] != '\n'))) ++lines;
  }
  if (!log.empty() && log.back() != '\n' && log.back() != '\r') ++lines;
  return lines;
}

bool SameStatement(const LogStatement& a, const LogStatement& b) {
  if (a.times.size() != b.times.size()) return false;
  for (std::size_t k = 0; k < a.times.size(); ++k) {
    if (a.times[k].phase != b.times[k].phase || a.times[k].nanoseconds != b.times[k].nanoseconds) return false;
  }
  return a.line == b.line && a.kind == b.kind && a.id == b.id && a.stamp == std::string_view(b.stamp) &&
         a.seconds == b.seconds && a.binds == b.binds && a.session == b.session && a.cost_nanoseconds == b.cost_nanoseconds &&
         Text(a) == Text(b) && a.text_size == b.text_size;
}

bool SameCounts(const LogCounts& a, const LogCounts& b) {
  for (int k = 0; k < kOtherLineKinds; ++k) {
    if (a.other_by_kind[k] != b.other_by_kind[k]) return false;
  }
  return a.lines == b.lines && a.records == b.records && a.statements == b.statements &&
         a.statement_lines == b.statement_lines && a.bind_lines == b.bind_lines &&
         a.bind_echo_lines == b.bind_echo_lines && a.statement_records == b.statement_records &&
         a.bind_records == b.bind_records && a.bind_echo_records == b.bind_echo_records &&
         a.timing_records == b.timing_records &&
         a.timing_lines == b.timing_lines && a.other_lines == b.other_lines;
}

void CheckOutputs(const Read& read) {
  Utf8Converter windows("windows-1252");
  Utf8Converter utf8("UTF-8");
  LogSummary summary;
  LogTimeline timeline(8);
  std::vector<std::string> sqls;
  for (std::size_t k = 0; k < read.statements.size(); ++k) {
    const LogStatement& statement = read.statements[k];
    const std::string sql = sqlglean::FormatStatement(Text(statement));
    sqls.push_back(sql);
    for (Utf8Converter* converter : {&windows, &utf8}) {
      std::string line;
      const std::string shown = InlineBinds(sql, statement);
      AppendStatementJson(statement, shown, sql, *converter, line);
      FUZZ_CHECK(IsValidUtf8(line));
      // Written field by field, the line is the serializer's own writing: read
      // back, as the report holds it, it writes the same bytes.
      FUZZ_CHECK(line == StatementJson(statement, shown, sql, *converter)
                                 .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) +
                             "\n");
      FUZZ_CHECK(line.find('\n') == line.size() - 1);
      const nlohmann::json json = nlohmann::json::parse(line, nullptr, false);
      FUZZ_CHECK(!json.is_discarded());
      FUZZ_CHECK(json["binds"].size() == (statement.binds.empty() ? 0 : statement.binds.back().number));
      FUZZ_CHECK(json["times"].size() <= statement.times.size());
      FUZZ_CHECK(json["line"] == statement.line);
    }
    std::string text;
    AppendStatementText(statement, sql, false, text);
    FUZZ_CHECK(text.find(sql) != std::string::npos);
    summary.Add(statement, sql, SummaryHash(sql));
    timeline.Add(statement, k);
  }
  ReportInput input;
  input.inputs = {kFile};
  input.encoding = "windows-1252";
  input.counts = &read.counts;
  input.summary = &summary;
  input.summary_rows = 10;
  input.timeline = &timeline;
  for (std::size_t k = 0; k < read.statements.size() && k < 5; ++k) input.slowest.push_back({&read.statements[k], sqls[k], sqls[k]});
  // The page in the default encoding, and with the input's set apart (as
  // a byte-order mark sets it).
  for (const char* encoding : {"", "UTF-8"}) {
    InputConverters converters("windows-1252");
    if (*encoding != '\0') converters.Set(&kFile, encoding);
    input.encoding = converters.Describe();
    FUZZ_CHECK(IsValidUtf8(HtmlReport(input, converters)));
  }
  std::string summary_text;
  AppendSummaryText(summary, read.counts, 0, true, summary_text);
  FUZZ_CHECK(summary_text.find("-- lines: " + std::to_string(read.counts.lines) + " (") != std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  sqlglean::library::StartUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t piece = 1 + bytes[0] % 64;
  const std::size_t block_bytes = 1 + std::size_t{bytes[1]} * 8;
  const std::string_view log(reinterpret_cast<const char*>(bytes + 2), size - 2);

  const Read stream = ReadAsStream(log, piece);
  const std::uint64_t lines = ModelLines(log);
  FUZZ_CHECK(stream.uses.size() == lines);
  FUZZ_CHECK(stream.uses.find('?') == std::string::npos);
  const LogCounts& counts = stream.counts;
  FUZZ_CHECK(counts.lines == lines);
  FUZZ_CHECK(counts.statement_lines + counts.bind_lines + counts.bind_echo_lines + counts.timing_lines +
                 counts.other_lines ==
             lines);
  FUZZ_CHECK(counts.statement_records + counts.bind_records + counts.bind_echo_records + counts.timing_records <=
             counts.records);
  FUZZ_CHECK(counts.statements == stream.statements.size());
  FUZZ_CHECK(counts.other_lines == stream.others.size());
  std::uint64_t by_kind = 0;
  for (std::uint64_t n : counts.other_by_kind) by_kind += n;
  FUZZ_CHECK(by_kind == counts.other_lines);
  for (const OtherSeen& other : stream.others) FUZZ_CHECK(stream.uses[other.line - 1] == 'O');
  for (const LogStatement& statement : stream.statements) {
    FUZZ_CHECK(stream.uses[statement.line - 1] == 'S');
    std::int64_t sum = 0;
    for (const LogTiming& time : statement.times) sum += time.nanoseconds;
    FUZZ_CHECK(sum == statement.cost_nanoseconds);
  }

  auto check_same = [&stream](const Read& read) {
    FUZZ_CHECK(read.uses == stream.uses);
    FUZZ_CHECK(SameCounts(read.counts, stream.counts));
    FUZZ_CHECK(read.others == stream.others);
    FUZZ_CHECK(read.statements.size() == stream.statements.size());
    for (std::size_t k = 0; k < read.statements.size(); ++k) {
      FUZZ_CHECK(SameStatement(read.statements[k], stream.statements[k]));
    }
  };
  check_same(ReadAsBlocks(log, block_bytes));
  if (const std::optional<Read> parts = ReadAsParts(log, block_bytes)) check_same(*parts);

  CheckOutputs(stream);
  return 0;
}
