#include "cli/log_joiner.h"

#include <utility>

namespace siebtidy::cli {

LogJoiner::LogJoiner(LogSink& sink, bool want_other)
    : sink_(sink), want_other_(want_other), latest_by_id_([this](std::uint64_t index) {
        return std::string_view(held_[index - held_.front().index].statement.id);
      }) {}

void LogJoiner::Statement(LogStatement&& statement) {
  const std::uint64_t index = received_++;
  held_bytes_ += statement.text_size;
  held_.push_back({std::move(statement), index});
  latest_by_id_.Put(index);
  // Every later timing comes after statement index + 1 has started, so it
  // reaches back to index + 1 - kOpenStatements at most.
  while (!held_.empty() && held_.front().index + kOpenStatements < index + 1) HandOnOldest();
  while (held_bytes_ > kOpenBytes && held_.size() > 1) HandOnOldest();
}

void LogJoiner::HandOnOldest() {
  Held& oldest = held_.front();
  latest_by_id_.Remove(oldest.index);
  held_bytes_ -= oldest.statement.text_size;
  // Handed on from where it is; the sink never comes back to the joiner.
  sink_.Statement(std::move(oldest.statement));
  held_.pop_front();
}

void LogJoiner::Timing(const LogTimingLine& timing) {
  const std::uint64_t latest = latest_by_id_.Find(timing.id);
  if (latest != IdTable::kNone && latest + kOpenStatements >= timing.statements_before) {
    LogStatement& statement = held_[latest - held_.front().index].statement;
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
