#ifndef SQLGLEAN_IO_FILE_PARTS_H_
#define SQLGLEAN_IO_FILE_PARTS_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <string_view>
#include <utility>

#include "io/ordered_pool.h"
#include "io/run_start.h"
#include "io/spare_blocks.h"
#include "io/text_block.h"
#include "io/text_input.h"
#include "io/worker_threads.h"

namespace sqlglean::io {

// A regular file formatted on several threads is cut into parts at fixed
// offsets, and each worker reads its own part: no thread reads for the
// others, and the text a worker formats is already in its own cache. A
// part's run holds the statements that start in it, whole (a statement
// starts at a line that a RunStartRule takes),
// so the runs of all parts, in order, hold every statement of the file
// once, whatever the part size.
struct FilePart {
  std::uint64_t from = 0;
  std::uint64_t to = 0;
};

// The workers for a text of `size` bytes in parts of `part_size`: no more
// than there are parts, as each costs its start and its memory.
unsigned WorkersForParts(unsigned workers, std::uint64_t size, std::uint64_t part_size);

// Thrown when a part cannot be read.
struct PartReadError {
  int error;  // errno
};

// The run of `part` of the text of `input`, whose size is `size` (as
// PartsSize() told it: bytes added later are not read): from the first
// run start (`rule`) in [from, to) up to the first at or after `to`, or the
// text's end. The first part's run starts at the text's start. Empty when
// no run starts in the part. The view points into
// `block`, which is read into (and grown as a long statement needs).
// Nothing past the part is read but the run, and the rest of the part's last
// line, looked through for the mark without being held: a long line is read
// a few times in all, not once for each part it covers.
// Throws PartReadError.
std::string_view ReadPartRun(const TextInput& input, std::uint64_t size, FilePart part, TextBlock& block,
                             const RunStartRule& rule);

// How a text is read in parts by ReadInParts.
struct PartsPlan {
  unsigned workers = 1;          // at most (WorkersForParts)
  std::size_t part_size = kBlockBytes;
  std::size_t parts_per_worker = 2;  // queued or waiting their turn: one slow part holds no worker idle
  RunStartRule rule;
  WorkerThreads* threads = nullptr;  // the run's, kept across inputs; none: threads of the read's own
};

struct PartsReport {
  unsigned workers = 0;       // the threads that did start
  std::uint64_t parts = 0;    // the parts handed out
  bool read_failed = false;   // a part could not be read (input.SetReadFailure says why)
  bool out_of_memory = false; // a part, or the pool, could not be held in memory
};

// The one way a text is read in parts on several workers, in order. Each
// worker reads its own parts (ReadPartRun) into a block of its own, kept
// for its next part, and calls work(run, sequence) on it (sequence: 0, 1,
// ... in file order); the results are handed to join(result, end), `end`
// being where the part ends in the text, in order, on this thread. A part
// that cannot be read, or not held in memory, ends the input when its turn
// comes, as reading the text from start to end would: nothing after it is
// joined, and its worker calls skip(sequence) in place of work, so that work
// waiting on that part goes on. `stop()` is asked before each part is
// handed out.
template <typename Result, typename Work, typename Skip, typename Join, typename Stop>
PartsReport ReadInParts(TextInput& input, std::uint64_t size, const PartsPlan& plan, Work work, Skip skip, Join join,
                        Stop stop) {
  PartsReport report;
  const unsigned workers = WorkersForParts(plan.workers, size, plan.part_size);
  struct Part {
    FilePart part;
    std::uint64_t sequence = 0;
  };
  struct Outcome {
    std::optional<Result> result;  // none: the part could not be read or held
    std::uint64_t end = 0;
    int read_error = 0;  // errno
  };
  // A worker holds one block while it reads a part, and gives it back for
  // the next: its pages stay resident, never cleared.
  SpareBlocks spares(workers, 2 * plan.part_size);
  auto read_part = [&](Part& part) {
    Outcome outcome;
    outcome.end = part.part.to;
    TextBlock block = spares.Take();
    std::string_view run;
    bool read = false;
    try {
      run = ReadPartRun(input, size, part.part, block, plan.rule);
      read = true;
    } catch (const std::bad_alloc&) {
      block = TextBlock();
    } catch (const PartReadError& failure) {
      outcome.read_error = failure.error;
    }
    if (read) {
      outcome.result.emplace(work(run, part.sequence));
    } else {
      skip(part.sequence);
    }
    spares.Put(std::move(block));
    return outcome;
  };
  bool ended = false;
  auto join_part = [&](Outcome& outcome) {
    if (ended) return;
    if (outcome.result) {
      join(*outcome.result, outcome.end);
      return;
    }
    ended = true;
    if (outcome.read_error != 0) {
      input.SetReadFailure(outcome.read_error);
      report.read_failed = true;
    } else {
      report.out_of_memory = true;
    }
  };
  std::optional<OrderedPoolOf<Part, Outcome>> pool;
  try {
    pool.emplace(workers, plan.parts_per_worker * workers, read_part, plan.threads);
  } catch (const std::bad_alloc&) {
    report.out_of_memory = true;  // nothing was read
    return report;
  }
  for (std::uint64_t from = 0; from < size && !ended && !stop(); from += plan.part_size) {
    pool->Submit(Part{FilePart{from, std::min(size, from + plan.part_size)}, report.parts++}, join_part);
  }
  pool->Drain(join_part);
  report.workers = pool->workers();
  return report;
}

}  // namespace sqlglean::io

#endif  // SQLGLEAN_IO_FILE_PARTS_H_
