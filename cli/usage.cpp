/*
 * Holds the help pages and the small functions that print help, the version and usage errors, and
 * the step that turns a command's arguments into options. TakeCommandLine ties them together.
 * ParseCommandOptions either fills the options or returns an error, which UsageError prints with a
 * pointer to the matching help page. A help request prints the command's page. Otherwise an empty
 * operand list becomes '-'. An empty optional tells the caller to run the command; a value is the
 * exit status to return at once.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/commands.h"
#include "cli/log_command.h"
#include "sqlglean/sqlglean.hpp"

namespace sqlglean::cli {
namespace {

// The overview alone is enough to use the commands; each command's page
// gives the details. Lines stay within 80 columns.
constexpr char kOverview[] =
    "sqlglean - tidy SQL statements and time stamps from CRM server logs\n"
    "\n"
    "Usage:\n"
    "  sqlglean format [-j N] [--lf] [FILE...]  tidy the SQL statements in each FILE\n"
    "  sqlglean epoch [--wide] [-p] [TEXT...]   time stamps to seconds since 1970\n"
    "  sqlglean log [--summary|--json|--other] [--slowest N] [--group BY]\n"
    "               [--baseline PATH] [--anonymize] [--inline-binds] [--html FILE]\n"
    "               [--encoding NAME] [-j N] [--since STAMP] [--until STAMP]\n"
    "               [--session ID] [--lf] [FILE...]\n"
    "                                           a whole SQL log: statements, binds,\n"
    "                                           times and costs; summary, report\n"
    "  sqlglean help [format|epoch|log]         all about one command\n"
    "  sqlglean --version                       print the version\n"
    "\n"
    "The commands read standard input when there is no FILE or TEXT, and for\n"
    "the FILE or TEXT '-'; they write standard output and report problems on\n"
    "standard error. '--' ends the options; an argument of '-' and a digit\n"
    "(-5, -2005-07-14) is a FILE or TEXT, not an option. A UTF-8 byte-order\n"
    "mark at the start of an input is dropped; an input that starts with a\n"
    "UTF-16 or UTF-32 mark is converted to the locale's encoding. Lines may\n"
    "end with CR LF, LF or CR. From a pipe or a terminal, results come as\n"
    "input arrives.\n"
    "\n"
    "format  drops the SQL log's header line (the one holding \"statement with\n"
    "        ID\") and writes the select list one column per line behind a TAB,\n"
    "        sorted and de-duplicated case-insensitively; the rest follows as it\n"
    "        was. A new statement starts at each header line. Line ends are\n"
    "        CR LF; --lf writes LF. -j N, --jobs N: threads to format on (one\n"
    "        per core).\n"
    "epoch   reads a date written year-month-day with '-' and an optional\n"
    "        time (2005-07-14, 2005-07-14 10:30:00, 2005-07-14 3 pm, or 07-14 in\n"
    "        this year) from each TEXT or each line of input, and prints the\n"
    "        seconds from 1970-01-01 00:00:00 on the same wall clock, cut to 32\n"
    "        bits; --wide prints the full count, -p (--pair) prints TEXT, a TAB\n"
    "        and the seconds for every input line, empty when unreadable.\n"
    "log     reads a server SQL log and lists every statement, tidied, with its\n"
    "        time stamp, bind values and cost; --summary ranks distinct\n"
    "        statements by total cost, --slowest N shows the costliest, --json\n"
    "        writes JSON Lines, --html FILE writes a report page.\n"
    "\n"
    "Examples:\n"
    "  sqlglean format statement.sql > tidy.sql\n"
    "  tail -f server.log | sqlglean format --lf\n"
    "  sqlglean epoch '2005-07-14 10:30:00'        # prints 1121337000\n"
    "  cut -c1-19 times.txt | sqlglean epoch --pair\n"
    "  sqlglean log --summary --lf server.log\n"
    "\n"
    "Exit status: 0 done; 1 an input could not be read or converted (the\n"
    "others still are), memory ran out, or output failed; 2 wrong usage.\n";

// The page for the format command, shown for the topic "format". It describes the output for each
// kind of statement, how an input is split at header lines, the --jobs range and default, and the
// exit statuses, so a change to any of these needs the matching edit here.
constexpr char kFormatHelp[] =
    "Usage: sqlglean format [-j N] [--lf] [FILE...]\n"
    "\n"
    "Tidies SQL statements copied from the SQL log: the header line (the whole\n"
    "line holding \"statement with ID\", the record's fields before it too) is\n"
    "dropped, and a statement that starts with SELECT has its select list\n"
    "rewritten one column per line behind a TAB, sorted case-insensitively, a\n"
    "column that repeats an earlier one in another letter case dropped. The\n"
    "rest of the statement, from FROM on, follows as it was. Any other\n"
    "statement (WITH, INSERT, UPDATE, DELETE, MERGE, BEGIN, ...), and one\n"
    "without FROM, with a nested SELECT or a comment in its select list, or\n"
    "with a blank select list, comes back with only its header line dropped.\n"
    "\n"
    "Reads each FILE in turn, or standard input when there is none or FILE is\n"
    "'-'. A file may hold several statements: a new one starts at each header\n"
    "line, where \"statement with ID\" follows the statement's kind at the\n"
    "line's start or behind a record's fields (lines end with CR LF, LF or\n"
    "CR); a file without such lines is one statement. A UTF-8 byte-order\n"
    "mark is dropped; a file that starts with a UTF-16 or UTF-32 mark is\n"
    "converted to the locale's encoding, or refused when a character has no\n"
    "form there. Each result is printed exactly as the library returns it\n"
    "(line ends CR LF), followed by a line end unless it ends with one.\n"
    "\n"
    "Statements are formatted on all cores. From a pipe or a terminal each one\n"
    "is printed as soon as the next header line or the end of input completes\n"
    "it; when the input pauses for a second, the statement read so far is\n"
    "printed as far as later lines cannot change it (from its FROM on, they are\n"
    "only added), so tail -f shows statements as they are written and the\n"
    "output is the same as from a file.\n"
    "\n"
    "Options:\n"
    "  --lf           print LF line ends instead of CR LF\n"
    "  -j, --jobs N   format on N threads (1 to 9999; default: one per core,\n"
    "                 one fewer for a pipe); --jobs 1 holds the least in memory\n"
    "  --             end of options: every later argument is a FILE\n"
    "  -h, --help     this text\n"
    "\n"
    "Examples:\n"
    "  sqlglean format statement.sql > tidy.sql\n"
    "  sqlglean format --lf a.sql b.sql | less\n"
    "  printf 'SELECT B, A FROM T' | sqlglean format --lf\n"
    "  sed -n '120,160p' server.log | sqlglean format --lf\n"
    "  tail -f server.log | sqlglean format --lf\n"
    "  sqlglean format --jobs 1 huge.sql > tidy.sql\n"
    "\n"
    "A FILE that cannot be read or converted is named on standard error and the\n"
    "others are still formatted. When memory runs out, the FILE is named and the\n"
    "statements that did not fit are left out (\"try --jobs 1\" when fewer\n"
    "threads would need less).\n"
    "Exit status: 0 done; 1 a FILE could not be read or converted, memory ran\n"
    "out, or output failed; 2 wrong usage.\n";

// The page for the epoch command, shown for the topic "epoch". Its date forms, its rule for text
// after a time, the 32-bit cut with --wide, and the empty second field with --pair describe the
// parser's behaviour, so they are kept in step with it.
constexpr char kEpochHelp[] =
    "Usage: sqlglean epoch [--wide] [-p] [TEXT...]\n"
    "\n"
    "Reads time stamps and prints, one line each, the seconds from\n"
    "1970-01-01 00:00:00 on the same wall clock (no time zone). Without TEXT,\n"
    "and for the TEXT '-', each line of standard input is one time stamp\n"
    "(lines end with CR LF, LF or CR; a UTF-8 byte-order mark is dropped and\n"
    "UTF-16 and UTF-32 are converted). From a pipe or a terminal each line is\n"
    "answered as it arrives.\n"
    "\n"
    "A time stamp is year-month-day with '-' (2005-07-14, 05-7-14, or 07-14 for\n"
    "the current year), optionally followed by a time: hours, minutes, seconds\n"
    "and milliseconds (10, 10:30, 10:30:00, 10:30:00.500), with AM or PM if you\n"
    "like (3 pm, PM 3:15). A time alone is taken on 1899-12-30. Spaces may\n"
    "stand around every part; a tab or a 'T' between date and time is not\n"
    "read. Text after a time is ignored, except that a word beginning with AM\n"
    "or PM is read as the mark: cut log lines to the stamp (cut -c1-19).\n"
    "\n"
    "The result is cut to a signed 32-bit number, as the library returns it:\n"
    "times after 2038-01-19 03:14:07 come out negative. --wide prints the full\n"
    "count instead.\n"
    "\n"
    "Options:\n"
    "  --wide      print the full 64-bit count of seconds\n"
    "  -p, --pair  print a line for every TEXT: the TEXT, a TAB and its seconds,\n"
    "              nothing after the TAB when it cannot be read, so results\n"
    "              pair with inputs line by line\n"
    "  --          end of options: every later argument is a TEXT\n"
    "  -h, --help  this text\n"
    "\n"
    "Examples:\n"
    "  sqlglean epoch '2005-07-14 10:30:00'            # 1121337000\n"
    "  sqlglean epoch --wide '2106-02-07 06:28:16'     # 4294967296\n"
    "  sqlglean epoch < stamps.txt > seconds.txt\n"
    "  printf '2005-07-14\\nsoon\\n' | sqlglean epoch --pair\n"
    "                        # 2005-07-14<TAB>1121299200, soon<TAB>\n"
    "  cut -s -f5 server.log | sqlglean epoch --pair  # the records' stamps\n"
    "\n"
    "A text that cannot be read is named on standard error, no line is printed\n"
    "for it (with --pair, its line has an empty second field), the other texts\n"
    "are still converted, and the exit status is 1.\n"
    "Exit status: 0 done; 1 a text could not be read, memory ran out, or output\n"
    "failed; 2 wrong usage.\n";

}  // namespace

// Topics are compared exactly and case-sensitively, and a null topic means the overview. An
// unknown topic prints nothing and returns false, so the caller can report it: "Format" returns
// false.
bool PrintHelp(const char* topic, std::FILE* to) {
  if (topic == nullptr) {
    std::fputs(kOverview, to);
  } else if (std::strcmp(topic, "format") == 0) {
    std::fputs(kFormatHelp, to);
  } else if (std::strcmp(topic, "epoch") == 0) {
    std::fputs(kEpochHelp, to);
  } else if (std::strcmp(topic, "log") == 0) {
    // The log page is declared outside this file, with the log command.
    std::fputs(kLogHelp, to);
  } else {
    return false;
  }
  return true;
}

// Written to standard output, like help printed on request, so it can be piped.
void PrintVersion() { std::printf("sqlglean %s\n", Version()); }

// Returns kExitUsage so that callers can return its result directly as the exit status.
int UsageError(const std::string& message) {
  // A message about one command ("format: ...") points at that command's help.
  const char* topic = "--help";
  // The prefixes differ from their first letter, so at most one matches. "epoch: bad option"
  // suggests 'sqlglean help epoch'; a message without a command prefix suggests 'sqlglean --help'.
  if (message.starts_with("format:")) topic = "help format";
  if (message.starts_with("epoch:")) topic = "help epoch";
  if (message.starts_with("log:")) topic = "help log";
  // Both lines go to standard error, so standard output holds only results.
  std::fprintf(stderr, "sqlglean: %s\nTry 'sqlglean %s'.\n", message.c_str(), topic);
  return kExitUsage;
}

std::optional<int> TakeCommandLine(Command command, const std::vector<std::string>& args,
                                   CommandOptions& options) {
  // A parse error is reported first: help is printed only when parsing succeeded.
  if (const std::optional<std::string> error = ParseCommandOptions(command, args, options)) {
    return UsageError(*error);
  }
  if (options.help) {
    // Uses PrintHelp's default output stream and ignores its result, since CommandName supplies
    // the topic for a known command.
    PrintHelp(CommandName(command));
    return kExitDone;
  }
  // No operands means one '-', so the command reads standard input as the overview promises.
  // Operands that were given, '-' included, stay as they are.
  if (options.operands.empty()) options.operands.push_back("-");
  return std::nullopt;
}

}  // namespace sqlglean::cli
