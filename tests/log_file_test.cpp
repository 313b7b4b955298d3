// A log file read on several workers, each reading its own parts of it: the
// same counts as one thread reading it through, and a part that cannot be
// read ends the input there, what came before it kept.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "io/text_input.h"
#include "io/worker_threads.h"
#include "logprint/log_printer.h"
#include "sqllog/log_file.h"
#include "tests/scripted_source.h"

namespace sqlglean::sqllog {

using logprint::Listing;
using logprint::LogPrinter;
using logprint::PrintOptions;

using io::ScriptedSource;
using io::TextInput;
using io::Wait;

namespace {

const std::string kFile = "server.log";

// Statements of three lines each, and a timing for the one before: many of
// them name a statement of the part before.
std::string ThreeLineStatements(int count) {
  std::string log;
  for (int k = 0; k < count; ++k) {
    log += "SqlLog\tDetail\t4\t1:0\t2005-07-14 10:30:00\tSELECT statement with ID: " + std::to_string(k) + "\r\n";
    log += "SELECT B, A FROM T\r\n";
    log += "SqlLog\tDetail\t4\t1:0\t2005-07-14 10:30:01\t***** SQL Statement Execute Time for SQL Cursor with ID " +
           std::to_string(k == 0 ? 0 : k - 1) + ": 0.5 seconds *****\r\n";
  }
  return log;
}

struct FileRead {
  LogReadResult result;
  bool input_failed = false;
  std::string error;
};

FileRead Read(const std::string& log, unsigned jobs, std::uint64_t fail_at = 0,
              std::vector<std::string> pipe_pieces = {}, bool hand_on_at_pause = false) {
  const bool pipe = !pipe_pieces.empty();
  ScriptedSource source(pipe ? std::move(pipe_pieces) : std::vector<std::string>{log}, pipe);
  if (fail_at != 0) source.FailReadsReaching(fail_at);
  TextInput input(source, "UTF-8");
  EXPECT_EQ(input.Start(Wait::kForever), TextInput::kText);
  PrintOptions options;
  options.listing = Listing::kSummary;  // nothing written while reading
  options.workers = jobs;
  LogPrinter printer(options);
  printer.set_file(&kFile, options.encoding);
  LogReadOptions read_options;
  read_options.workers = jobs;
  read_options.hand_on_at_pause = hand_on_at_pause;
  FileRead read;
  read.result = ReadLog(input, &kFile, read_options, printer);
  read.input_failed = input.failed();
  read.error = input.error();
  return read;
}

TEST(LogFileTest, WorkersReadingTheirOwnPartsCountAsOneThread) {
  const std::string log = ThreeLineStatements(20000);  // about 2 MB: several parts
  const FileRead one = Read(log, 1);
  const FileRead four = Read(log, 4);
  ASSERT_FALSE(four.result.failed);
  EXPECT_EQ(four.result.counts.lines, 60000u);
  EXPECT_EQ(four.result.counts.statements, 20000u);
  EXPECT_EQ(four.result.counts.timing_lines, 20000u);  // every timing reaches its statement, across parts too
  EXPECT_EQ(four.result.counts.statement_lines, one.result.counts.statement_lines);
  EXPECT_EQ(four.result.counts.other_lines, 0u);
}

// A pipe is read in blocks on the workers like a file. Where nothing is
// written until the end (the summary, the slowest, the report) its pauses
// only wait; where what is done is written at once, a pause hands it on and
// a timing that comes after reaches its statement as a late one. Either way
// every statement gets every timing, however the pieces and pauses fall, as
// from the file.
TEST(LogFileTest, APipeCountsAsTheFileHoweverItPauses) {
  const std::string log = ThreeLineStatements(20000);
  const FileRead file = Read(log, 1);
  for (const std::size_t piece : {std::size_t{1000}, std::size_t{70000}, log.size()}) {
    for (const unsigned jobs : {1u, 4u}) {
      for (const bool hand_on : {false, true}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece) + " bytes, " + std::to_string(jobs) + " jobs" +
                     (hand_on ? ", handed on at pauses" : ""));
        const FileRead pipe = Read(log, jobs, 0, ScriptedSource::Pieces(log, piece, true), hand_on);
        ASSERT_FALSE(pipe.result.failed);
        EXPECT_EQ(pipe.result.counts.lines, file.result.counts.lines);
        EXPECT_EQ(pipe.result.counts.statements, 20000u);
        EXPECT_EQ(pipe.result.counts.timing_lines, 20000u);
        EXPECT_EQ(pipe.result.counts.statement_lines, file.result.counts.statement_lines);
        EXPECT_EQ(pipe.result.counts.other_lines, 0u);
      }
    }
  }
}

