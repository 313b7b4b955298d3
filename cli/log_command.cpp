#include "cli/log_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "cli/commands.h"
#include "cli/inline_binds.h"
#include "cli/input.h"
#include "cli/log_encoding.h"
#include "cli/log_html.h"
#include "cli/log_input.h"
#include "cli/log_json.h"
#include "cli/log_pool.h"
#include "cli/log_reader.h"
#include "cli/log_summary.h"
#include "cli/log_text.h"
#include "cli/log_timeline.h"
#include "siebtidy/siebtidy.hpp"

namespace siebtidy::cli {
namespace {

constexpr std::size_t kReportSlowest = 25;
constexpr std::size_t kReportSummaryRows = 100;
constexpr std::size_t kBatchBytes = std::size_t{256} << 10;
constexpr std::size_t kBatchStatements = 1024;

enum class Listing { kText, kJson, kSummary, kOther, kNone };

struct LogOptions {
  Listing listing = Listing::kText;
  std::size_t slowest = 0;  // 0: all
  bool inline_binds = false;
  bool lf = false;
  std::string html;  // the report's path, or empty
  std::string encoding = kDefaultLogEncoding;
  unsigned jobs = 0;  // 0: one per core
  std::vector<std::string> inputs;
};

// A statement with its tidied text and, where it is printed, its output.
struct Tidied {
  LogStatement statement;  // the text is gone by now
  std::string sql;          // FormatStatement's result, placeholders as they are
  std::size_t hash = 0;     // SummaryHash(sql), when a summary is kept
  std::string output;       // the listing or JSON line, where kept one by one
  std::uint64_t order = 0;  // place in the whole run
};

struct Batch {
  std::vector<Tidied> statements;
  std::string output;  // the listing or JSON lines of all, where printed as they come
  bool out_of_memory = false;
};

bool ParseCount(const std::string& text, std::size_t& count, std::size_t most) {
  if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  count = std::stoul(text);
  return count >= 1 && count <= most;
}

// Reads the options; returns -1 to go on, else the exit status.
int ParseOptions(const std::vector<std::string>& args, LogOptions& options) {
  bool options_done = false;
  bool summary = false, json = false, other = false;
  for (std::size_t k = 0; k < args.size(); ++k) {
    const std::string& arg = args[k];
    if (options_done || arg == "-" || arg.empty() || arg[0] != '-') {
      options.inputs.push_back(arg);
      continue;
    }
    // "--name=value" and "--name value" alike.
    std::string name = arg;
    std::string value;
    bool has_value = false;
    if (const std::size_t equals = arg.find('='); arg.starts_with("--") && equals != std::string::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
      has_value = true;
    }
    auto take_value = [&]() {
      if (has_value) return true;
      if (k + 1 >= args.size()) return false;
      value = args[++k];
      return true;
    };
    auto no_value = [&]() {
      if (has_value) UsageError("log: " + name + " takes no value");
      return !has_value;
    };
    if (arg == "--") {
      options_done = true;
    } else if (name == "--help" || name == "-h") {
      PrintHelp("log");
      return kExitDone;
    } else if (name == "--summary") {
      if (!no_value()) return kExitUsage;
      summary = true;
    } else if (name == "--json") {
      if (!no_value()) return kExitUsage;
      json = true;
    } else if (name == "--other") {
      if (!no_value()) return kExitUsage;
      other = true;
    } else if (name == "--inline-binds") {
      if (!no_value()) return kExitUsage;
      options.inline_binds = true;
    } else if (name == "--lf") {
      if (!no_value()) return kExitUsage;
      options.lf = true;
    } else if (name == "--slowest") {
      if (!take_value() || !ParseCount(value, options.slowest, 100'000'000)) {
        return UsageError("log: --slowest needs a number of statements from 1 to 100000000");
      }
    } else if (name == "--html") {
      if (!take_value() || value.empty()) return UsageError("log: --html needs the name of the page to write");
      options.html = value;
    } else if (name == "--encoding") {
      if (!take_value() || !IsKnownEncoding(value)) {
        return UsageError("log: --encoding needs an encoding ICU knows, such as windows-1252, ISO-8859-15, "
                          "UTF-8 or Shift_JIS" + (has_value || !value.empty() ? ", not '" + value + "'" : std::string()));
      }
      options.encoding = value;
    } else if (name == "--jobs" || name == "-j") {
      std::size_t jobs = 0;
      if (!take_value() || !ParseCount(value, jobs, 9999)) {
        return UsageError("log: " + name + " needs a number of threads from 1 to 9999");
      }
      options.jobs = static_cast<unsigned>(jobs);
    } else {
      return UsageError("log: unknown option '" + arg + "'");
    }
  }
  if (summary + json + other > 1) {
    return UsageError("log: --summary, --json and --other each choose what standard output shows; give one");
  }
  options.listing = summary ? Listing::kSummary
                    : json  ? Listing::kJson
                    : other ? Listing::kOther
                    : !options.html.empty() ? Listing::kNone
                                            : Listing::kText;
  if (options.inputs.empty()) options.inputs.push_back("-");
  return -1;
}

// Takes the reader's statements, tidies them on all cores in batches and
// gathers what the outputs need, in log order.
class LogRun : public LogSink {
 public:
  explicit LogRun(const LogOptions& options) : options_(options) {
    const bool listing = options.listing == Listing::kText || options.listing == Listing::kJson;
    stream_ = listing && options.slowest == 0;
    if (listing && options.slowest != 0) keep_slowest_ = options.slowest;
    if (!options.html.empty()) keep_slowest_ = std::max(keep_slowest_, options.slowest != 0 ? options.slowest : kReportSlowest);
    summarise_ = options.listing == Listing::kSummary || !options.html.empty();
    tidy_ = stream_ || keep_slowest_ != 0 || summarise_;
    const unsigned workers = options.jobs != 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
    if (tidy_ && workers > 1) {
      pool_ = std::make_unique<OrderedWorkers<Batch, Batch>>(workers, 2 * std::size_t{workers},
                                                              [this](Batch& batch) { return Work(batch); });
    }
    ready_ = [this](Batch& batch) { Take(batch); };
  }

