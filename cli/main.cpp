// sqlglean: the command line. See `sqlglean --help`.
#include <algorithm>
#include <clocale>
#include <cstdio>
#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/resource.h>
#endif
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/log_command.h"
#include "cli/message_text.h"
#include "io/text_block.h"

namespace {

int Run(int argc, char** argv) {
  using namespace sqlglean::cli;
  if (argc < 2) {  // a usage error: the overview goes to standard error
    PrintHelp(nullptr, stderr);
    return kExitUsage;
  }
  const std::string command = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "--help" || command == "-h" || command == "help") {
    if (PrintHelp(args.empty() ? nullptr : args[0].c_str())) return kExitDone;
    return UsageError("no help on " + QuoteForMessage(args[0]) + "; the commands are format, epoch and log");
  }
  if (command == "--version" || command == "-V") {
    if (!args.empty()) return UsageError(command + " takes no arguments, not " + QuoteForMessage(args[0]));
    PrintVersion();
    return kExitDone;
  }
  if (command == "format") return RunFormat(args);
  if (command == "epoch") return RunEpoch(args);
  if (command == "log") return RunLog(args);
  if (command.starts_with('-')) {
    return UsageError(QuoteForMessage(command) + " is no command; options follow the command: sqlglean format " +
                      command + " FILE... (the commands are format, epoch and log)");
  }
  return UsageError("unknown command " + QuoteForMessage(command));
}

}  // namespace

int main(int argc, char** argv) {
#if defined(__GLIBC__)
  // Blocks (io::kBlockBytes) and their results are kept on the heap rather
  // than mapped and unmapped for every one, so they cost no page faults. A
  // block of io::kMappedBlockBytes or more belongs to one very long
  // statement: mapped, it holds only the pages written, and its pages go
  // back when it is freed, where on the heap a vector grown by doubling
  // would leave every smaller copy resident.
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(sqlglean::io::kMappedBlockBytes));
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  // Each thread's own heap takes 64 MiB of address space up front. Under an
  // address-space limit (ulimit -v) eight of them took all of 500 MB: the
  // threads' allocations failed and retried through the kernel for minutes,
  // and statements were left out that one heap would have held. Their
  // heaps together take at most a quarter of the limit.
  constexpr rlim_t kHeapReserve = rlim_t{64} << 20;
  if (rlimit limit{}; getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    mallopt(M_ARENA_MAX, static_cast<int>(std::max<rlim_t>(1, std::min<rlim_t>(limit.rlim_cur / (4 * kHeapReserve), 64))));
  }
#endif
  // The locale's encoding is what UTF-16 input is converted to, and what
  // messages may print as it is; the C library's own messages (the reason a
  // file cannot be opened) come in the user's language. Only those two
  // categories are taken from the environment: the others would cost a
  // file each at start-up, and numbers are always printed the same way.
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_MESSAGES, "");
  // The commands report what fails with each input and go on; what still
  // arrives here ends the program with a message, never an abort.
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("sqlglean: out of memory\n", stderr);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "sqlglean: %s\n", error.what());
  }
  return sqlglean::cli::kExitInputFailed;
}
