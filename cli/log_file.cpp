#include "cli/log_file.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "cli/message_text.h"
#include "cli/progress_bar.h"
#include "io/file_parts.h"
#include "io/line_ends.h"
#include "io/ordered_pool.h"
#include "io/spare_blocks.h"
#include "io/text_block.h"
#include "sqllog/log_blocks.h"
#include "sqllog/log_input.h"

namespace sqlglean::cli {

using io::CountLineEnds;
using sqllog::LogBlockJoiner;
using sqllog::LogBytes;
using sqllog::ReadLogBlocks;
using sqllog::LogBlockResult;
using sqllog::LogStatement;
using sqllog::ReadLogBlock;
using sqllog::ShiftLines;
using sqllog::kLogBlockStartRule;

using io::FilePart;
using io::OrderedPoolOf;
using io::PartReadError;
using io::ReadPartRun;
using io::SpareBlocks;
using io::TextBlock;
using io::TextInput;
using io::WorkersForParts;

namespace {

// Blocks a worker may have queued or waiting to be joined: one slow block
// holds no worker idle.
constexpr std::size_t kBlocksPerWorker = 2;

// The number of lines before each block. Each worker counts its own block's
// lines as soon as it has read it (Add), reads its statements, and only then
// asks for the lines before it (Before), waiting if a block before it is not
// counted yet: by then the blocks before have mostly been counted, and no
// thread counts for the others.
class LineCounts {
 public:
  // At most `window` blocks are in flight (read, not yet handed on) at once.
  explicit LineCounts(std::size_t window) : slots_(std::max<std::size_t>(window, 1)) {}

  // Block `sequence` (0, 1, ...) holds `lines` line ends. Never waits.
  void Add(std::uint64_t sequence, std::uint64_t lines) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      Slot& slot = slots_[sequence % slots_.size()];
      slot.lines = lines;
      slot.counted = true;
      // The blocks counted in order so far get their lines before.
      const std::uint64_t from = next_;
      for (Slot* next = &slots_[next_ % slots_.size()]; next->counted; next = &slots_[next_ % slots_.size()]) {
        next->counted = false;
        next->before = lines_;
        lines_ += next->lines;
        ++next_;
      }
      if (next_ == from) return;
    }
    counted_.notify_all();
  }

  // The lines before block `sequence`, once it and every block before it
  // are counted.
  std::uint64_t Before(std::uint64_t sequence) {
    std::unique_lock<std::mutex> lock(mutex_);
    counted_.wait(lock, [&] { return next_ > sequence; });
    return slots_[sequence % slots_.size()].before;
  }

 private:
  struct Slot {
    std::uint64_t lines = 0;
    std::uint64_t before = 0;
    bool counted = false;  // counted, not yet given its lines before
  };
  std::mutex mutex_;
  std::condition_variable counted_;
  std::vector<Slot> slots_;  // by sequence, modulo the window: taken once
  std::uint64_t next_ = 0;   // the first block not counted in order
  std::uint64_t lines_ = 0;  // the lines of the blocks before it
};

// A number for each worker thread, 1 to LogRun::kOwners - 1.
int ThisWorker() {
  static std::atomic<int> next{0};
  thread_local const int me = 1 + next++ % (LogRun::kOwners - 1);
  return me;
}

// What every worker does with a block: read its statements, number their
// lines in the whole file, tidy and print them.
class BlockWork {
 public:
  BlockWork(const std::string* file, const LogOptions& options, LogRun& run, std::size_t window)
      : file_(file), want_other_(options.listing == Listing::kOther), run_(run), line_counts_(window) {}

