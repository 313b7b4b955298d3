#ifndef SQLGLEAN_SQLLOG_LOG_STATEMENT_H_
#define SQLGLEAN_SQLLOG_LOG_STATEMENT_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sqlglean::sqllog {

// A time stamp as written. A stamp field is never longer than
// kMaxStampSize (LooksLikeStamp), so it is kept in place, not on the heap.
inline constexpr std::size_t kMaxStampSize = 40;
class StampText {
 public:
  StampText() = default;
  StampText(std::string_view text) { *this = text; }  // NOLINT: a stamp is text
  StampText& operator=(std::string_view text) {
    size_ = static_cast<std::uint8_t>(std::min(text.size(), kMaxStampSize));
    std::copy_n(text.data(), size_, text_);
    return *this;
  }
  operator std::string_view() const { return {text_, size_}; }  // NOLINT: a stamp is text
  friend bool operator==(const StampText& a, std::string_view b) { return std::string_view(a) == b; }
  friend std::ostream& operator<<(std::ostream& out, const StampText& stamp) {
    return out << std::string_view(stamp);
  }

 private:
  char text_[kMaxStampSize] = {};
  std::uint8_t size_ = 0;
};

// One timed phase of a statement ("Execute", "Initial Fetch", ...). Times are
// kept as whole nanoseconds so that sums are exact.
struct LogTiming {
  std::string phase;
  std::int64_t nanoseconds = 0;
};

// A bind value and the placeholder it belongs to (:number).
struct LogBind {
  std::uint32_t number = 0;
  std::string value;
  friend bool operator==(const LogBind&, const LogBind&) = default;
};

// Where phases are found by name once a statement has many: a cache of the
// times' places, so a copy starts without it and builds its own.
class PhaseIndex {
 public:
  PhaseIndex() = default;
  PhaseIndex(const PhaseIndex&) {}
  PhaseIndex& operator=(const PhaseIndex&) {
    places_.reset();
    return *this;
  }
  PhaseIndex(PhaseIndex&&) noexcept = default;
  PhaseIndex& operator=(PhaseIndex&&) noexcept = default;

  // The place of `phase` among `times`, or times.size().
  std::size_t Find(const std::vector<LogTiming>& times, std::string_view phase);
  void Added(const std::vector<LogTiming>& times);

 private:
  static constexpr std::size_t kSearchedInLine = 8;  // the usual phases are a handful
  std::unique_ptr<std::unordered_map<std::string, std::size_t>> places_;
};

// A statement as the SQL log tells it: its header record, the text that
// follows, the bind values and the timing lines that name it.
struct LogStatement {
  const std::string* file = nullptr;  // the input's name, owned by the caller
  std::uint64_t line = 0;             // of the header record
  std::string kind;                   // "SELECT", "INSERT/UPDATE", "DELETE", ...
  std::string id;                     // the cursor id (empty where the log gave none)
  std::string session;                // the session field of its record, where records have one
  // No header gave its stamp and no record followed it where it was read
  // (a block's end): the next record's stamp, once known, is its own.
  bool stamp_follows = false;
  StampText stamp;                    // the header's time stamp, as written
  std::int64_t seconds = 0;           // the stamp, seconds since 1970
  // The bind values by rising number, one for each number a line gave:
  // kept by their numbers, so a lone ":9999" takes one entry.
  std::vector<LogBind> binds;
  std::vector<LogTiming> times;  // in the order the phases first appeared
  PhaseIndex phase_index;        // of times, once there are many
  std::int64_t cost_nanoseconds = 0;  // the sum of the times
  // What the formatter gets: the header message, then each following line,
  // CR LF between them, the blank lines at the end left out. Its own, or
  // where the log's bytes are held whole and already read so, a stretch of
  // them (held_text). Whoever tidies the statement may empty both.
  std::string text;
  std::string_view held_text;
  std::size_t text_size = 0;  // the text's size, kept when it is gone
  // The timing lines added to it so far: whoever made something of the
  // statement before the last of them came can tell it is out of date.
  std::uint32_t timing_lines = 0;
};

