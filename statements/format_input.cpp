#include "statements/format_input.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <optional>
#include <string>

#include "io/file_parts.h"
#include "io/ordered_pool.h"
#include "io/spare_blocks.h"
#include "io/text_block.h"
#include "statements/open_statement.h"
#include "statements/statement_output.h"
#include "statements/statement_splitter.h"
#include "statements/statement_stream.h"

namespace sqlglean::statements {

using io::OrderedPool;
using io::OutputSink;
using io::SpareBlocks;
using io::TextBlock;
using io::TextInput;
using io::View;
using io::Wait;

namespace {

// Runs (or parts) queued or waiting to be printed per thread: four smaller
// ones rather than two larger, so that a slow one holds up fewer others
// waiting for their turn, in the same memory.
constexpr std::size_t kRunsPerWorker = 4;

// Prints a formatted run, and the line end its last statement may still need.
void PrintRun(std::string& out, bool lf, OutputSink& sink, InputReport& report) {
  const std::string_view line_end = RunLineEnd(out, lf);
  if (!report.write_failed && !out.empty() && !sink.Write(out)) report.write_failed = true;
  if (!report.write_failed && !line_end.empty() && !sink.Write(line_end)) report.write_failed = true;
}

}  // namespace

InputReport FormatInParts(TextInput& input, std::uint64_t size, bool lf, unsigned workers,
                          std::size_t part_size, OutputSink& sink, io::WorkerThreads* threads) {
  InputReport report;
  std::atomic<bool> out_of_memory{false};  // set by the pool's threads
  auto format_run = [&out_of_memory, lf](std::string_view run, std::uint64_t) {
    try {
      return FormatRun(run, lf);
    } catch (const std::bad_alloc&) {
      out_of_memory = true;  // the part's statements are left out, reported at the end
      return std::string();
    }
  };
  const io::PartsReport read = io::ReadInParts<std::string>(
      input, size, io::PartsPlan{workers, part_size, kRunsPerWorker, kStatementStartRule, threads}, format_run,
      [](std::uint64_t) {}, [&report, &sink, lf](std::string& out, std::uint64_t) { PrintRun(out, lf, sink, report); },
      [&report] { return report.write_failed; });
  report.reading_out_of_memory = read.out_of_memory;
  report.several_threads = read.workers > 1 && read.parts > 1;
  report.formatting_out_of_memory = out_of_memory;
  return report;
}

InputReport FormatInput(TextInput& input, bool lf, unsigned jobs, OutputSink& sink, io::WorkerThreads* threads) {
  // By default one thread per core; a streamed input leaves one core to the
  // thread that reads it and to the program that writes into the pipe.
  const unsigned workers = io::DefaultWorkers(jobs, input.streamed() ? 1 : 0);
  if (workers > 1 && !input.streamed() && input.Start(Wait::kForever) == TextInput::kText) {
    // A file that tells no size (as those of /proc do) is read to its end.
    if (const std::optional<std::uint64_t> size = input.PartsSize(); size && *size > 0) {
      return FormatInParts(input, *size, lf, workers, io::kBlockBytes, sink, threads);
    }
  }
  InputReport report;
  auto print = [&report, &sink](std::string& out) {
    if (!report.write_failed && !out.empty() && !sink.Write(out)) report.write_failed = true;
  };
  // A formatted run, and the line end its last statement may still need.
  auto print_run = [&report, &sink, lf](std::string& out) { PrintRun(out, lf, sink, report); };
  std::atomic<bool> run_out_of_memory{false};  // set by the pool's threads
  auto format_run = [lf, &run_out_of_memory](const TextBlock& run) {
    try {
      return FormatRun(View(run), lf);
    } catch (const std::bad_alloc&) {
      run_out_of_memory = true;  // reported once the input is done
      return std::string();
    }
  };
  // A run's block, once formatted, is read into again: its pages stay
  // resident and are never cleared. There are never more blocks than runs in
  // the pool's window and the two the reader holds.
  const std::size_t window = kRunsPerWorker * workers;
  SpareBlocks spares(window, 2 * io::kBlockBytes);
  std::optional<OrderedPool> pool;
  if (workers > 1) {
    try {
      pool.emplace(workers, window, [&format_run, &spares](TextBlock& run) {
        std::string out = format_run(run);
        spares.Put(std::move(run));
        return out;
      }, threads);
    } catch (const std::bad_alloc&) {
      pool.reset();  // formatted on this thread instead
    }
  }
  auto drain = [&pool, &print_run] {
    if (pool) pool->Drain(print_run);
  };

  std::size_t runs_in_pool = 0;
  StatementStream stream(input);
  OpenStatement open(lf);
  TextBlock run;
  try {
    while (true) {
      const StatementStream::Event event = stream.Next(run);
      if (event == StatementStream::kEnd) break;
      if (event == StatementStream::kStatements) {
        if (open.started()) {
          drain();
          std::string out;
          try {
            out = open.Complete(View(run));
          } catch (const std::bad_alloc&) {
            report.formatting_out_of_memory = true;
          }
          print(out);
        } else if (pool) {
          pool->Submit(std::move(run), print_run);
          run = spares.Take();
          ++runs_in_pool;
        } else {
          std::string out = format_run(run);
          print_run(out);
        }
      } else if (event == StatementStream::kWaiting) {
        drain();
        if (!sink.Flush()) report.write_failed = true;
      } else {  // kPaused
        std::string out;
        try {
          out = open.AtPause(stream.OpenText());
        } catch (const std::bad_alloc&) {
          // Printed when complete instead, or reported then.
        }
        print(out);
        if (!sink.Flush()) report.write_failed = true;
      }
      if (report.write_failed) break;
    }
    drain();
  } catch (const std::bad_alloc&) {
    report.reading_out_of_memory = true;
    run = TextBlock();
    try {
      drain();  // what was read before is still printed
    } catch (const std::bad_alloc&) {
      report.formatting_out_of_memory = true;
    }
  }
  // Fewer threads need less memory only where several runs were formatted
  // at once.
  report.several_threads = pool && pool->workers() > 1 && runs_in_pool > 1;
  pool.reset();
  if (run_out_of_memory) report.formatting_out_of_memory = true;
  return report;
}

}  // namespace sqlglean::statements
