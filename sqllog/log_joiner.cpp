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
  gone_.Started(index + 1);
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
    if (timing.record) ++counts.timing_records;
    if (observer) observer(timing.line, LineUse::kTiming);
    return;
  }
  counts.CountOther(OtherLine::kUnmatchedTiming);
  if (observer) observer(timing.line, LineUse::kOther);
  if (want_other) sink.Other(timing.text, timing.line, OtherLine::kUnmatchedTiming);
}

std::uint64_t LogJoiner::FindHeld(const LogTimingLine& timing) {
  if (!timing.by_session) return latest_by_id_.Find(timing.id);
  // The latest of its session among those held, as far as one reaches.
  for (std::uint64_t index = std::min(received_, timing.statements_before);
       index > oldest_ && InReach(index - 1, timing.statements_before); --index) {
    if (timing.id.empty() || Held(index - 1).session == timing.id) return index - 1;
  }
  return IdTable::kNone;
}

void GoneStatements::Remember(std::uint64_t index, const LogStatement& statement) {
  gone_.push_back(Gone{index, statement.file, statement.line, statement.kind, statement.id, statement.session});
}

void GoneStatements::Started(std::uint64_t started) {
  std::size_t out = 0;
  while (out < gone_.size() && !InReach(gone_[out].index, started)) ++out;
  if (out > 0) gone_.erase(gone_.begin(), gone_.begin() + static_cast<std::ptrdiff_t>(out));
}

// A timing for a statement handed on at a pause goes to the sink as such.
bool GoneStatements::Late(const LogTimingLine& timing, LogSink& sink, LogCounts& counts,
                          const std::function<void(std::uint64_t, LineUse)>& observer) {
  for (auto gone = gone_.rbegin(); gone != gone_.rend(); ++gone) {
    if (!InReach(gone->index, timing.statements_before)) break;
    const bool names_it = timing.by_session ? timing.id.empty() || gone->session == timing.id : gone->id == timing.id;
    if (!names_it) continue;
    sink.LateTiming(LogLateTiming{gone->file, gone->line, gone->kind, gone->id, timing.phase, timing.nanoseconds,
                                  timing.line});
    ++counts.timing_lines;
    if (timing.record) ++counts.timing_records;
    if (observer) observer(timing.line, LineUse::kTiming);
    return true;
  }
  return false;
}

void LogJoiner::Timing(const LogTimingLine& timing) {
  const std::uint64_t latest = FindHeld(timing);
  const bool in_reach = latest != IdTable::kNone && InReach(latest, timing.statements_before);
  // A later statement with its id or session is held: the gone one is not the latest.
  if (!in_reach && latest == IdTable::kNone && gone_.Late(timing, sink_, counts_, observer_)) return;
  DecideTiming(timing, in_reach ? &Held(latest) : nullptr, counts_, observer_, want_other_, sink_);
}

void LogJoiner::HandOnAll(bool remember) {
  while (oldest_ < received_) {
    if (remember) gone_.Remember(oldest_, Held(oldest_));
    HandOnOldest();
  }
}

}  // namespace sqlglean::sqllog
