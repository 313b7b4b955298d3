#include <cstdio>
#include <cstring>
#include <string>

#include "cli/commands.h"
#include "siebtidy/siebtidy.hpp"

namespace siebtidy::cli {
namespace {

constexpr char kOverview[] =
    "siebtidy - tidy SQL statements and time stamps from CRM server logs\n"
    "\n"
    "Usage:\n"
    "  siebtidy format [--lf] [FILE...]   tidy the SQL statements in FILEs\n"
    "  siebtidy epoch [--wide] [TEXT...]  time stamps to seconds since 1970\n"
    "  siebtidy help [format|epoch]       more on one command\n"
    "  siebtidy --version\n"
    "\n"
    "Examples:\n"
    "  siebtidy format statement.sql\n"
    "  grep -A40 'statement with ID' server.log | siebtidy format --lf\n"
    "  siebtidy epoch '2005-07-14 10:30:00'        # prints 1121337000\n"
    "  cut -c1-19 times.txt | siebtidy epoch --wide\n"
    "\n"
    "Exit status: 0 done, 1 an input could not be read or converted (the\n"
    "others still are), 2 wrong usage.\n";

constexpr char kFormatHelp[] =
    "Usage: siebtidy format [--lf] [FILE...]\n"
    "\n"
    "Tidies SQL statements copied from the SQL log: the header line (the one\n"
    "holding \"statement with ID\") is dropped and the select list is rewritten\n"
    "one column per line behind a TAB, sorted case-insensitively, a column that\n"
    "repeats an earlier one in another letter case dropped.\n"
    "\n"
    "Reads each FILE, or standard input when there is none or FILE is '-'. A\n"
    "file may hold several statements: a new one starts at each line holding\n"
    "\"statement with ID\"; a file without such lines is one statement. Each\n"
    "result is printed exactly as the library returns it (line ends CR LF),\n"
    "followed by a line end unless it ends with one.\n"
    "\n"
    "Options:\n"
    "  --lf        print LF line ends instead of CR LF\n"
    "  -h, --help  this text\n"
    "\n"
    "Examples:\n"
    "  siebtidy format statement.sql > tidy.sql\n"
    "  siebtidy format --lf a.sql b.sql | less\n"
    "  printf 'SELECT B, A FROM T' | siebtidy format --lf\n"
    "\n"
    "Exit status: 0 done; 1 a FILE could not be read (the others are still\n"
    "formatted) or output failed; 2 wrong usage.\n";

constexpr char kEpochHelp[] =
    "Usage: siebtidy epoch [--wide] [TEXT...]\n"
    "\n"
    "Reads time stamps and prints, one line each, the seconds from\n"
    "1970-01-01 00:00:00 on the same wall clock (no time zone). Without TEXT,\n"
    "each line of standard input is one time stamp.\n"
    "\n"
    "A time stamp is year-month-day with '-' (2005-07-14, 05-7-14, or 07-14 for\n"
    "the current year), optionally followed by a time: hours, minutes, seconds\n"
    "and milliseconds (10, 10:30, 10:30:00, 10:30:00.500), with AM or PM if you\n"
    "like (3 pm, PM 3:15). A time alone is taken on 1899-12-30. Blanks may\n"
    "stand around every part.\n"
    "\n"
    "The result is cut to a signed 32-bit number, as the library returns it:\n"
    "times after 2038-01-19 03:14:07 come out negative. --wide prints the full\n"
    "count instead.\n"
    "\n"
    "Options:\n"
    "  --wide      print the full 64-bit count of seconds\n"
    "  -h, --help  this text\n"
    "\n"
    "Examples:\n"
    "  siebtidy epoch '2005-07-14 10:30:00'            # 1121337000\n"
    "  siebtidy epoch --wide '2106-02-07 06:28:16'     # 4294967296\n"
    "  siebtidy epoch < stamps.txt > seconds.txt\n"
    "\n"
    "A text that cannot be read is named on standard error, no line is printed\n"
    "for it, the other texts are still converted, and the exit status is 1.\n"
    "Exit status: 0 done; 1 a text could not be read; 2 wrong usage.\n";

}  // namespace

void PrintHelp(const char* topic) {
  if (topic != nullptr && std::strcmp(topic, "format") == 0) {
    std::fputs(kFormatHelp, stdout);
  } else if (topic != nullptr && std::strcmp(topic, "epoch") == 0) {
    std::fputs(kEpochHelp, stdout);
  } else {
    std::fputs(kOverview, stdout);
  }
}

void PrintVersion() { std::printf("siebtidy %s\n", Version()); }

int UsageError(const std::string& message) {
  std::fprintf(stderr, "siebtidy: %s\nTry 'siebtidy --help'.\n", message.c_str());
  return kExitUsage;
}

}  // namespace siebtidy::cli