  void set_file(const std::string* file) { file_ = file; }

  void Statement(LogStatement statement) override {
    if (!tidy_) return;
    batch_bytes_ += statement.text.size();
    Tidied& tidied = batch_.statements.emplace_back();
    tidied.statement = std::move(statement);
    tidied.order = order_++;
    if (batch_bytes_ >= kBatchBytes || batch_.statements.size() >= kBatchStatements) Submit();
  }

  void Other(std::string_view line, std::uint64_t number, OtherLine) override {
    if (options_.listing != Listing::kOther) return;
    other_ += *file_;
    other_ += ':';
    other_ += std::to_string(number);
    other_ += ':';
    other_ += line;
    other_ += options_.lf ? "\n" : "\r\n";
    if (other_.size() >= kBatchBytes) {
      Write(other_);
      other_.clear();
    }
  }

  // Everything handed on so far goes out now (the input has paused).
  void Flush() {
    Submit();
    if (pool_) pool_->Drain(ready_);
    Write(other_);
    other_.clear();
    std::fflush(stdout);
  }

  // The end of the last input: the summary, the slowest and the report.
  // Returns false when the report could not be written.
  bool Finish(const LogCounts& counts) {
    Flush();
    std::sort(slowest_.begin(), slowest_.end(), Costlier);
    std::string out;
    if (options_.listing == Listing::kSummary) {
      AppendSummaryText(summary_, counts, options_.slowest, options_.lf, out);
    } else if (options_.listing == Listing::kText || options_.listing == Listing::kJson) {
      if (!stream_) {
        const std::size_t shown = std::min(slowest_.size(), options_.slowest);
        for (std::size_t k = 0; k < shown; ++k) out += slowest_[k].output;
      }
    }
    Write(out);
    return options_.html.empty() || WriteReport(counts);
  }

  bool write_failed() const { return write_failed_; }
  bool out_of_memory() const { return out_of_memory_; }

 private:
  // Costliest first; of equal costs the earlier.
  static bool Costlier(const Tidied& a, const Tidied& b) {
    if (a.statement.cost_nanoseconds != b.statement.cost_nanoseconds) {
      return a.statement.cost_nanoseconds > b.statement.cost_nanoseconds;
    }
    return a.order < b.order;
  }

  void Submit() {
    if (batch_.statements.empty()) return;
    Batch batch = std::move(batch_);
    batch_ = Batch();
    batch_bytes_ = 0;
    if (pool_) {
      pool_->Submit(std::move(batch), ready_);
    } else {
      Batch done = Work(batch);
      Take(done);
    }
  }

  // On a worker: tidy, and write the output of each statement.
  Batch Work(Batch& batch) {
    try {
      std::unique_ptr<Utf8Converter> converter;
      if (options_.listing == Listing::kJson) converter = std::make_unique<Utf8Converter>(options_.encoding);
      for (Tidied& tidied : batch.statements) {
        LogStatement& statement = tidied.statement;
        tidied.sql = FormatStatement(statement.text);
        statement.text = std::string();
        if (summarise_) tidied.hash = SummaryHash(tidied.sql);
        if (!stream_ && keep_slowest_ == 0) continue;
        std::string inlined;
        if (options_.inline_binds) inlined = InlineBinds(tidied.sql, statement.binds);
        const std::string_view sql = options_.inline_binds ? std::string_view(inlined) : std::string_view(tidied.sql);
        std::string& out = stream_ ? batch.output : tidied.output;
        if (options_.listing == Listing::kJson) {
          AppendStatementJson(statement, sql, *converter, out);
        } else if (options_.listing == Listing::kText) {
          AppendStatementText(statement, sql, options_.lf, out);
        }
      }
    } catch (const std::bad_alloc&) {
      batch.statements.clear();
      batch.output.clear();
      batch.out_of_memory = true;
    }
    return std::move(batch);
  }

