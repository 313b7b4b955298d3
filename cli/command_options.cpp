/*
 * Turns a command's arguments into CommandOptions, or into a usage message when they are wrong,
 * with one CLI11 parser per command built by MakeParser. Flags and most options are bound straight
 * into CommandOptions. --jobs and --slowest are bound to strings held in Parser instead, and
 * ParseCount checks them only after parsing succeeds, so their messages are this program's own.
 * ParseCommandOptions maps CLI11's exceptions and any leftover unknown option to messages prefixed
 * with the command name. KnownOptions builds the same parser over throwaway options just to list
 * each option's names.
 */
#include "cli/command_options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <memory>

#include "cli/message_text.h"

namespace sqlglean::cli {
namespace {

// These limits also cap the text's length in ParseCount: 9999 has 4 digits, so "10000" fails on
// length alone, before any conversion.
constexpr unsigned kMostJobs = 9999;
constexpr std::size_t kMostSlowest = 100'000'000;

// jobs and slowest keep the raw text CLI11 read, so an unreadable count can still be turned into a
// message of our own.
struct Parser {
  std::unique_ptr<CLI::App> app;
  // Checked after parsing, for messages of our own.
  std::string jobs;
  std::string slowest;
};

// The one description of each command's options.
Parser MakeParser(Command command, CommandOptions& options) {
  Parser parser{std::make_unique<CLI::App>(std::string("sqlglean ") + CommandName(command)), {}, {}};
  CLI::App& app = *parser.app;
  app.set_help_flag();  // the help texts are our own (usage.cpp)
  app.add_flag("-h,--help", options.help);
  if (command == Command::kFormat || command == Command::kLog) {
    app.add_flag("--lf", options.lf);
    // TakeLast: given twice, as "-j 2 -j 8", the last one (8) wins.
    app.add_option("-j,--jobs", parser.jobs)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  }
  if (command == Command::kEpoch) {
    app.add_flag("--wide", options.wide);
    app.add_flag("-p,--pair", options.pair);
  }
  if (command == Command::kLog) {
    app.add_flag("--summary", options.summary);
    app.add_flag("--json", options.json);
    app.add_flag("--other", options.other);
    app.add_flag("--inline-binds", options.inline_binds);
    app.add_flag("--anonymize", options.anonymize);
    app.add_option("--slowest", parser.slowest)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_option("--html", options.html)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_option("--encoding", options.encoding)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_option("--group", options.group)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // One path each time, so that it never swallows the FILEs after it.
    app.add_option("--baseline", options.baseline)
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_option("--since", options.since)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_option("--until", options.until)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_option("--session", options.session)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  }
  // Every argument that is not an option is collected here, in the order written.
  app.add_option("operands", options.operands);
  // Unknown options are gathered instead of thrown, to be named below.
  app.allow_extras();
  return parser;
}

// A count from 1 to `most`, in decimal digits only.
template <typename Count>
bool ParseCount(const std::string& value, Count& count, Count most) {
  // The digits check and the length cap keep stoull within the range of Count, and stop it from
  // ever throwing.
  const std::size_t digits = std::to_string(most).size();
  if (value.empty() || value.size() > digits ||
      !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  // "0" passes the digits check but fails the range check below, so zero is refused just as text
  // is.
  count = static_cast<Count>(std::stoull(value));
  return count >= 1 && count <= most;
}

}  // namespace

const char* CommandName(Command command) {
  switch (command) {
    case Command::kFormat: return "format";
    case Command::kEpoch: return "epoch";
    case Command::kLog: return "log";
  }
  // Reached only for a value outside the three enumerators.
  return "";
}

std::optional<std::string> ParseCommandOptions(Command command, const std::vector<std::string>& args,
                                               CommandOptions& options) {
  const std::string name = CommandName(command);
  const std::string jobs_message = name + ": --jobs needs a number of threads from 1 to 9999";
  const std::string slowest_message = name + ": --slowest needs a number of statements from 1 to 100000000";
  const std::string html_message = name + ": --html needs the name of the page to write";
  Parser parser = MakeParser(command, options);
  std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them last first
  try {
    parser.app->parse(reversed);
  } catch (const CLI::ArgumentMismatch& error) {
    const std::string what = error.what();
    // Each mismatch whose text starts with an option's name gets that option's own message. Any
    // other mismatch gets CLI11's text after the command name.
    if (what.starts_with("--jobs")) return jobs_message;
    if (what.starts_with("--slowest")) return slowest_message;
    if (what.starts_with("--html")) return html_message;
    if (what.starts_with("--group")) return name + ": --group needs fingerprint, exact, table or session";
    if (what.starts_with("--baseline")) return name + ": --baseline needs a log file or a directory of logs";
    if (what.starts_with("--encoding")) {
      return name + ": --encoding needs the name of the log's code page, such as windows-1252";
    }
    if (what.starts_with("--since") || what.starts_with("--until")) {
      // "--since" and "--until" are both 7 characters long, so substr(0, 7) names whichever one
      // failed.
      return name + ": " + what.substr(0, 7) + " needs a time stamp, such as '2005-07-14 10:30'";
    }
    if (what.starts_with("--session")) return name + ": --session needs a session id, as the log writes it";
    return name + ": " + what;
  } catch (const CLI::ConversionError& error) {
    // A flag given a value (--wide=banana): CLI11 says it could not convert.
    const std::string what = error.what();
    const std::size_t flag = what.find("--");
    if (flag != std::string::npos) {
      // The option's name runs from the first "--" up to the next space, or to the end of the
      // message when there is no space.
      const std::string option = what.substr(flag, what.find(' ', flag) - flag);
      return name + ": " + option + " takes no value";
    }
    return name + ": " + what;
  } catch (const CLI::ParseError& error) {
    return name + ": " + error.what();
  }
  // remaining() holds what allow_extras gathered. A bare "--" only ends the options, so it is not
  // reported as unknown.
  for (const std::string& extra : parser.app->remaining()) {
    if (extra != "--") return name + ": unknown option " + QuoteForMessage(extra);
  }
  // Help wins over bad counts: "--jobs 0 --help" prints the help and raises no error.
  if (options.help) return std::nullopt;
  // epoch never registers --jobs, so this check is skipped for it.
  if (command != Command::kEpoch && parser.app->count("--jobs") > 0 &&
      !ParseCount(parser.jobs, options.jobs, kMostJobs)) {
    return jobs_message;
  }
  if (command == Command::kLog) {
    if (parser.app->count("--slowest") > 0 && !ParseCount(parser.slowest, options.slowest, kMostSlowest)) {
      return slowest_message;
    }
    // This catches an explicitly empty name, as in --html "".
    if (parser.app->count("--html") > 0 && options.html.empty()) return html_message;
  }
  return std::nullopt;
}

std::vector<std::vector<std::string>> KnownOptions(Command command) {
  // These options only give the parser somewhere to bind its values; nothing reads them
  // afterwards.
  CommandOptions unused;
  const Parser parser = MakeParser(command, unused);
  std::vector<std::vector<std::string>> options;
  for (const CLI::Option* option : parser.app->get_options()) {
    std::vector<std::string> names;
    for (const std::string& name : option->get_snames()) names.push_back("-" + name);
    for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
    if (!names.empty()) options.push_back(names);  // the operands have none
  }
  return options;
}

}  // namespace sqlglean::cli
