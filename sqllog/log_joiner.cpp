#include "sqllog/log_joiner.h"

#include <algorithm>
#include <utility>

namespace sqlglean::sqllog {

LogJoiner::LogJoiner(LogSink& sink, bool want_other)
    : sink_(sink), want_other_(want_other), latest_by_id_([this](std::uint64_t index) {
        return std::string_view(Held(index).id);
      }) {}

void LogJoiner::Statement(LogStatement&& statement) {
  if (held_.empty()) held_.resize(kOpenStatements + 1);
  const std::uint64_t index = received_++;
  held_bytes_ += statement.text_size;
  Held(index) = std::move(statement);
  latest_by_id_.Put(index);
  // Every later timing comes after statement index + 1 has started, so it
  // reaches back to index + 1 - kOpenStatements at most.
  while (oldest_ < received_ && !InReach(oldest_, index + 1)) HandOnOldest();
  while (held_bytes_ > kOpenBytes && received_ - oldest_ > 1) HandOnOldest();
}

void LogJoiner::HandOnOldest() {
  LogStatement& oldest = Held(oldest_);
  latest_by_id_.Remove(oldest_);
  held_bytes_ -= oldest.text_size;
  ++oldest_;
  // Handed on from where it is; the sink never comes back to the joiner.
  sink_.Statement(std::move(oldest));
}

void DecideTiming(const LogTimingLine& timing, LogStatement* statement, LogCounts& counts,
                  const std::function<void(std::uint64_t, LineUse)>& observer, bool want_other, LogSink& sink) {
  if (statement != nullptr) {
    AddTiming(*statement, timing.phase, timing.nanoseconds);
    ++counts.timing_lines;
    if (observer) observer(timing.line, LineUse::kTiming);
    return;
  }
  counts.CountOther(OtherLine::kUnmatchedTiming);
  if (observer) observer(timing.line, LineUse::kOther);
  if (want_other) sink.Other(timing.text, timing.line, OtherLine::kUnmatchedTiming);
}

void LogJoiner::Timing(const LogTimingLine& timing) {
  std::uint64_t latest = IdTable::kNone;
  if (!timing.by_session) {
    latest = latest_by_id_.Find(timing.id);
  } else {
    // The latest of its session among those held, as far as one reaches.
    for (std::uint64_t index = std::min(received_, timing.statements_before);
         index > oldest_ && InReach(index - 1, timing.statements_before); --index) {
      if (timing.id.empty() || Held(index - 1).session == timing.id) {
        latest = index - 1;
        break;
      }
    }
  }
  const bool in_reach = latest != IdTable::kNone && InReach(latest, timing.statements_before);
  DecideTiming(timing, in_reach ? &Held(latest) : nullptr, counts_, observer_, want_other_, sink_);
}

void LogJoiner::HandOnAll() {
  while (oldest_ < received_) HandOnOldest();
}

}  // namespace sqlglean::sqllog
