#include "cli/log_joiner.h"

#include <utility>

namespace siebtidy::cli {

void LogJoiner::Statement(LogStatement&& statement) {
  const std::uint64_t index = received_++;
  held_bytes_ += statement.text_size;
  latest_by_id_[statement.id] = index;
  held_.push_back({std::move(statement), index});
  // Every later timing comes after statement index + 1 has started, so it
  // reaches back to index + 1 - kOpenStatements at most.
  while (!held_.empty() && held_.front().index + kOpenStatements < index + 1) HandOnOldest();
  while (held_bytes_ > kOpenBytes && held_.size() > 1) HandOnOldest();
}

void LogJoiner::HandOnOldest() {
  Held oldest = std::move(held_.front());
  held_.pop_front();
  held_bytes_ -= oldest.statement.text_size;
  const auto latest = latest_by_id_.find(oldest.statement.id);
  if (latest != latest_by_id_.end() && latest->second == oldest.index) latest_by_id_.erase(latest);
  sink_.Statement(std::move(oldest.statement));
}

void LogJoiner::Timing(const LogTimingLine& timing) {
  const auto latest = latest_by_id_.find(timing.id);
  if (latest != latest_by_id_.end() && latest->second + kOpenStatements >= timing.statements_before &&
      !held_.empty() && latest->second >= held_.front().index) {
    LogStatement& statement = held_[latest->second - held_.front().index].statement;
    AddTiming(statement, timing.phase, timing.nanoseconds);
    statement.output.clear();  // written before this timing came
    ++counts_.timing_lines;
    if (observer_) observer_(timing.line, LineUse::kTiming);
    return;
  }
  counts_.CountOther(OtherLine::kUnmatchedTiming);
  if (observer_) observer_(timing.line, LineUse::kOther);
  if (want_other_) sink_.Other(timing.text, timing.line, OtherLine::kUnmatchedTiming);
}

void LogJoiner::HandOnAll() {
  while (!held_.empty()) HandOnOldest();
}

}  // namespace siebtidy::cli
