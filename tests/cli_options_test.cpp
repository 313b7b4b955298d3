// The command line's options: one parser for both commands, and the help
// texts, the manual page and the README's synopsis agree with it both ways.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/command_options.h"
#include "cli/commands.h"
#include "cli/log_options.h"
#include "sqlglean/sqlglean.hpp"

namespace sqlglean::cli {
namespace {

// One parser row: the command, its arguments, and either the operands it must leave (when `error`
// stays null) or a part of the usage error it must give.
struct ParseCase {
  const char* name;
  Command command;
  std::vector<std::string> args;
  std::vector<std::string> operands;  // when it parses
  const char* error = nullptr;        // else a part of the usage error
};

// Shows that both commands share one reading: "-5" and "-" stay operands, "--" makes every later
// argument an operand, options may follow operands, and an option of the other command is as
// unknown as a made-up one.
TEST(CommandOptionsTest, BothCommandsReadArgumentsByOneRule) {
  const ParseCase cases[] = {
      {"negative_number_is_a_text", Command::kEpoch, {"-5"}, {"-5"}},
      {"negative_number_is_a_file", Command::kFormat, {"-5"}, {"-5"}},
      {"negative_date_is_a_text", Command::kEpoch, {"--wide", "-2005-07-14"}, {"-2005-07-14"}},
      {"double_dash_ends_options", Command::kEpoch, {"--", "--wide", "-p"}, {"--wide", "-p"}},
      {"double_dash_ends_options_format", Command::kFormat, {"--", "--lf", "-j"}, {"--lf", "-j"}},
      {"dash_is_standard_input", Command::kEpoch, {"-", "2005-07-14"}, {"-", "2005-07-14"}},
      {"options_after_operands", Command::kFormat, {"a.sql", "--lf", "b.sql"}, {"a.sql", "b.sql"}},
      {"jobs_forms", Command::kFormat, {"-j", "2", "--jobs=3", "-j4", "x"}, {"x"}},
      {"unknown_long", Command::kFormat, {"--bogus"}, {}, "format: unknown option '--bogus'"},
      {"unknown_short", Command::kEpoch, {"-x"}, {}, "epoch: unknown option '-x'"},
      {"other_command_option", Command::kEpoch, {"--lf"}, {}, "epoch: unknown option '--lf'"},
      {"other_command_option_format", Command::kFormat, {"--pair"}, {}, "format: unknown option '--pair'"},
      {"escaped_in_message", Command::kFormat, {"--a\x1b[2J"}, {}, "unknown option '--a\\x1B[2J'"},
      {"jobs_zero", Command::kFormat, {"--jobs", "0"}, {}, "--jobs needs a number of threads from 1 to 9999"},
      {"jobs_missing", Command::kFormat, {"-j"}, {}, "--jobs needs a number"},
      {"jobs_negative", Command::kFormat, {"-j", "-5"}, {}, "--jobs needs a number"},
      {"jobs_too_many", Command::kFormat, {"--jobs=10000"}, {}, "--jobs needs a number"},
      {"jobs_text", Command::kFormat, {"--jobs", "all"}, {}, "--jobs needs a number"},
      {"window_forms", Command::kLog, {"--since=2005-07-14", "--until", "2005-07-15 3 pm", "a.log"}, {"a.log"}},
      {"session_forms", Command::kLog, {"--session", "0003a2f1:12", "--session=x y", "logs/"}, {"logs/"}},
      {"since_missing", Command::kLog, {"--since"}, {}, "log: --since needs a time stamp"},
      {"until_missing", Command::kLog, {"a.log", "--until"}, {}, "log: --until needs a time stamp"},
      {"session_missing", Command::kLog, {"--session"}, {}, "log: --session needs a session id"},
      {"window_not_epoch", Command::kEpoch, {"--since", "2005-07-14"}, {}, "epoch: unknown option '--since'"},
  };
  for (const ParseCase& row : cases) {
    CommandOptions options;
    // A null optional means the arguments parsed; otherwise it holds the usage message.
    const std::optional<std::string> error = ParseCommandOptions(row.command, row.args, options);
    if (row.error == nullptr) {
      // value_or lets the failure message print whatever error came back without touching an empty
      // optional.
      EXPECT_FALSE(error) << row.name << ": " << error.value_or("");
      EXPECT_EQ(options.operands, row.operands) << row.name;
    } else {
      // ASSERT, not EXPECT: a missing error ends the test here, so the dereference below never
      // meets an empty optional.
      ASSERT_TRUE(error) << row.name;
      EXPECT_NE(error->find(row.error), std::string::npos) << row.name << ": " << *error;
    }
  }
}

// Each option must set its own field, and a repeated --jobs keeps its last value: "-j 7" then
// "--jobs 3" leaves 3.
TEST(CommandOptionsTest, OptionsSetWhatTheySay) {
  CommandOptions format;
  ASSERT_FALSE(ParseCommandOptions(Command::kFormat, {"--lf", "-j", "7", "--jobs", "3"}, format));
  EXPECT_TRUE(format.lf);
  EXPECT_EQ(format.jobs, 3u);  // the last one counts
  CommandOptions epoch;
  ASSERT_FALSE(ParseCommandOptions(Command::kEpoch, {"-p", "--wide", "-h"}, epoch));
  // -h is read as the help option of epoch, not as an unknown letter.
  EXPECT_TRUE(epoch.pair && epoch.wide && epoch.help);
}

// What the log command makes of --since, --until and --session: stamps read
// as epoch reads them, and a clear usage error (status 2) for all else.
TEST(LogOptionsTest, WindowAndSessionAreReadOrRefusedWithTheirText) {
  // since and until are seconds as TryDateTextToSeconds gives them; session is the id text kept as
  // written. Error rows leave all three empty.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::optional<std::int64_t> since, until;
    std::optional<std::string> session;
    const char* error = nullptr;  // else a part of the usage error
  };
  // The numbers fit each other: 10:00 is 36000 seconds past the bare date's stamp, 11:00 is 3600
  // more, and 3 pm is 54000 past it. The no_year row takes its expected value from
  // TryDateTextToSeconds on the same text, so it checks only that --since reads it the same way.
  const Case cases[] = {
      {"date", {"--since", "2005-07-14"}, 1121299200, std::nullopt, std::nullopt},
      {"hour", {"--since", "2005-07-14 10:00", "--until", "2005-07-14 11:00"}, 1121335200, 1121338800,
       std::nullopt},
      {"pm", {"--until", "2005-07-14 3 pm"}, std::nullopt, 1121353200, std::nullopt},
      {"no_year", {"--since", "07-14 3 pm"}, TryDateTextToSeconds("07-14 3 pm"), std::nullopt, std::nullopt},
      {"last_counts", {"--since", "2005-07-13", "--since", "2005-07-14"}, 1121299200, std::nullopt, std::nullopt},
      {"session_as_given", {"--session", " 0003a2f1:12 "}, std::nullopt, std::nullopt, " 0003a2f1:12 "},
      {"all_three", {"--session", "7", "--since", "2005-07-14", "--json"}, 1121299200, std::nullopt, "7"},
      {"unreadable", {"--since", "yesterday"}, {}, {}, {},
       "log: --since: cannot read 'yesterday' as a date and time (write year-month-day"},
      {"escaped", {"--until", "\x1b[2J"}, {}, {}, {}, "cannot read '\\x1B[2J'"},
      {"time_alone", {"--until", "10:30"}, {}, {}, {}, "log: --until '10:30' is a time without a date"},
      {"empty_window", {"--since", "2005-07-14 11:00", "--until", "2005-07-14 11:00"}, {}, {}, {},
       "is not after --since '2005-07-14 11:00'"},
      {"reversed_window", {"--since", "2005-07-15", "--until", "2005-07-14"}, {}, {}, {}, "is not after"},
      {"empty_session", {"--session", ""}, {}, {}, {}, "log: --session needs a session id"},
      {"other_session", {"--other", "--session", "7"}, {}, {}, {}, "log: --other shows the lines"},
      {"other_window", {"--other", "--since", "2005-07-14"}, {}, {}, {}, "--since, --until and --session"},
  };
  for (const Case& row : cases) {
    LogOptions options;
    // ParseLogOptions writes its usage error to stderr and returns only a status, so stderr is
    // captured to check the message's text.
    testing::internal::CaptureStderr();
    const std::optional<int> status = ParseLogOptions(row.args, options);
    const std::string said = testing::internal::GetCapturedStderr();
    if (row.error == nullptr) {
      // No status means the options were accepted and the command goes on.
      EXPECT_FALSE(status) << row.name << ": " << said;
      EXPECT_EQ(options.print.filter.since, row.since) << row.name;
      EXPECT_EQ(options.print.filter.until, row.until) << row.name;
      EXPECT_EQ(options.print.filter.session, row.session) << row.name;
    } else {
      // A refused option must end with the usage status, not any other failure code.
      EXPECT_EQ(status, std::optional<int>(kExitUsage)) << row.name;
      EXPECT_NE(said.find(row.error), std::string::npos) << row.name << ": " << said;
    }
  }
}

// --- The documents against the parser -------------------------------------

std::string ReadSourceFile(const std::string& relative) {
  // The path is built from the SQLGLEAN_SOURCE_DIR macro. A file that cannot be opened gives an
  // empty string, which the callers' empty checks catch.
  std::ifstream file(std::string(SQLGLEAN_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// Collects the help text through a POSIX memory stream. The buffer and size are valid only after
// fclose, and the buffer is then the caller's to free. A null topic gives the program's general
// help.
std::string HelpText(const char* topic) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* memory = open_memstream(&buffer, &size);
  PrintHelp(topic, memory);
  std::fclose(memory);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

// The option names a text mentions: "--word" or "-x" standing alone, after
// a blank, a bracket, a bar, a comma or a quote.
std::set<std::string> MentionedOptions(const std::string& text) {
  auto is_word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; };
  std::set<std::string> names;
  for (std::size_t at = 0; at + 1 < text.size(); ++at) {
    // A dash counts only at the text's start or after one of these bytes, so hyphens inside words
    // such as "non-empty" are not taken as options.
    if (text[at] != '-' || (at > 0 && std::string_view(" \t\n[|(,\"'`").find(text[at - 1]) == std::string_view::npos)) {
      continue;
    }
    std::size_t end = at + 1;
    // Long form: "--" then a lowercase letter, running on through lowercase letters and hyphens.
    // "--jobs=3" gives "--jobs", since '=' ends the name.
    if (text[end] == '-') {
      ++end;
      if (end >= text.size() || !std::islower(static_cast<unsigned char>(text[end]))) continue;
      while (end < text.size() && (std::islower(static_cast<unsigned char>(text[end])) || text[end] == '-')) ++end;
    } else {
      // Short form: a single letter. So "-5" and "-2005-07-14" are never read as options.
      if (!std::isalpha(static_cast<unsigned char>(text[end]))) continue;
      ++end;
    }
    // A name followed by a word byte is dropped whole. "-j4" and "--jobsX" name nothing, so a
    // short option written with its value is not checked.
    if (end < text.size() && is_word(text[end])) continue;
    names.insert(text.substr(at, end - at));
    // Resumes the scan just after the name, so a hyphen inside a long name is not read as a new
    // start.
    at = end - 1;
  }
  return names;
}

// The lines of `text` from the first that starts with `from` (after
// blanks) to the line before the first that starts with `to`.
std::string Section(const std::string& text, const std::string& from, const std::string& to) {
  // Matches `from` anywhere in the text. An absent `from` gives an empty string; an absent `to`
  // runs to the end. Searching for `to` starts past `from`, so "Usage:" up to "\n\n" ends at the
  // first blank line after it.
  const std::size_t start = text.find(from);
  if (start == std::string::npos) return "";
  const std::size_t end = text.find(to, start + from.size());
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The man page's roff with its escapes for '-' resolved.
std::string ManPage() {
  std::string page = ReadSourceFile("docs/sqlglean.1.in");
  // Only the backslash is erased, and the search resumes at the kept '-', so "\-\-lf" becomes
  // "--lf".
  for (std::size_t at = page.find("\\-"); at != std::string::npos; at = page.find("\\-", at)) page.erase(at, 1);
  return page;
}

// The synopsis line of one command in a text: the lines that start with
// "sqlglean COMMAND" (in the man page the roff lines up to ".br").
std::string SynopsisOf(const std::string& synopsis, const std::string& command) {
  std::string lines;
  std::istringstream in(synopsis);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    // A blank line has no first non-blank, and min turns npos into the length, giving an empty
    // string.
    const std::string trimmed = line.substr(std::min(line.find_first_not_of(' '), line.size()));
    // A line of this command starts a synopsis. This test comes first, so a second line of the
    // same command keeps the synopsis open, while a line of another command closes it.
    if (trimmed.starts_with("sqlglean " + command) || trimmed.starts_with(".B sqlglean " + command) ||
        trimmed.starts_with("Usage: sqlglean " + command)) {
      inside = true;
    } else if (trimmed.starts_with(".br") || trimmed.starts_with("sqlglean") || trimmed.starts_with(".B sqlglean") ||
               trimmed.empty()) {
      inside = false;
    }
    // Within a line, the synopsis ends where its description begins.
    if (inside) lines += line.substr(0, line.find("   ", line.find("sqlglean"))) + "\n";
  }
  return lines;
}

// An empty options part means the document has no options section, so only its synopsis is
// checked.
struct Document {
  std::string name;
  std::string synopsis;   // where each command's synopsis line is
  std::string options;    // where every option is described, with all its names
};

// The general help gives only a synopsis, as does README.md. Its synopsis is the indented "
// sqlglean" block within the "## The command line" section, up to the next blank line.
std::vector<Document> Documents(Command command) {
  const std::string page = ManPage();
  const std::string readme = ReadSourceFile("README.md");
  const std::string help = HelpText(CommandName(command));
  return {
      {"sqlglean --help", Section(HelpText(nullptr), "Usage:", "\n\n"), ""},
      {std::string("sqlglean help ") + CommandName(command), Section(help, "Usage:", "\n\n"),
       Section(help, "Options:", "\n\n")},
      {"the manual page", Section(page, ".SH SYNOPSIS", ".SH DESCRIPTION"),
       Section(page, ".SH OPTIONS", ".SH EXIT STATUS")},
      {"README.md", Section(Section(readme, "## The command line", "\n## "), "    sqlglean", "\n\n"), ""},
  };
}

bool IsHelp(const std::vector<std::string>& option) {
  return std::find(option.begin(), option.end(), "--help") != option.end();
}

// Help is read on terminals of 80 columns: a longer line wraps mid-word.
TEST(HelpTextTest, EveryLineFitsEightyColumns) {
  // The null topic stands for the program's general help, checked along with each command's help.
  for (const char* topic : {static_cast<const char*>(nullptr), "format", "epoch", "log"}) {
    std::istringstream lines(HelpText(topic));
    std::string line;
    while (std::getline(lines, line)) {
      EXPECT_LE(line.size(), 80u) << (topic != nullptr ? topic : "sqlglean --help") << ": " << line;
    }
  }
}

TEST(OptionDocumentsTest, EveryOptionIsDocumented) {
  for (Command command : {Command::kFormat, Command::kEpoch, Command::kLog}) {
    for (const Document& document : Documents(command)) {
      SCOPED_TRACE(document.name + ", " + CommandName(command));
      // ASSERT: without the section or the command's line, the option checks below would compare
      // against empty sets and fail once per option.
      ASSERT_FALSE(document.synopsis.empty());
      const std::string synopsis = SynopsisOf(document.synopsis, CommandName(command));
      ASSERT_FALSE(synopsis.empty());
      const std::set<std::string> in_synopsis = MentionedOptions(synopsis);
      const std::set<std::string> described = MentionedOptions(document.options);
      for (const std::vector<std::string>& option : KnownOptions(command)) {
        // The synopsis names every option but the help by one of its names;
        // an options section gives all of its names.
        if (!IsHelp(option)) {
          // One name of the option in the synopsis is enough, for example "-j" or "--jobs".
          EXPECT_TRUE(std::any_of(option.begin(), option.end(),
                                  [&](const std::string& name) { return in_synopsis.count(name) > 0; }))
              << option.back() << " is not in the synopsis:\n" << synopsis;
        }
        if (document.options.empty()) continue;
        // An options section must list every name of each option, long and short.
        for (const std::string& name : option) EXPECT_TRUE(described.count(name)) << name << " is not described";
      }
    }
  }
}

TEST(OptionDocumentsTest, EveryDocumentedOptionExists) {
  for (Command command : {Command::kFormat, Command::kEpoch, Command::kLog}) {
    std::set<std::string> known;
    // Known names are per command, so a synopsis that names another command's option fails here.
    for (const std::vector<std::string>& option : KnownOptions(command)) known.insert(option.begin(), option.end());
    for (const Document& document : Documents(command)) {
      SCOPED_TRACE(document.name + ", " + CommandName(command));
      for (const std::string& name : MentionedOptions(SynopsisOf(document.synopsis, CommandName(command)))) {
        EXPECT_TRUE(known.count(name)) << name << " is in the synopsis but no option of the command";
      }
    }
  }
  // Wherever an option of ours is written (after "sqlglean" on a line, up
  // to a pipe, or where an options list describes one), the program knows
  // it; the examples also run tail, sed, cut and awk, whose options are not.
  std::set<std::string> known = {"-h", "--help", "-V", "--version"};  // the program's own
  for (Command command : {Command::kFormat, Command::kEpoch, Command::kLog}) {
    for (const std::vector<std::string>& option : KnownOptions(command)) known.insert(option.begin(), option.end());
  }
  const std::pair<std::string, std::string> texts[] = {
      {"the help", HelpText(nullptr) + HelpText("format") + HelpText("epoch") + HelpText("log")},
      {"README.md", Section(ReadSourceFile("README.md"), "## The command line", "\n## ")},
      {"docs/guide.md", Section(ReadSourceFile("docs/guide.md"), "## The command line", "\n## ")},
      {"the manual page", ManPage()},
  };
  for (const auto& [name, text] : texts) {
    ASSERT_FALSE(text.empty()) << name;
    std::string ours;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      // A line mentioning the program is kept from "sqlglean" up to " | ". With no pipe, find
      // gives npos and the substring runs to the line's end.
      const std::size_t at = line.find("sqlglean");
      if (at != std::string::npos) {
        ours += line.substr(at, line.find(" | ", at) - at) + "\n";  // up to the next command
      } else if (line.starts_with(".B") || line.starts_with("  -") || line.starts_with("| `-")) {
        ours += line + "\n";
      }
    }
    // Each name found must belong to some command or to the program itself.
    for (const std::string& option : MentionedOptions(ours)) {
      EXPECT_TRUE(known.count(option)) << name << " names " << option << ", which no command has";
    }
  }
}

}  // namespace
}  // namespace sqlglean::cli