  // On this thread, in log order.
  void Take(Batch& batch) {
    if (batch.out_of_memory) out_of_memory_ = true;
    Write(batch.output);
    for (Tidied& tidied : batch.statements) {
      if (summarise_) {
        summary_.Add(tidied.statement, tidied.sql, tidied.hash);
        timeline_.Add(tidied.statement, tidied.order);
      }
      if (keep_slowest_ == 0) continue;
      if (slowest_.size() < keep_slowest_) {
        slowest_.push_back(std::move(tidied));
        std::push_heap(slowest_.begin(), slowest_.end(), Costlier);
      } else if (Costlier(tidied, slowest_.front())) {
        std::pop_heap(slowest_.begin(), slowest_.end(), Costlier);
        slowest_.back() = std::move(tidied);
        std::push_heap(slowest_.begin(), slowest_.end(), Costlier);
      }
    }
  }

  void Write(std::string_view bytes) {
    if (!bytes.empty() && !write_failed_ && !WriteOutput(bytes)) write_failed_ = true;
  }

  bool WriteReport(const LogCounts& counts) {
    try {
      Utf8Converter converter(options_.encoding);
      ReportInput input;
      input.inputs = options_.inputs;
      input.encoding = options_.encoding;
      input.counts = &counts;
      input.summary = &summary_;
      input.summary_rows = kReportSummaryRows;
      input.timeline = &timeline_;
      const std::size_t shown = std::min(slowest_.size(), options_.slowest != 0 ? options_.slowest : kReportSlowest);
      std::vector<std::string> inlined(shown);
      for (std::size_t k = 0; k < shown; ++k) {
        std::string_view sql = slowest_[k].sql;
        if (options_.inline_binds) {
          inlined[k] = InlineBinds(sql, slowest_[k].statement.binds);
          sql = inlined[k];
        }
        input.slowest.push_back({&slowest_[k].statement, sql});
      }
      const std::string page = HtmlReport(input, converter);
      std::FILE* file = std::fopen(options_.html.c_str(), "wb");
      if (file == nullptr) {
        std::fprintf(stderr, "siebtidy: log: cannot write the report %s: %s\n", options_.html.c_str(),
                     std::strerror(errno));
        return false;
      }
      const bool written = std::fwrite(page.data(), 1, page.size(), file) == page.size();
      const int error = errno;
      if (std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "siebtidy: log: cannot write the report %s: %s\n", options_.html.c_str(),
                     std::strerror(written ? errno : error));
        return false;
      }
      return true;
    } catch (const std::bad_alloc&) {
      std::fprintf(stderr, "siebtidy: log: out of memory writing the report %s\n", options_.html.c_str());
      return false;
    }
  }

  const LogOptions& options_;
  bool stream_ = false;          // listing or JSON printed as it comes
  std::size_t keep_slowest_ = 0;  // how many of the costliest are kept
  bool summarise_ = false;       // summary and timeline kept
  bool tidy_ = false;            // statements are tidied at all
  std::unique_ptr<OrderedWorkers<Batch, Batch>> pool_;
  std::function<void(Batch&)> ready_;
  const std::string* file_ = nullptr;
  Batch batch_;
  std::size_t batch_bytes_ = 0;
  std::uint64_t order_ = 0;
  std::string other_;
  LogSummary summary_;
  LogTimeline timeline_;
  std::vector<Tidied> slowest_;  // a heap, cheapest on top, until Finish sorts it
  bool write_failed_ = false;
  bool out_of_memory_ = false;
};

}  // namespace

int RunLog(const std::vector<std::string>& args) {
  LogOptions options;
  if (const int status = ParseOptions(args, options); status >= 0) return status;

  const bool streams = options.listing == Listing::kText || options.listing == Listing::kJson ||
                       options.listing == Listing::kOther;
  // The bar shares no terminal with output printed as it comes.
  const bool progress = isatty(STDERR_FILENO) != 0 && !(streams && isatty(STDOUT_FILENO) != 0);
  int status = kExitDone;
  LogRun run(options);
  LogCounts counts;
  std::deque<std::string> names;  // the statements point at them
  for (const std::string& path : options.inputs) {
    const int fd = path == "-" ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      std::fprintf(stderr, "siebtidy: log: cannot read %s: %s (check the path; '-' reads standard input)\n",
                   InputName(path).c_str(), std::strerror(errno));
      status = kExitInputFailed;
      continue;
    }
    names.push_back(path);
    run.set_file(&names.back());
    LogReader reader(&names.back(), run, options.listing == Listing::kOther);
    LogInputEvents events;
    events.line = [&reader](std::string_view line, std::uint64_t number) { reader.Line(line, number); };
    events.pause = [&reader, &run] {
      reader.Pause();
      run.Flush();
    };
    const int error = ReadLogInput(fd, path, events, progress);
    reader.Finish();
    counts += reader.counts();
    if (fd != STDIN_FILENO) close(fd);
    if (error != 0) {
      std::fprintf(stderr, "siebtidy: log: cannot read %s: %s (what came before is shown)\n",
                   InputName(path).c_str(), std::strerror(error));
      status = kExitInputFailed;
    }
    if (run.write_failed()) break;
  }
  if (!run.Finish(counts)) status = kExitInputFailed;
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
