#include "sqllog/log_file.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "io/file_parts.h"
#include "io/line_ends.h"
#include "io/ordered_pool.h"
#include "io/spare_blocks.h"
#include "io/text_block.h"
#include "sqllog/log_blocks.h"
#include "sqllog/log_input.h"
#include "sqllog/log_stream.h"

namespace sqlglean::sqllog {

using io::CountLineEnds;
using io::OrderedPoolOf;
using io::TextInput;

namespace {

// Blocks a worker may have queued or waiting to be joined: one slow block
// holds no worker idle.
constexpr std::size_t kBlocksPerWorker = 2;

// Blocks read, kept for the reader to read into again.
constexpr std::size_t kSpareBlocks = 4;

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

// A number for each worker thread, 1 to kWorkerNumbers - 1.
int ThisWorker() {
  static std::atomic<int> next{0};
  thread_local const int me = 1 + next++ % (kWorkerNumbers - 1);
  return me;
}

// What every worker does with a block: read its statements, number their
// lines in the whole file, have the sink make them ready.
class BlockWork {
 public:
  BlockWork(const std::string* file, const LogReadOptions& options, LogBlockSink& sink, std::size_t window)
      : file_(file), want_other_(options.want_other), sink_(sink), line_counts_(window) {}

  // The block of that place in the file (0, 1, ...). Never throws: a block
  // that cannot be held in memory is left out, and out_of_memory() says so.
  LogBlockResult Read(std::string_view text, std::uint64_t sequence) {
    const int me = ThisWorker();
    line_counts_.Add(sequence, CountLineEnds(text));
    // What this worker took for statements now done with goes first.
    sink_.ReleaseOwned(me);
    LogBlockResult result;
    try {
      result = ReadLogBlock(text, file_, want_other_, false);
      ShiftLines(result, line_counts_.Before(sequence));
      result.made = sink_.PrepareBlock(result.statements, me);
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
  LogBlockSink& sink_;
  LineCounts line_counts_;
  std::atomic<bool> out_of_memory_{false};
};

// A file read by one thread in blocks, each but the first cut at a
// statement's header record, handed to the workers. For text converted as it
// is read, and for one worker (which reads for itself).
LogReadResult ReadInBlocks(TextInput& input, const LogReadOptions& options, LogBlockSink& sink,
                           BlockWork& block_work) {
  const unsigned workers = std::max(options.workers, 1u);
  // Blocks' memory, back from the workers for the next blocks.
  io::SpareBlocks spares(kSpareBlocks, 2 * io::kBlockBytes);
  struct FileBlock {
    io::TextBlock text;
    std::uint64_t sequence = 0;
  };
  auto work = [&](FileBlock& block) {
    LogBlockResult result = block_work.Read(io::View(block.text), block.sequence);
    spares.Put(std::move(block.text));
    return result;
  };
  auto take_spare = [&spares] { return spares.Take(); };
  LogBlockJoiner joiner(sink, options.want_other);
  std::uint64_t blocks = 0;
  auto next_block = [&blocks](io::TextBlock text) { return FileBlock{std::move(text), blocks++}; };
  LogReadResult read;
  if (workers == 1) {
    read.failed = !ReadLogBlocks(
        input, io::kBlockBytes,
        [&](io::TextBlock text) {
          FileBlock block = next_block(std::move(text));
          LogBlockResult result = work(block);
          joiner.Add(result);
        },
        take_spare, options.progress);
  } else {
    // One thread reads, the workers read the blocks and tidy them, this one
    // joins them and prints.
    std::atomic<bool> out_of_memory{false};
    OrderedPoolOf<FileBlock, LogBlockResult> pool(workers, kBlocksPerWorker * workers, work);
    std::thread reader([&] {
      try {
        read.failed = !ReadLogBlocks(
            input, io::kBlockBytes, [&](io::TextBlock text) { pool.Put(next_block(std::move(text))); }, take_spare,
            options.progress);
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
LogReadResult ReadInParts(TextInput& input, std::uint64_t size, const LogReadOptions& options, LogBlockSink& sink,
                          BlockWork& block_work) {
  LogBlockJoiner joiner(sink, options.want_other);
  const io::PartsReport parts = io::ReadInParts<LogBlockResult>(
      input, size, io::PartsPlan{options.workers, io::kBlockBytes, kBlocksPerWorker, kLogBlockStartRule},
      [&block_work](std::string_view text, std::uint64_t sequence) { return block_work.Read(text, sequence); },
      [&block_work](std::uint64_t sequence) { block_work.Skip(sequence); },
      [&](LogBlockResult& block, std::uint64_t end) {
        joiner.Add(block);
        if (options.progress) options.progress(static_cast<std::int64_t>(end));
      },
      [&sink] { return sink.Stopped(); });
  joiner.Finish();
  LogReadResult read;
  read.failed = parts.read_failed;
  read.out_of_memory = parts.out_of_memory;
  read.counts = joiner.counts();
  return read;
}

// A pipe or terminal: line by line as it arrives; a pause hands on what is done.
LogReadResult ReadStream(TextInput& input, const std::string* file, const LogReadOptions& options,
                         LogBlockSink& sink) {
  LogLineStream stream(file, sink, options.want_other);
  LogInputEvents events;
  events.line = [&stream](std::string_view line, std::uint64_t number) { stream.Line(line, number); };
  events.pause = [&stream, &sink, &options] {
    if (options.hand_on_at_pause) stream.Pause();
    sink.Pause();
  };
  LogReadResult read;
  read.failed = !ReadLogInput(input, events);
  stream.Finish();
  sink.Pause();
  read.counts = stream.counts();
  return read;
}

}  // namespace

LogReadResult ReadLog(TextInput& input, const std::string* file, const LogReadOptions& options, LogBlockSink& sink) {
  if (input.streamed()) return ReadStream(input, file, options, sink);
  const unsigned workers = std::max(options.workers, 1u);
  BlockWork block_work(file, options, sink, kBlocksPerWorker * workers);
  LogReadResult read;
  const std::optional<std::uint64_t> size = workers > 1 ? input.PartsSize() : std::nullopt;
  // A file that tells no size (as those of /proc do) is read to its end.
  if (size && *size > 0) {
    read = ReadInParts(input, *size, options, sink, block_work);
  } else {
    read = ReadInBlocks(input, options, sink, block_work);
  }
  if (block_work.out_of_memory()) read.out_of_memory = true;
  return read;
}

}  // namespace sqlglean::sqllog
