#include "cli/format_input.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <optional>
#include <string>
#include <thread>

#include "cli/open_statement.h"
#include "cli/ordered_pool.h"
#include "cli/spare_blocks.h"
#include "cli/statement_output.h"
#include "cli/statement_stream.h"

namespace siebtidy::cli {

InputReport FormatInput(TextInput& input, bool lf, unsigned jobs, OutputSink& sink) {
  InputReport report;
  const unsigned workers = jobs != 0 ? jobs : std::max(1u, std::thread::hardware_concurrency());
  auto print = [&report, &sink](std::string& out) {
    if (!report.write_failed && !out.empty() && !sink.Write(out)) report.write_failed = true;
  };
  // A formatted run, and the line end its last statement may still need.
  auto print_run = [&report, &sink, lf](std::string& out) {
    const std::string_view line_end = RunLineEnd(out, lf);
    if (!report.write_failed && !out.empty() && !sink.Write(out)) report.write_failed = true;
    if (!report.write_failed && !line_end.empty() && !sink.Write(line_end)) report.write_failed = true;
  };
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
  // the pool's window and the two the reader holds. Four smaller runs per
  // thread rather than two larger ones: a slow run holds up fewer others
  // waiting for their turn to be printed, in the same memory.
  const std::size_t window = 4 * std::size_t{workers};
  SpareBlocks spares(window, 2 * StatementStream::kBlockSize);
  std::optional<OrderedPool> pool;
  if (workers > 1) {
    try {
      pool.emplace(workers, window, [&format_run, &spares](TextBlock& run) {
        std::string out = format_run(run);
        spares.Put(std::move(run));
        return out;
      });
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

}  // namespace siebtidy::cli
