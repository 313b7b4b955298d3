// make_sql_log: writes a generated server SQL log to standard output, for the
// log command's timing (bench/cli-bench.sh) and for trying it out.
//
//   make_sql_log [--statements N] [--megabytes M] [--seed S] [--lf|--cr|--mixed]
//                [--whole] [--statements-only]
//
// --statements N    at least N statements (default 1000)
// --megabytes M     go on until the log holds M MiB
// --lf, --cr, --mixed  line ends (default CR LF)
// --whole           no lead-in before the first record, no cut last statement
// --statements-only write only the statements' texts, as `sqlglean format`
//                   reads them: what the log command tidies, without the rest
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "bench/corpus/sql_log.h"

namespace {

int Usage() {
  std::fputs("usage: make_sql_log [--statements N] [--megabytes M] [--seed S] [--lf|--cr|--mixed] [--whole]\n"
             "                    [--statements-only]\n",
             stderr);
  return 2;
}

bool ReadNumber(const char* text, std::uint64_t& number) {
  char* end = nullptr;
  number = std::strtoull(text, &end, 10);
  return end != text && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
  using namespace sqlglean::bench;
  SqlLogOptions options;
  bool statements_only = false;
  for (int k = 1; k < argc; ++k) {
    const std::string_view arg = argv[k];
    std::uint64_t number = 0;
    if ((arg == "--statements" || arg == "--megabytes" || arg == "--seed") &&
        (k + 1 >= argc || !ReadNumber(argv[k + 1], number))) {
      return Usage();
    }
    if (arg == "--statements") {
      options.statements = number;
      ++k;
    } else if (arg == "--megabytes") {
      options.min_bytes = number << 20;
      ++k;
    } else if (arg == "--seed") {
      options.seed = number;
      ++k;
    } else if (arg == "--lf") {
      options.line_ends = LineEnds::kLf;
    } else if (arg == "--cr") {
      options.line_ends = LineEnds::kCr;
    } else if (arg == "--mixed") {
      options.line_ends = LineEnds::kMixed;
    } else if (arg == "--whole") {
      options.lead_in = false;
      options.cut_last = false;
    } else if (arg == "--statements-only") {
      statements_only = true;
    } else {
      return Usage();
    }
  }
  bool failed = false;
  auto write = [&failed](std::string_view bytes) {
    if (!failed && std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) failed = true;
  };
  if (!statements_only) {
    WriteSqlLog(options, write);
  } else {
    WrittenLog written;
    WriteSqlLog(options, [](std::string_view) {}, &written);
    for (const WrittenStatement& statement : written.statements) {
      write(statement.text);
      write("\r\n");
    }
  }
  if (failed || std::fflush(stdout) != 0) {
    std::perror("make_sql_log: cannot write standard output");
    return 1;
  }
  return 0;
}
