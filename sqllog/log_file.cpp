#include "sqllog/log_file.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "io/file_parts.h"
#include "io/line_ends.h"
#include "io/ordered_pool.h"
#include "io/spare_blocks.h"
#include "io/text_block.h"
#include "sqllog/log_blocks.h"
#include "sqllog/log_input.h"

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

// A block of a file read by one thread, and its place in the file; or,
// with no text, the place where a pipe paused.
struct FileBlock {
  io::TextBlock text;
  std::uint64_t sequence = 0;
  bool pause = false;
};

// Thrown into ReadLogBlocks to end it once nothing more is joined.
struct ReadingStopped {};

// One thread reads the blocks, the workers read their statements and make
// them ready, this one joins them. False, with nothing read, when the reader
// or no worker could start: the caller reads on its own thread instead. A
// failure on any of them stops the others, and is rethrown here once every
// thread is done with what it uses.
template <typename Work, typename NextBlock, typename NextPause, typename TakeSpare, typename Join>
bool ReadWithReader(TextInput& input, const LogReadOptions& options, unsigned workers, Work& work,
                    NextBlock& next_block, NextPause& next_pause, TakeSpare& take_spare, Join& join,
                    LogReadResult& read) {
  // The reader and the workers, from the run's threads or the read's own.
  std::optional<io::WorkerThreads> own_threads;
  io::WorkerThreads* threads = options.threads != nullptr ? options.threads : &own_threads.emplace();
  std::optional<OrderedPoolOf<FileBlock, LogBlockResult>> pool;
  // The reader decompresses or converts all the while: it takes one of the
  // cores given, or it waits for the workers it feeds.
  const unsigned pool_workers = workers > 2 ? workers - 1 : workers;
  try {
    pool.emplace(pool_workers, kBlocksPerWorker * pool_workers, work, threads);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (pool->workers() == 0) return false;
  std::atomic<bool> stop{false};
  std::atomic<bool> out_of_memory{false};
  std::exception_ptr reader_failure;
  bool failed = false;
  // Lent after the workers: of the run's threads, the same one reads every
  // input read this way.
  io::WorkerThreads::Loan reader = threads->Lend(1, [&] {
    try {
      std::function<void()> paused;
      if (options.hand_on_at_pause) {
        paused = [&] {
          if (stop) throw ReadingStopped{};
          pool->Put(next_pause());
        };
      }
      failed = !ReadLogBlocks(
          input, io::kBlockBytes,
          [&](io::TextBlock text) {
            if (stop) throw ReadingStopped{};
            pool->Put(next_block(std::move(text)));
          },
          take_spare, options.progress, paused);
    } catch (const ReadingStopped&) {
    } catch (const std::bad_alloc&) {
      out_of_memory = true;  // what was read before is joined
    } catch (...) {
      reader_failure = std::current_exception();
    }
    pool->Close();
  });
  if (reader.threads() == 0) return false;
  // Every block is taken, joined or not, so that the reader never waits for
  // room that would not come.
  std::exception_ptr join_failure;
  while (true) {
    try {
      std::optional<LogBlockResult> result = pool->Next();
      if (!result) break;
      if (!join_failure) join(*result);
    } catch (...) {
      if (!join_failure) join_failure = std::current_exception();
      stop = true;
    }
  }
  reader.Wait();
  pool.reset();
  read.failed = failed;
  if (join_failure) std::rethrow_exception(join_failure);
  if (reader_failure) std::rethrow_exception(reader_failure);
  if (out_of_memory) read.ended_out_of_memory = true;
  return true;
}

// A file or a pipe read by one thread in blocks, each but the first cut at a
// statement's header record, handed to the workers. For text that cannot be
// read in parts (compressed, converted, a pipe), and for one worker (which
// reads for itself). Where a pipe's pauses hand on what is done, a pause
// goes through the workers in its place, and what came before it is joined
// and handed on when it comes out.
LogReadResult ReadInBlocks(TextInput& input, const LogReadOptions& options, LogBlockSink& sink,
                           BlockWork& block_work) {
  const unsigned workers = std::max(options.workers, 1u);
  // Blocks' memory, back from the workers for the next blocks.
  io::SpareBlocks spares(kSpareBlocks, 2 * io::kBlockBytes);
  auto work = [&](FileBlock& block) {
    if (block.pause) {
      block_work.Skip(block.sequence);  // no lines
      LogBlockResult result;
      result.pause = true;
      return result;
    }
    LogBlockResult result = block_work.Read(io::View(block.text), block.sequence);
    spares.Put(std::move(block.text));
    return result;
  };
  auto take_spare = [&spares] { return spares.Take(); };
  LogBlockJoiner joiner(sink, options.want_other);
  auto join = [&](LogBlockResult& result) {
    if (!result.pause) {
      joiner.Add(result);
      return;
    }
    joiner.Pause();
    sink.Pause();
  };
  std::uint64_t blocks = 0;
  auto next_block = [&blocks](io::TextBlock text) { return FileBlock{std::move(text), blocks++, false}; };
  auto next_pause = [&blocks] { return FileBlock{io::TextBlock(), blocks++, true}; };
  LogReadResult read;
  // Reads and joins every block on this thread.
  auto read_here = [&] {
    auto here = [&](FileBlock block) {
      LogBlockResult result = work(block);
      join(result);
    };
    std::function<void()> paused;
    if (options.hand_on_at_pause) paused = [&] { here(next_pause()); };
    read.failed = !ReadLogBlocks(
        input, io::kBlockBytes, [&](io::TextBlock text) { here(next_block(std::move(text))); }, take_spare,
        options.progress, paused);
  };
  try {
    if (workers == 1 ||
        !ReadWithReader(input, options, workers, work, next_block, next_pause, take_spare, join, read)) {
      read_here();  // one worker, or no thread could start: the same blocks, read here
    }
    joiner.Finish();
  } catch (const std::bad_alloc&) {
    read.ended_out_of_memory = true;
  }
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
  LogReadResult read;
  try {
    const io::PartsReport parts = io::ReadInParts<LogBlockResult>(
      input, size,
      io::PartsPlan{options.workers, io::kBlockBytes, kBlocksPerWorker, kLogBlockStartRule, options.threads},
      [&block_work](std::string_view text, std::uint64_t sequence) { return block_work.Read(text, sequence); },
      [&block_work](std::uint64_t sequence) { block_work.Skip(sequence); },
      [&](LogBlockResult& block, std::uint64_t end) {
        joiner.Add(block);
        if (options.progress) options.progress(static_cast<std::int64_t>(end));
      },
      [&sink] { return sink.Stopped(); });
    read.failed = parts.read_failed;
    read.ended_out_of_memory = parts.out_of_memory;
    joiner.Finish();
  } catch (const std::bad_alloc&) {
    read.ended_out_of_memory = true;
  }
  read.counts = joiner.counts();
  return read;
}

}  // namespace

