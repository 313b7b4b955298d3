#include "sqllog/log_blocks.h"

#include <algorithm>
#include <cstring>

#include "io/line_splitter.h"
#include "io/run_start.h"
#include "sqllog/log_id_table.h"
#include "sqllog/log_record.h"

namespace sqlglean::sqllog {

bool IsBlockStartLine(std::string_view line) {
  StampReader stamps;
  const std::optional<LogRecordLine> record = ParseRecordLine(line, stamps);
  return record && !ParseBindLine(record->message) && !ParseTimingLine(record->message) &&
         ParseStatementHeader(record->message);
}

std::size_t LastBlockStart(std::string_view text, bool at_end) {
  io::RunStartSearch search(kLogBlockStartRule);
  const std::size_t start = search.Last(text, at_end);
  return start == 0 ? std::string_view::npos : start;
}

std::uint64_t LatestOfSession(const std::vector<LogStatement>& statements, const LogTimingLine& timing,
                              std::uint64_t first) {
  // Statements started before the timing, newest first, as far as one reaches.
  std::uint64_t index = std::min<std::uint64_t>(timing.statements_before, first + statements.size());
  while (index > first && InReach(index - 1, timing.statements_before)) {
    --index;
    const LogStatement& statement = statements[index - first];
    if (timing.id.empty() || statement.session == timing.id) return index - first;
  }
  return IdSlots::kNone;
}

namespace {

// Keeps a block's statements. A timing whose id names a statement of the
// block is decided here, by the rule LogJoiner follows; the others are left
// to the joiner, which knows the blocks before.
struct BlockEvents : LogReaderEvents {
  BlockEvents(LogBlockResult& result, bool want_other, bool observe)
      : result(result), want_other(want_other), observe(observe) {}

  void Statement(LogStatement&& statement) override {
    result.statements.push_back(std::move(statement));
    StatementInPlace();
  }

  // Built where it stays: no statement moved from the reader to the block.
  LogStatement* PlaceForStatement() override { return &result.statements.emplace_back(); }

  void StatementInPlace() override {
    bytes_before.push_back(bytes_before.back() + result.statements.back().text_size);
    result.ids.Put(result.statements.size() - 1, IdsOf(result.statements));
  }

  void Timing(LogTimingLine timing) override {
    const std::uint64_t latest = timing.by_session ? LatestOfSession(result.statements, timing)
                                                   : result.ids.Find(timing.id, IdsOf(result.statements));
    if (latest == IdSlots::kNone) {
      result.timings.push_back(std::move(timing));
      return;
    }
    // The joiner has been given every statement but the latest: the target
    // is gone if it lies more than kOpenStatements back, or if it and the
    // statements given after it hold more than kOpenBytes of text.
    const auto target = static_cast<std::size_t>(latest);
    const std::size_t last_given = static_cast<std::size_t>(timing.statements_before) - 2;
    const bool in_reach = InReach(target, timing.statements_before) &&
                          (last_given == target || bytes_before[last_given + 1] - bytes_before[target] <= kOpenBytes);
    if (in_reach) {
      AddTiming(result.statements[target], timing.phase, timing.nanoseconds);
      ++decided.timing_lines;
      if (timing.record) ++decided.timing_records;
    } else {
      decided.CountOther(OtherLine::kUnmatchedTiming);
      if (want_other) result.others.push_back({timing.line, OtherLine::kUnmatchedTiming, std::move(timing.text)});
    }
    if (observe) result.uses.emplace_back(timing.line, in_reach ? LineUse::kTiming : LineUse::kOther);
  }

  void Other(std::string_view line, std::uint64_t number, OtherLine kind) override {
    result.others.push_back({number, kind, std::string(line)});
  }

