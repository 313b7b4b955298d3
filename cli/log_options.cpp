#include "cli/log_options.h"

#include <algorithm>
#include <fstream>
#include <string_view>
#include <thread>

#include "cli/commands.h"

namespace siebtidy::cli {
namespace {

bool ParseCount(const std::string& text, std::size_t& count, std::size_t most) {
  if (text.empty() || text.size() > 9 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  count = std::stoul(text);
  return count >= 1 && count <= most;
}

}  // namespace

int ParseLogOptions(const std::vector<std::string>& args, LogOptions& options) {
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
      if (!take_value()) return UsageError("log: --encoding needs the name of the log's code page, such as windows-1252");
      if (!IsKnownEncoding(value)) {
        return UsageError("log: unknown encoding '" + value +
                          "' (ICU's names: windows-1252, ISO-8859-15, UTF-8, Shift_JIS, ...; 'uconv -l' lists them)");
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
  // "--html server.log" would write over the log: only a report is replaced.
  if (!options.html.empty()) {
    std::ifstream existing(options.html, std::ios::binary);
    char start[15] = {};
    if (existing && existing.read(start, sizeof start).gcount() > 0 &&
        std::string_view(start, static_cast<std::size_t>(existing.gcount())) != "<!DOCTYPE html>") {
      return UsageError("log: " + options.html +
                        " exists and is no report; not writing over it (--html takes the page's name: "
                        "--html report.html FILE...)");
    }
  }
  return -1;
}

unsigned LogOptions::workers() const { return jobs != 0 ? jobs : std::max(1u, std::thread::hardware_concurrency()); }

}  // namespace siebtidy::cli