  // The block of that place in the file (0, 1, ...). Never throws: a block
  // that cannot be held in memory is left out, and out_of_memory() says so.
  LogBlockResult Read(std::string_view text, std::uint64_t sequence) {
    const int me = ThisWorker();
    line_counts_.Add(sequence, CountLineEnds(text));
    // What this worker took for statements now done with goes first.
    std::vector<LogRun::DoneBlock> done = run_.TakeDone(me);
    done = std::vector<LogRun::DoneBlock>();
    LogBlockResult result;
    try {
      result = ReadLogBlock(text, file_, want_other_, false);
      ShiftLines(result, line_counts_.Before(sequence));
      for (LogStatement& statement : result.statements) statement.owner = static_cast<std::uint8_t>(me);
      if (run_.tidies()) run_.PrepareBlock(result.statements, result.printed);
    } catch (const std::bad_alloc&) {
      out_of_memory_ = true;  // reported once the file is done
      result = LogBlockResult();
    }
    // The texts were read in place: the block's bytes may go now.
    for (LogStatement& statement : result.statements) statement.held_text = std::string_view();
    return result;
  }

  // A block that could not be read: the blocks after it are not held up.
  void Skip(std::uint64_t sequence) { line_counts_.Add(sequence, 0); }

  bool out_of_memory() const { return out_of_memory_; }

 private:
  const std::string* file_;
  bool want_other_;
  LogRun& run_;
  LineCounts line_counts_;
  std::atomic<bool> out_of_memory_{false};
};

// A file read by one thread in blocks, each but the first cut at a
// statement's header record, handed to the workers. For text converted as it
// is read, and for one worker (which reads for itself).
LogFileResult ReadInBlocks(TextInput& input, const std::string* file, const LogOptions& options, LogRun& run,
                           unsigned workers, std::int64_t progress_size, BlockWork& block_work) {
  // Blocks' memory, back from the workers for the next blocks.
  std::mutex spare_mutex;
  std::vector<LogBytes> spare;
  auto give_back = [&](LogBytes bytes) {
    std::lock_guard<std::mutex> lock(spare_mutex);
    if (spare.size() < 4) spare.push_back(std::move(bytes));
  };
  auto take_spare = [&]() {
    std::lock_guard<std::mutex> lock(spare_mutex);
    if (spare.empty()) return LogBytes();
    LogBytes bytes = std::move(spare.back());
    spare.pop_back();
    return bytes;
  };
  struct FileBlock {
    LogBytes bytes;
    std::uint64_t sequence = 0;
  };
  auto work = [&](FileBlock& block) {
    LogBlockResult result = block_work.Read(block.bytes.view(), block.sequence);
    give_back(std::move(block.bytes));
    return result;
  };
  LogBlockJoiner joiner(run, options.listing == Listing::kOther);
  std::uint64_t blocks = 0;
  auto next_block = [&blocks](LogBytes bytes) { return FileBlock{std::move(bytes), blocks++}; };
  LogFileResult read;
  if (workers == 1) {
    const std::unique_ptr<ProgressBar> bar = BarFor(InputName(*file), progress_size);
    read.failed = !ReadLogBlocks(
        input, io::kBlockBytes,
        [&](LogBytes bytes) {
          FileBlock block = next_block(std::move(bytes));
          LogBlockResult result = work(block);
          joiner.Add(result);
        },
        take_spare, BarProgress(bar.get()));
  } else {
    // One thread reads, the workers read the blocks and tidy them, this one
    // joins them and prints.
    std::atomic<bool> out_of_memory{false};
    OrderedPoolOf<FileBlock, LogBlockResult> pool(workers, kBlocksPerWorker * workers, work);
    std::thread reader([&] {
      try {
        const std::unique_ptr<ProgressBar> bar = BarFor(InputName(*file), progress_size);
        read.failed = !ReadLogBlocks(
            input, io::kBlockBytes, [&](LogBytes bytes) { pool.Put(next_block(std::move(bytes))); }, take_spare,
            BarProgress(bar.get()));
      } catch (const std::bad_alloc&) {
        out_of_memory = true;
      }
      pool.Close();
    });
    while (std::optional<LogBlockResult> result = pool.Next()) joiner.Add(*result);
    reader.join();
    read.out_of_memory = out_of_memory;
  }
  joiner.Finish();
  read.counts = joiner.counts();
  return read;
}