  LogBlockResult& result;
  bool want_other;
  bool observe;
  std::vector<std::size_t> bytes_before{0};  // text bytes of the statements before each
  LogCounts decided;  // the timing lines decided here
};

// Hands the block's lines to the reader. Where a statement's text lies in
// place, the lines up to the next one holding a TAB (the first that may be a
// record) go in one call: most of a log's lines are statement text.
void ReadBlockLines(std::string_view block, LogReader& reader) {
  const char* at = block.data();
  const char* const end = at + block.size();
  const char* one_by_one_until = at;  // where lines in one call were refused
  const char* next_tab = nullptr;     // the first TAB at or after it (or the end), once looked for
  std::uint64_t number = 0;
  while (at < end) {
    if (at >= one_by_one_until && reader.takes_plain_lines()) {
      // Each byte is looked through for a TAB once, however long its line.
      if (next_tab == nullptr || next_tab < at) {
        const auto* tab = static_cast<const char*>(std::memchr(at, '\t', static_cast<std::size_t>(end - at)));
        next_tab = tab != nullptr ? tab : end;
      }
      // The start of its line.
      const std::string_view before(at, static_cast<std::size_t>(next_tab - at));
      const std::size_t line_end = io::FindLastLineEnd(before);
      const char* const stop = line_end == std::string_view::npos ? at : at + line_end + 1;
      if (stop > at) {
        const std::uint64_t taken = reader.PlainLines(std::string_view(at, static_cast<std::size_t>(stop - at)), number + 1);
        if (taken > 0) {
          number += taken;
          at = stop;
          continue;
        }
        one_by_one_until = stop;
      }
    }
    const io::LineStep step = io::StepLine(at, end);
    reader.Line(step.line, ++number, step.tab);
    at = step.next;
  }
}

}  // namespace

LogBlockResult ReadLogBlock(std::string_view block, const std::string* file, bool want_other, bool observe) {
  LogBlockResult result;
  result.statements.reserve(block.size() / 512 + 4);  // about what a statement takes in a log
  // As many ids as a usual block holds; a block of a few long statements
  // takes no more.
  result.ids.Reserve(std::min<std::size_t>(result.statements.capacity(), 1024));
  BlockEvents events(result, want_other, observe);
  LogReader reader(file, events, want_other);
  reader.set_lines_stay(true);  // the block is held whole: texts are put together once
  if (observe) {
    reader.set_line_observer([&result](std::uint64_t number, LineUse use) { result.uses.emplace_back(number, use); });
  }
  ReadBlockLines(block, reader);
  reader.Finish();
  result.counts = reader.counts();
  result.counts += events.decided;
  return result;
}

bool LastStatementHasTiming(std::string_view text) {
  const LogBlockResult read = ReadLogBlock(text, nullptr, false, false);
  return !read.statements.empty() && !read.statements.back().times.empty();
}

void ShiftLines(LogBlockResult& block, std::uint64_t lines_before) {
  for (LogStatement& statement : block.statements) statement.line += lines_before;
  for (LogTimingLine& timing : block.timings) timing.line += lines_before;
  for (LogBlockOther& other : block.others) other.line += lines_before;
  for (auto& use : block.uses) use.first += lines_before;
}

void LogBlockJoiner::Add(LogBlockResult& block) {
  counts_ += block.counts;
  // A statement without its header at the end of the block before takes its
  // stamp from the record this block starts with (a header, as blocks start).
  if (!held_.empty() && !held_.back().statements.empty() && held_.back().statements.back().stamp_follows &&
      !block.statements.empty()) {
    LogStatement& waiting = held_.back().statements.back();
    const LogStatement& next = block.statements.front();
    waiting.stamp = next.stamp;
    waiting.seconds = next.seconds;
    if (waiting.session.empty()) waiting.session = next.session;
    waiting.stamp_follows = false;
  }
  const std::uint64_t first = received_;  // the statements of the blocks before
  const bool holds_statements = !block.statements.empty();
  if (holds_statements) {
    held_.push_back(Held{std::move(block.statements), std::move(block.made), std::move(block.ids), first});
  }
  std::size_t others = 0;
  std::size_t uses = 0;
  // Other lines and observed uses go out in line order, with the verdicts on
  // timing lines in their places.
  auto up_to = [&](std::uint64_t line) {
    for (; others < block.others.size() && block.others[others].line < line; ++others) {
      const LogBlockOther& other = block.others[others];
      sink_.Other(other.text, other.line, other.kind);
    }
    for (; uses < block.uses.size() && block.uses[uses].first < line; ++uses) {
      if (observer_) observer_(block.uses[uses].first, block.uses[uses].second);
    }
  };
  for (LogTimingLine& timing : block.timings) {
    // Every statement started before the timing but the latest has been
    // received: the latest is of this block, and names another id.
    if (timing.statements_before > 1) Receive(static_cast<std::size_t>(timing.statements_before - 1));
    up_to(timing.line);
    timing.statements_before += first;
    Timing(timing, holds_statements);
  }
  if (holds_statements) Receive(held_.back().statements.size());
  up_to(UINT64_MAX);
}

void LogBlockJoiner::Receive(std::size_t until) {
  const Held& newest = held_.back();
  for (std::uint64_t index = received_; index < newest.first + until; ++index) {
    received_ = index + 1;
    held_bytes_ += newest.statements[index - newest.first].text_size;
    // Every later timing comes after statement index + 1 has started, so it
    // reaches back to index + 1 - kOpenStatements at most.
    while (oldest_ < received_ && !InReach(oldest_, index + 1)) HandOnOldest();
    while (held_bytes_ > kOpenBytes && received_ - oldest_ > 1) HandOnOldest();
    gone_.Started(received_);
  }
}

void LogBlockJoiner::HandOnOldest() {
  Held& front = held_.front();
  held_bytes_ -= front.statements[oldest_ - front.first].text_size;
  ++oldest_;
  // The latest statement received is always held, so the block being
  // received never goes here.
  if (oldest_ == front.first + front.statements.size()) {
    sink_.Statements(std::move(front.statements), std::move(front.made));
    held_.pop_front();
  }
}

void LogBlockJoiner::Timing(const LogTimingLine& timing, bool newest_is_current) {
  // The block the timing is in has no statement with its id before it: the
  // latest held with the id is in a block before.
  LogStatement* target = nullptr;
  bool named = false;  // by a statement held
  auto block = held_.end();
  if (newest_is_current) --block;
  while (block != held_.begin()) {
    --block;
    const std::uint64_t found = timing.by_session ? LatestOfSession(block->statements, timing, block->first)
                                                  : block->ids.Find(timing.id, IdsOf(block->statements));
    if (found == IdSlots::kNone) continue;
    const std::uint64_t index = block->first + found;
    named = index >= oldest_;
    // Not handed on, and in reach.
    if (index >= oldest_ && InReach(index, timing.statements_before)) target = &block->statements[found];
    break;
  }
  // One handed on at a pause, with no later one held that it names.
  if (target == nullptr && !named && gone_.Late(timing, sink_, counts_, observer_)) return;
  DecideTiming(timing, target, counts_, observer_, want_other_, sink_);
}

void LogBlockJoiner::Pause() {
  // Those of the oldest block before oldest_ are out of reach already.
  for (const Held& block : held_) {
    for (std::uint64_t index = std::max(block.first, oldest_); index < block.first + block.statements.size(); ++index) {
      gone_.Remember(index, block.statements[index - block.first]);
    }
  }
  Finish();
}

void LogBlockJoiner::Finish() {
  for (Held& block : held_) sink_.Statements(std::move(block.statements), std::move(block.made));
  held_.clear();
  oldest_ = received_;
  held_bytes_ = 0;
}

}  // namespace sqlglean::sqllog
