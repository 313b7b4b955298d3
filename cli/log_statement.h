#ifndef SIEBTIDY_CLI_LOG_STATEMENT_H_
#define SIEBTIDY_CLI_LOG_STATEMENT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace siebtidy::cli {

// One timed phase of a statement ("Execute", "Initial Fetch", ...). Times are
// kept as whole nanoseconds so that sums are exact.
struct LogTiming {
  std::string phase;
  std::int64_t nanoseconds = 0;
};

// A statement as the SQL log tells it: its header record, the text that
// follows, the bind values and the timing lines that name it.
struct LogStatement {
  const std::string* file = nullptr;  // the input's name, owned by the caller
  std::uint64_t line = 0;             // of the header record
  std::string kind;                   // "SELECT", "INSERT/UPDATE", "DELETE", ...
  std::string id;                     // the cursor id
  std::string stamp;                  // the header's time stamp, as written
  std::int64_t seconds = 0;           // the stamp, seconds since 1970
  // The value of placeholder :N at index N-1; nothing where no line gave one.
  std::vector<std::optional<std::string>> binds;
  std::vector<LogTiming> times;  // in the order the phases first appeared
  std::int64_t cost_nanoseconds = 0;  // the sum of the times
  // What the formatter gets: the header message, then each following line,
  // CR LF between them, the blank lines at the end left out.
  std::string text;
};

// Nanoseconds as seconds, for JSON and the report.
inline double Seconds(std::int64_t nanoseconds) { return static_cast<double>(nanoseconds) / 1e9; }

}  // namespace siebtidy::cli

#endif  // SIEBTIDY_CLI_LOG_STATEMENT_H_
