#include "cli/log_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "cli/byte_source.h"
#include "cli/commands.h"
#include "cli/message_text.h"
#include "cli/output.h"
#include "cli/log_blocks.h"
#include "cli/log_input.h"
#include "cli/log_lines.h"
#include "cli/log_options.h"
#include "cli/log_pool.h"
#include "cli/log_run.h"
#include "cli/log_stream.h"
#include "cli/text_input.h"

namespace siebtidy::cli {
namespace {

// Files are read in blocks of about this size, on all cores.
constexpr std::size_t kReadBlockBytes = std::size_t{256} << 10;

struct InputResult {
  bool failed = false;         // reading or converting failed: the input says why
  bool out_of_memory = false;  // reported already
  LogCounts counts;
};

// A block of a file and its place among the file's blocks.
struct FileBlock {
  LogBytes bytes;
  std::uint64_t sequence = 0;
};

// The number of lines before each block. Each worker counts its own block's
// lines, then waits only for the block before to have added its count: the
// reading thread counts nothing, and counting runs on all cores. Blocks are
// taken in order, so the block waited for is being counted already.
class LineCounts {
 public:
  std::uint64_t Before(std::uint64_t sequence, std::uint64_t lines) {
    std::unique_lock<std::mutex> lock(mutex_);
    counted_.wait(lock, [&] { return next_ == sequence; });
    const std::uint64_t before = lines_;
    lines_ += lines;
    ++next_;
    lock.unlock();
    counted_.notify_all();
    return before;
  }

 private:
  std::mutex mutex_;
  std::condition_variable counted_;
  std::uint64_t next_ = 0;  // the block whose count is to be added next
  std::uint64_t lines_ = 0;
};

// A number for each worker thread, 1 to LogRun::kOwners - 1.
int ThisWorker() {
  static std::atomic<int> next{0};
  thread_local const int me = 1 + next++ % (LogRun::kOwners - 1);
  return me;
}

// A regular file: blocks read, tidied and written on all cores, joined in
// order on this thread.
InputResult ReadFileInBlocks(TextInput& input, const std::string* file, const LogOptions& options, LogRun& run,
                             std::int64_t progress_size) {
  const bool want_other = options.listing == Listing::kOther;
  std::atomic<bool> out_of_memory{false};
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
  LineCounts line_counts;
  auto work = [&](FileBlock& block) {
    const int me = ThisWorker();
    const std::uint64_t lines_before = line_counts.Before(block.sequence, CountLineEnds(block.bytes.view()));
    // What this worker took for statements now done with goes first.
    std::vector<std::vector<LogStatement>> done = run.TakeDone(me);
    done = std::vector<std::vector<LogStatement>>();
    LogBlockResult result;
    try {
      result = ReadLogBlock(block.bytes.view(), file, want_other, false);
    } catch (const std::bad_alloc&) {
      out_of_memory = true;  // reported once the file is done
      result = LogBlockResult();
    }
    ShiftLines(result, lines_before);
    for (LogStatement& statement : result.statements) statement.owner = static_cast<std::uint8_t>(me);
    try {
      if (run.tidies()) run.PrepareBlock(result.statements);
    } catch (const std::bad_alloc&) {
      out_of_memory = true;
      result = LogBlockResult();
    }
    // The texts were read in place: the block's bytes go only now.
    for (LogStatement& statement : result.statements) statement.held_text = std::string_view();
    give_back(std::move(block.bytes));
    return result;
  };
  LogBlockJoiner joiner(run, want_other);
  auto join = [&joiner](LogBlockResult& result) { joiner.Add(result); };
  const unsigned workers = options.workers();
  std::uint64_t blocks = 0;
  auto next_block = [&blocks](LogBytes bytes) { return FileBlock{std::move(bytes), blocks++}; };
  InputResult read;
  if (workers == 1) {
    read.failed = !ReadLogBlocks(
        input, *file, kReadBlockBytes,
        [&](LogBytes bytes) {
          FileBlock block = next_block(std::move(bytes));
          LogBlockResult result = work(block);
          join(result);
        },
        take_spare, progress_size);
  } else {
    // One thread reads, the workers read the blocks and tidy them, this one
    // joins them and prints.
    // Room for a few blocks per worker, so that one slow block holds no
    // worker idle.
    OrderedWorkers<FileBlock, LogBlockResult> pool(workers, 2 * std::size_t{workers}, work);
    std::thread reader([&] {
      try {
        read.failed = !ReadLogBlocks(
            input, *file, kReadBlockBytes, [&](LogBytes bytes) { pool.Put(next_block(std::move(bytes))); },
            take_spare, progress_size);
      } catch (const std::bad_alloc&) {
        out_of_memory = true;
      }
      pool.Close();
    });
    while (std::optional<LogBlockResult> result = pool.Next()) join(*result);
    reader.join();
  }
  joiner.Finish();
  read.counts = joiner.counts();
  if (out_of_memory) {
    std::fprintf(stderr,
                 "siebtidy: log: out of memory reading %s: some of its statements were left out (try --jobs 1)\n",
                 InputName(*file).c_str());
    read.out_of_memory = true;
  }
  return read;
}

// A pipe or terminal: line by line as it arrives; a pause puts out what is done.
InputResult ReadStream(TextInput& input, const std::string* file, const LogOptions& options, LogRun& run) {
  LogLineStream stream(file, run, options.listing == Listing::kOther);
  LogInputEvents events;
  events.line = [&stream](std::string_view line, std::uint64_t number) { stream.Line(line, number); };
  events.pause = [&stream, &run] {
    stream.Pause();
    run.Flush();
  };
  InputResult read;
  read.failed = !ReadLogInput(input, *file, events, 0);
  stream.Finish();
  run.Flush();
  read.counts = stream.counts();
  return read;
}

// The encoding UTF-16 and UTF-32 logs are converted to: the locale's, as format
// converts them, for output that shows the log's text as it is; UTF-8 where
// every output is UTF-8 anyway (--json, or --html alone), whatever the locale.
std::string ConvertedCodeset(const LogOptions& options) {
  return options.listing == Listing::kJson || options.listing == Listing::kNone ? "UTF-8" : LocaleCodeset();
}

// The encoding --json and --html read an input's text in: what its
// byte-order mark settles, else the one --encoding names.
std::string TextEncoding(InputEncoding mark, const std::string& converted_to, const LogOptions& options) {
  switch (mark) {
    case InputEncoding::kUtf8:
      return "UTF-8";
    case InputEncoding::kUtf16Le:
    case InputEncoding::kUtf16Be:
    case InputEncoding::kUtf32Le:
    case InputEncoding::kUtf32Be:
      return converted_to;
    case InputEncoding::kUndecided:
    case InputEncoding::kLocale:
      break;
  }
  return options.encoding;
}

// The hint for a name that cannot be opened: only where the path may be wrong.
const char* OpenHint(int error) {
  return error == ENOENT || error == ENOTDIR ? " (check the path; '-' reads standard input)" : "";
}

// Why the report could not be written where --html names, known before any
// log is read (a directory, or a folder that is not there); 0 when nothing
// is known against it. The write itself says the rest.
int ReportPathProblem(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) == 0) return S_ISDIR(status.st_mode) ? EISDIR : 0;
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return 0;
  const std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
  if (stat(folder.c_str(), &status) != 0) return errno;
  return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
}

