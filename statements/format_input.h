#ifndef SQLGLEAN_STATEMENTS_FORMAT_INPUT_H_
#define SQLGLEAN_STATEMENTS_FORMAT_INPUT_H_

#include <cstddef>
#include <cstdint>

#include "io/output.h"
#include "io/text_input.h"
#include "io/worker_threads.h"

namespace sqlglean::statements {

// What went wrong with one input, reported once it is done.
struct InputReport {
  bool write_failed = false;
  bool formatting_out_of_memory = false;  // some runs were left out
  bool reading_out_of_memory = false;     // the rest of the input was left out
  bool several_threads = false;           // several threads formatted several runs
};

// Formats one input and prints its results in input order.
//
// A regular file is read in large blocks and its runs are formatted on all
// cores; at most four runs per thread are queued or waiting to be printed, so
// memory is bounded by a few runs per core, not by the file. A streamed input
// (a pipe, a terminal) is read as it arrives: what is complete is printed
// before each wait for more, and the statement still open is printed as far
// as OpenStatement allows when the input pauses.
// `jobs` threads format a regular file (0: one per core); `lf` as --lf.
// With more than one, a file whose text passes as it is is read in parts by
// the threads themselves (FormatInParts). The threads are borrowed from
// `threads`, the run's (outliving the call), or started for the input.
InputReport FormatInput(io::TextInput& input, bool lf, unsigned jobs, io::OutputSink& sink,
                        io::WorkerThreads* threads = nullptr);

// Formats a file's text of `size` bytes (io::TextInput::PartsSize) on `workers`
// threads, each reading parts of `part_size` bytes itself (see
// file_parts.h), and prints the results in file order. A part that cannot
// be read ends the input there: what came before it is printed, and the
// input records the failure.
InputReport FormatInParts(io::TextInput& input, std::uint64_t size, bool lf, unsigned workers,
                          std::size_t part_size, io::OutputSink& sink, io::WorkerThreads* threads = nullptr);

}  // namespace sqlglean::statements

#endif  // SQLGLEAN_STATEMENTS_FORMAT_INPUT_H_