// A file whose text is its bytes, cut into parts at fixed offsets, each
// worker reading its own parts: no thread reads for the others, and the text
// a worker reads is already in its own cache. A part's block runs from the
// first statement header record that starts in it to the first one after it
// (ReadPartRun), so the blocks of all parts lie end to end.
LogFileResult ReadInParts(TextInput& input, std::uint64_t size, const std::string* file, const LogOptions& options,
                          LogRun& run, unsigned workers, std::int64_t progress_size, BlockWork& block_work) {
  workers = WorkersForParts(workers, size, io::kBlockBytes);
  struct Part {
    FilePart part;
    std::uint64_t sequence = 0;
  };
  struct PartResult {
    LogBlockResult block;
    std::uint64_t end = 0;  // of the part, for the bar
    int read_error = 0;     // errno: the part could not be read
    bool no_room = false;   // the part could not be held in memory
  };
  // A worker holds one block while it reads a part, and gives it back for
  // the next: its pages stay resident, never cleared.
  SpareBlocks spares(workers, 2 * io::kBlockBytes);
  auto work = [&](Part& part) {
    PartResult result;
    result.end = part.part.to;
    TextBlock block = spares.Take();
    std::string_view text;
    try {
      text = ReadPartRun(input, size, part.part, block, kLogBlockStartRule);
    } catch (const std::bad_alloc&) {
      block = TextBlock();
      result.no_room = true;
    } catch (const PartReadError& failure) {
      result.read_error = failure.error;
    }
    if (result.no_room || result.read_error != 0) {
      block_work.Skip(part.sequence);
    } else {
      result.block = block_work.Read(text, part.sequence);
    }
    spares.Put(std::move(block));
    return result;
  };
  LogBlockJoiner joiner(run, options.listing == Listing::kOther);
  const std::unique_ptr<ProgressBar> bar = BarFor(InputName(*file), progress_size);
  LogFileResult read;
  // A part that cannot be read, or not held in memory, ends the input when
  // its turn comes, as reading the file from start to end would.
  bool ended = false;
  auto join = [&](PartResult& result) {
    if (ended) return;
    if (result.read_error != 0) {
      input.SetReadFailure(result.read_error);
      read.failed = true;
      ended = true;
    } else if (result.no_room) {
      read.out_of_memory = true;
      ended = true;
    } else {
      joiner.Add(result.block);
      if (bar) bar->Update(static_cast<std::int64_t>(result.end));
    }
  };
  {
    OrderedPoolOf<Part, PartResult> pool(workers, kBlocksPerWorker * workers, work);
    std::uint64_t sequence = 0;
    for (std::uint64_t from = 0; from < size && !ended && !run.write_failed(); from += io::kBlockBytes) {
      pool.Submit(Part{FilePart{from, std::min(size, from + io::kBlockBytes)}, sequence++}, join);
    }
    pool.Drain(join);
  }
  joiner.Finish();
  read.counts = joiner.counts();
  return read;
}

}  // namespace

LogFileResult ReadLogFile(TextInput& input, const std::string* file, const LogOptions& options, LogRun& run,
                          std::int64_t progress_size) {
  const unsigned workers = options.workers();
  BlockWork block_work(file, options, run, kBlocksPerWorker * workers);
  LogFileResult read;
  const std::optional<std::uint64_t> size = workers > 1 ? input.PartsSize() : std::nullopt;
  // A file that tells no size (as those of /proc do) is read to its end.
  if (size && *size > 0) {
    read = ReadInParts(input, *size, file, options, run, workers, progress_size, block_work);
  } else {
    read = ReadInBlocks(input, file, options, run, workers, progress_size, block_work);
  }
  if (read.out_of_memory || block_work.out_of_memory()) {
    std::fprintf(stderr,
                 "sqlglean: log: out of memory reading %s: some of its statements were left out (try --jobs 1)\n",
                 InputName(*file).c_str());
    read.out_of_memory = true;
  }
  return read;
}

}  // namespace sqlglean::cli