inline std::string_view Text(const LogStatement& statement) {
  return statement.held_text.data() != nullptr ? statement.held_text : std::string_view(statement.text);
}

// Costs add up without wrapping: times are never negative, and a sum beyond
// what 63 bits of nanoseconds hold (292 years) stays at the largest one.
inline std::int64_t AddNanoseconds(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  return __builtin_add_overflow(a, b, &sum) ? (b < 0 ? INT64_MIN : INT64_MAX) : sum;
}

inline std::size_t PhaseIndex::Find(const std::vector<LogTiming>& times, std::string_view phase) {
  if (!places_) {
    if (times.size() <= kSearchedInLine) {
      for (std::size_t k = 0; k < times.size(); ++k) {
        if (times[k].phase == phase) return k;
      }
      return times.size();
    }
    places_ = std::make_unique<std::unordered_map<std::string, std::size_t>>();
    for (std::size_t k = 0; k < times.size(); ++k) places_->emplace(times[k].phase, k);
  }
  const auto found = places_->find(std::string(phase));
  return found == places_->end() ? times.size() : found->second;
}

inline void PhaseIndex::Added(const std::vector<LogTiming>& times) {
  if (places_) places_->emplace(times.back().phase, times.size() - 1);
}

// Adds a phase time: to the phase when it is there already, else as a new one.
inline void AddTiming(LogStatement& statement, std::string_view phase, std::int64_t nanoseconds) {
  std::size_t place = statement.phase_index.Find(statement.times, phase);
  if (place == statement.times.size()) {
    // Room for the usual phases at once, not grown one by one.
    if (statement.times.capacity() == 0) statement.times.reserve(4);
    statement.times.emplace_back().phase.assign(phase.data(), phase.size());
    statement.phase_index.Added(statement.times);
  }
  LogTiming& found = statement.times[place];
  found.nanoseconds = AddNanoseconds(found.nanoseconds, nanoseconds);
  statement.cost_nanoseconds = AddNanoseconds(statement.cost_nanoseconds, nanoseconds);
  ++statement.timing_lines;
}

// The value of placeholder :number, or null.
inline const std::string* FindBind(const LogStatement& statement, std::uint32_t number) {
  const auto found = std::lower_bound(statement.binds.begin(), statement.binds.end(), number,
                                      [](const LogBind& bind, std::uint32_t n) { return bind.number < n; });
  return found != statement.binds.end() && found->number == number ? &found->value : nullptr;
}

// Gives placeholder :number its value (the last line for a number holds);
// the place of the value.
inline std::string& SetBind(LogStatement& statement, std::uint32_t number, std::string_view value) {
  auto& binds = statement.binds;
  // Room for a few values at once, not grown one by one.
  if (binds.capacity() == 0) binds.reserve(4);
  // Numbers mostly come rising: the end is tried first.
  auto found = binds.end();
  if (!binds.empty() && binds.back().number >= number) {
    found = std::lower_bound(binds.begin(), binds.end(), number,
                             [](const LogBind& bind, std::uint32_t n) { return bind.number < n; });
  }
  if (found == binds.end() || found->number != number) found = binds.insert(found, LogBind{number, {}});
  found->value.assign(value.data(), value.size());
  return found->value;
}

// How statements rank wherever the costliest are kept (--slowest, the
// report's timeline): the costlier first; of equal costs the earlier, by
// its place among the statements handed on.
inline bool CostlierFirst(std::int64_t cost_nanoseconds, std::uint64_t order, std::int64_t other_cost_nanoseconds,
                          std::uint64_t other_order) {
  if (cost_nanoseconds != other_cost_nanoseconds) return cost_nanoseconds > other_cost_nanoseconds;
  return order < other_order;
}

// Nanoseconds as seconds, for JSON and the report.
inline double Seconds(std::int64_t nanoseconds) { return static_cast<double>(nanoseconds) / 1e9; }

}  // namespace sqlglean::sqllog

#endif  // SQLGLEAN_SQLLOG_LOG_STATEMENT_H_