// Each input's workers are new threads: what the printer held for the
// last input's workers to free is freed when they end, so that a log set of
// many files is read in the memory one file takes.
// Whether the read starts threads of its own for each input or borrows the
// run's, kept from one input to the next (which it then starts only once).
TEST(LogFileTest, NothingIsHeldForWorkersOnceAnInputIsRead) {
  const std::string log = ThreeLineStatements(20000);
  for (const bool kept : {false, true}) {
    io::WorkerThreads threads;
    PrintOptions options;
    options.listing = Listing::kSummary;  // nothing written while reading
    options.slowest = 3;
    options.workers = 4;
    if (kept) options.threads = &threads;
    LogPrinter printer(options);
    std::size_t started = 0;
    for (int input_number = 0; input_number < 3; ++input_number) {
      ScriptedSource source({log}, false);
      TextInput input(source, "UTF-8");
      ASSERT_EQ(input.Start(Wait::kForever), TextInput::kText);
      printer.set_file(&kFile, options.encoding);
      LogReadOptions read_options;
      read_options.workers = 4;
      read_options.threads = options.threads;
      const LogReadResult read = ReadLog(input, &kFile, read_options, printer);
      ASSERT_EQ(read.counts.statements, 20000u);
      EXPECT_EQ(printer.held_for_workers(), 0u) << "after input " << input_number << (kept ? ", threads kept" : "");
      if (input_number == 0) started = threads.started();
      EXPECT_EQ(threads.started(), started) << "after input " << input_number;
    }
    EXPECT_EQ(started, kept ? 4u : 0u) << "the reader and three workers";
  }
}

// The listing, as standard output receives it.
std::string Listing(const std::string& log, unsigned jobs, bool lf) {
  ScriptedSource source({log}, false);
  TextInput input(source, "UTF-8");
  EXPECT_EQ(input.Start(Wait::kForever), TextInput::kText);
  PrintOptions options;
  options.workers = jobs;
  options.lf = lf;
  LogPrinter printer(options);
  printer.set_file(&kFile, options.encoding);
  LogReadOptions read_options;
  read_options.workers = jobs;
  ::testing::internal::CaptureStdout();
  const LogReadResult read = ReadLog(input, &kFile, read_options, printer);
  printer.Finish(read.counts);
  return ::testing::internal::GetCapturedStdout();
}

// The last statement of each block gets its timing from the next block,
// after its worker has written it: it is written again, with the timing,
// whether the tidied text was kept apart or only in the printed form.
TEST(LogFileTest, AStatementWrittenBeforeItsTimingIsWrittenAgain) {
  const std::string log = ThreeLineStatements(20000);
  for (bool lf : {false, true}) {
    const std::string one = Listing(log, 1, lf);
    const std::string four = Listing(log, 4, lf);
    EXPECT_EQ(four, one);
    std::size_t timed = 0;
    for (std::size_t at = four.find("(Execute 0.500)"); at != std::string::npos; at = four.find("(Execute 0.500)", at + 1)) {
      ++timed;
    }
    // The first statement is named by two timings, the last by none.
    EXPECT_EQ(timed, 19998u);
    EXPECT_NE(four.find("(Execute 1.000)"), std::string::npos);
    // Every statement is there whole, those written again too.
    const std::string sql = lf ? "\nSELECT\n\tA,\n\tB\n   FROM T\n\n" : "\r\nSELECT\r\n\tA,\r\n\tB\r\n   FROM T\r\n\r\n";
    std::size_t whole = 0;
    for (std::size_t at = four.find(sql); at != std::string::npos; at = four.find(sql, at + 1)) ++whole;
    EXPECT_EQ(whole, 20000u);
  }
}

TEST(LogFileTest, APartThatCannotBeReadEndsTheInput) {
  const std::string log = ThreeLineStatements(20000);
  const FileRead read = Read(log, 4, log.size() / 2);
  EXPECT_TRUE(read.result.failed);
  EXPECT_TRUE(read.input_failed);
  EXPECT_EQ(read.error, std::strerror(EIO));
  // Only the blocks before the bad place: whole statements, counted in order.
  const LogCounts& counts = read.result.counts;
  EXPECT_GT(counts.statements, 0u);
  EXPECT_LT(counts.statements, 10000u);
  EXPECT_EQ(counts.lines, 3 * counts.statements);
  EXPECT_EQ(counts.timing_lines, counts.statements);
}

}  // namespace
}  // namespace sqlglean::sqllog
