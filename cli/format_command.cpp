#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/commands.h"
#include "cli/input.h"
#include "cli/ordered_pool.h"
#include "cli/statement_splitter.h"
#include "cli/statement_stream.h"
#include "siebtidy/siebtidy.hpp"

namespace siebtidy::cli {
namespace {

struct FormatOptions {
  bool lf = false;
  unsigned jobs = 0;  // 0: one per core
};

// With --lf every CR LF becomes LF; lone CRs stay.
void AppendWithLineEnds(std::string& out, std::string_view text, bool lf) {
  if (!lf) {
    out += text;
    return;
  }
  std::size_t from = 0;
  for (std::size_t cr = text.find("\r\n"); cr != std::string_view::npos; cr = text.find("\r\n", from)) {
    out.append(text, from, cr - from);
    from = cr + 1;  // the LF stays
  }
  out.append(text, from);
}

// Formats a run of whole statements into the bytes to print.
std::string FormatRun(const std::string& run, bool lf) {
  const std::vector<std::string_view> statements = SplitStatements(run);
  std::string out;
  for (std::string_view statement : statements) {
    std::string formatted = FormatStatement(statement);
    const bool needs_line_end =
        formatted.empty() || (formatted.back() != '\n' && formatted.back() != '\r');
    if (statements.size() == 1 && !lf) {
      out = std::move(formatted);  // one statement: its result is printed as it is
    } else {
      if (out.empty()) out.reserve(run.size() + run.size() / 8 + 16);
      AppendWithLineEnds(out, formatted, lf);
    }
    // Results are separated by a line end unless they end with one.
    if (needs_line_end) out += lf ? "\n" : "\r\n";
  }
  return out;
}

enum class FileOutcome { kDone, kUnreadable, kWriteFailed, kOutOfMemory };

struct FileResult {
  FileOutcome outcome;
  int error;  // errno of a failed read
};

// Runs are formatted on all cores and printed in input order. At most two
// runs per worker are queued or waiting to be printed, so memory is bounded
// by a few runs per core, not by the file.
FileResult FormatFile(std::FILE* file, const FormatOptions& options) {
  const unsigned workers = options.jobs != 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
  StatementStream stream(file);
  bool write_failed = false;
  auto print = [&write_failed](std::string& out) {
    if (!write_failed && !WriteOutput(out)) write_failed = true;
  };
  std::string run;
  std::atomic<bool> out_of_memory{false};
  if (workers == 1) {
    while (stream.Next(run)) {
      try {
        std::string out = FormatRun(run, options.lf);
        print(out);
      } catch (const std::bad_alloc&) {
        out_of_memory = true;
      }
    }
  } else {
    OrderedPool pool(workers, 2 * std::size_t{workers},
                     [lf = options.lf, &out_of_memory](const std::string& input) {
                       try {
                         return FormatRun(input, lf);
                       } catch (const std::bad_alloc&) {
                         out_of_memory = true;  // reported once the file is done
                         return std::string();
                       }
                     });
    while (stream.Next(run)) {
      pool.Submit(std::move(run), print);
      run = std::string();
    }
    pool.Drain(print);
  }
  if (write_failed) return {FileOutcome::kWriteFailed, 0};
  if (out_of_memory) return {FileOutcome::kOutOfMemory, 0};
  if (stream.Failed()) return {FileOutcome::kUnreadable, stream.Error()};
  return {FileOutcome::kDone, 0};
}

bool ParseJobs(const std::string& value, unsigned& jobs) {
  if (value.empty() || value.size() > 4 || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  jobs = static_cast<unsigned>(std::stoul(value));
  return jobs >= 1;
}

}  // namespace

int RunFormat(const std::vector<std::string>& args) {
  FormatOptions options;
  bool options_done = false;
  std::vector<std::string> inputs;
  for (std::size_t k = 0; k < args.size(); ++k) {
    const std::string& arg = args[k];
    if (!options_done && arg == "--") {
      options_done = true;
    } else if (!options_done && (arg == "--help" || arg == "-h")) {
      PrintHelp("format");
      return kExitDone;
    } else if (!options_done && arg == "--lf") {
      options.lf = true;
    } else if (!options_done && (arg == "--jobs" || arg == "-j")) {
      if (k + 1 >= args.size() || !ParseJobs(args[k + 1], options.jobs)) {
        return UsageError("format: " + arg + " needs a number of threads from 1 to 9999");
      }
      ++k;
    } else if (!options_done && arg.starts_with("--jobs=")) {
      if (!ParseJobs(arg.substr(7), options.jobs)) {
        return UsageError("format: --jobs needs a number of threads from 1 to 9999");
      }
    } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
      return UsageError("format: unknown option '" + arg + "'");
    } else {
      inputs.push_back(arg);
    }
  }
  if (inputs.empty()) inputs.push_back("-");

  int status = kExitDone;
  for (const std::string& path : inputs) {
    std::FILE* file = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
      std::fprintf(stderr, "siebtidy: cannot read %s: %s (check the path; '-' reads standard input)\n",
                   InputName(path).c_str(), std::strerror(errno));
      status = kExitInputFailed;
      continue;
    }
    const FileResult result = FormatFile(file, options);
    if (file != stdin) std::fclose(file);
    if (result.outcome == FileOutcome::kWriteFailed) {
      std::perror("siebtidy: cannot write standard output");
      return kExitInputFailed;
    }
    if (result.outcome == FileOutcome::kOutOfMemory) {
      std::fprintf(stderr,
                   "siebtidy: out of memory formatting %s: some of its statements were left out "
                   "(try --jobs 1)\n",
                   InputName(path).c_str());
      status = kExitInputFailed;
    }
    if (result.outcome == FileOutcome::kUnreadable) {
      std::fprintf(stderr, "siebtidy: cannot read %s: %s\n", InputName(path).c_str(),
                   std::strerror(result.error));
      status = kExitInputFailed;
    }
  }
  if (std::fflush(stdout) != 0) {
    std::perror("siebtidy: cannot write standard output");
    return kExitInputFailed;
  }
  return status;
}

}  // namespace siebtidy::cli
