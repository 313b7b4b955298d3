#ifndef SIEBTIDY_CLI_FORMAT_INPUT_H_
#define SIEBTIDY_CLI_FORMAT_INPUT_H_

#include "cli/output.h"
#include "cli/text_input.h"

namespace siebtidy::cli {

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
InputReport FormatInput(TextInput& input, bool lf, unsigned jobs, OutputSink& sink);

}  // namespace siebtidy::cli

#endif  // SIEBTIDY_CLI_FORMAT_INPUT_H_