namespace {

LogReadResult ReadLogWithWorkers(TextInput& input, const std::string* file, const LogReadOptions& options,
                                 LogBlockSink& sink) {
  // Each way of reading a file with its own blocks' work.
  auto with_block_work = [&](const LogReadOptions& read_options, auto read_file) {
    LogReadResult read;
    try {
      BlockWork block_work(file, read_options, sink, kBlocksPerWorker * std::max(read_options.workers, 1u));
      read = read_file(read_options, block_work);
      if (block_work.out_of_memory()) read.out_of_memory = true;
    } catch (const std::bad_alloc&) {  // no room for the blocks' line counts: nothing was read
      read.ended_out_of_memory = true;
    }
    return read;
  };
  auto in_blocks = [&](const LogReadOptions& read_options, BlockWork& block_work) {
    return ReadInBlocks(input, read_options, sink, block_work);
  };
  const std::optional<std::uint64_t> size = options.workers > 1 ? input.PartsSize() : std::nullopt;
  // A file that tells no size (as those of /proc do) is read to its end.
  if (!size || *size == 0) return with_block_work(options, in_blocks);
  LogReadResult read = with_block_work(options, [&](const LogReadOptions& read_options, BlockWork& block_work) {
    return ReadInParts(input, *size, read_options, sink, block_work);
  });
  if (read.ended_out_of_memory && read.counts.lines == 0) {
    // Nothing was joined, so nothing reached the sink: the file is read
    // again on this thread alone, which needs the least memory, with the
    // same result.
    LogReadOptions alone = options;
    alone.workers = 1;
    read = with_block_work(alone, in_blocks);
  }
  return read;
}

}  // namespace

LogReadResult ReadLog(TextInput& input, const std::string* file, const LogReadOptions& options, LogBlockSink& sink) {
  LogReadResult read = ReadLogWithWorkers(input, file, options, sink);
  // What the workers held is freed now, not when their numbers come round
  // again (threads of the read's own end with it: the next input's are new
  // threads with new numbers).
  sink.WorkersEnded(options.threads != nullptr);
  return read;
}

}  // namespace sqlglean::sqllog