void ReportInputFailure(const TextInput& input, const std::string& name, bool started) {
  if (input.conversion_failed()) {
    std::fprintf(stderr, "siebtidy: log: cannot convert %s from %s: %s%s\n", name.c_str(),
                 EncodingName(input.encoding()), EscapeForMessage(input.error()).c_str(),
                 started && input.streamed() ? "; what came before it is shown" : "; nothing of it is shown");
  } else {
    std::fprintf(stderr, "siebtidy: log: cannot read %s: %s%s\n", name.c_str(),
                 EscapeForMessage(input.error()).c_str(), started ? " (what came before it is shown)" : "");
  }
}

}  // namespace

int RunLog(const std::vector<std::string>& args) {
  LogOptions options;
  if (const int status = ParseLogOptions(args, options); status >= 0) return status;

  const bool prints_as_it_goes = options.listing == Listing::kText || options.listing == Listing::kJson ||
                                 options.listing == Listing::kOther;
  // The bar shares no terminal with output printed as it comes.
  const bool progress = isatty(STDERR_FILENO) != 0 && !(prints_as_it_goes && isatty(STDOUT_FILENO) != 0);
  // A report that cannot be written is said before a long read, not after.
  if (!options.html.empty()) {
    if (const int problem = ReportPathProblem(options.html); problem != 0) {
      std::fprintf(stderr, "siebtidy: log: cannot write the report %s: %s (no log was read)\n",
                   EscapeForMessage(options.html).c_str(), std::strerror(problem));
      return kExitInputFailed;
    }
  }
  const std::string codeset = ConvertedCodeset(options);
  int status = kExitDone;
  LogRun run(options);
  LogCounts counts;
  std::deque<std::string> names;  // the statements point at them
  std::vector<std::string> read_names;
  for (const std::string& path : options.inputs) {
    const std::string name = InputName(path);
    FileSource source(path);
    if (!source.open()) {
      std::fprintf(stderr, "siebtidy: log: cannot read %s: %s%s\n", name.c_str(), std::strerror(source.error()),
                   OpenHint(source.error()));
      status = kExitInputFailed;
      continue;
    }
    // The mark, if any, is read first: it says how the text is to be read.
    TextInput input(source, codeset);
    if (input.Start(Wait::kForever) == TextInput::kFailed) {
      ReportInputFailure(input, name, false);
      status = kExitInputFailed;
      continue;
    }
    names.push_back(path);
    read_names.push_back(path);
    run.set_file(&names.back(), TextEncoding(input.encoding(), codeset, options));
    const bool converted = IsConverted(input.encoding());
    // The bar counts text, which is the file's bytes only where nothing is converted.
    const std::int64_t progress_size = progress && !converted ? ProgressBarSize(path) : 0;
    const InputResult read = input.streamed() ? ReadStream(input, &names.back(), options, run)
                                              : ReadFileInBlocks(input, &names.back(), options, run, progress_size);
    counts += read.counts;
    if (read.failed) ReportInputFailure(input, name, true);
    if (read.failed || read.out_of_memory) status = kExitInputFailed;
    if (run.write_failed()) break;
  }
  if (!run.Finish(counts, read_names)) status = kExitInputFailed;
  if (run.out_of_memory()) {
    std::fprintf(stderr, "siebtidy: log: out of memory: some statements were left out (try --jobs 1)\n");
    status = kExitInputFailed;
  }
  if (run.write_failed() || std::fflush(stdout) != 0) {
    std::perror("siebtidy: log: cannot write standard output");
    return kExitInputFailed;
  }
  return status;
}

}  // namespace siebtidy::cli
