#include "cli/log_blocks.h"

#include "cli/log_id_table.h"
#include "cli/log_lines.h"
#include "cli/log_record.h"

namespace siebtidy::cli {

std::size_t LastBlockStart(std::string_view text, bool at_end) {
  std::size_t search_to = text.size();
  while (search_to > 0) {
    const std::size_t mark = text.rfind(kStatementMark, search_to - 1);
    if (mark == std::string_view::npos) return std::string_view::npos;
    const std::size_t before = text.find_last_of("\r\n", mark);
    if (before == std::string_view::npos) return std::string_view::npos;  // the first line: no cut there
    const std::size_t line_start = before + 1;
    search_to = line_start;
    std::size_t line_end = text.find_first_of("\r\n", mark);
    if (line_end == std::string_view::npos) {
      if (!at_end) continue;  // the line may go on
      line_end = text.size();
    }
    const std::string_view line = text.substr(line_start, line_end - line_start);
    StampReader stamps;
    const std::optional<LogRecordLine> record = ParseRecordLine(line, stamps);
    if (record && !ParseBindLine(record->message) && !ParseTimingLine(record->message) &&
        ParseStatementHeader(record->message)) {
      return line_start;
    }
  }
  return std::string_view::npos;
}

namespace {

// Keeps a block's statements. A timing whose id names a statement of the
// block is decided here, by the rule LogJoiner follows; the others are left
// to the joiner, which knows the blocks before.
struct BlockEvents : LogReaderEvents {
  BlockEvents(LogBlockResult& result, bool want_other, bool observe)
      : result(result), want_other(want_other), observe(observe), latest_by_id([&result](std::uint64_t index) {
          return std::string_view(result.statements[index].id);
        }) {}

  void Statement(LogStatement&& statement) override {
    bytes_before.push_back(bytes_before.back() + statement.text_size);
    result.statements.push_back(std::move(statement));
    latest_by_id.Put(result.statements.size() - 1);
  }

  void Timing(LogTimingLine timing) override {
    const std::uint64_t latest = latest_by_id.Find(timing.id);
    if (latest == IdTable::kNone) {
      result.timings.push_back(std::move(timing));
      return;
    }
    // The joiner has been given every statement but the latest: the target
    // is gone if it lies more than kOpenStatements back, or if it and the
    // statements given after it hold more than kOpenBytes of text.
    const auto target = static_cast<std::size_t>(latest);
    const std::size_t last_given = static_cast<std::size_t>(timing.statements_before) - 2;
    const bool in_reach = target + kOpenStatements >= timing.statements_before &&
                          (last_given == target || bytes_before[last_given + 1] - bytes_before[target] <= kOpenBytes);
    if (in_reach) {
      AddTiming(result.statements[target], timing.phase, timing.nanoseconds);
      ++decided.timing_lines;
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
  IdTable latest_by_id;  // id to its latest statement so far
  std::vector<std::size_t> bytes_before{0};  // text bytes of the statements before each
  LogCounts decided;  // the timing lines decided here
};

}  // namespace

LogBlockResult ReadLogBlock(std::string_view block, const std::string* file, bool want_other, bool observe) {
  LogBlockResult result;
  result.statements.reserve(block.size() / 512 + 4);  // about what a statement takes in a log
  BlockEvents events(result, want_other, observe);
  LogReader reader(file, events, want_other);
  reader.set_lines_stay(true);  // the block is held whole: texts are put together once
  if (observe) {
    reader.set_line_observer([&result](std::uint64_t number, LineUse use) { result.uses.emplace_back(number, use); });
  }
  SplitLines(block, [&reader](std::string_view text, std::uint64_t number, bool has_tab) {
    reader.Line(text, number, has_tab);
  });
  reader.Finish();
  result.counts = reader.counts();
  result.counts += events.decided;
  return result;
}

void ShiftLines(LogBlockResult& block, std::uint64_t lines_before) {
  for (LogStatement& statement : block.statements) statement.line += lines_before;
  for (LogTimingLine& timing : block.timings) timing.line += lines_before;
  for (LogBlockOther& other : block.others) other.line += lines_before;
  for (auto& use : block.uses) use.first += lines_before;
}

void LogBlockJoiner::Add(LogBlockResult& block) {
  counts_ += block.counts;
  std::size_t given = 0;
  std::size_t others = 0;
  std::size_t uses = 0;
  // Other lines and observed uses go out in line order, with the joiner's
  // verdicts on timing lines in their places.
  auto up_to = [&](std::uint64_t line) {
    for (; others < block.others.size() && block.others[others].line < line; ++others) {
      const LogBlockOther& other = block.others[others];
      sink_.Other(other.text, other.line, other.kind);
    }
    for (; uses < block.uses.size() && block.uses[uses].first < line; ++uses) {
      if (observer_) observer_(block.uses[uses].first, block.uses[uses].second);
    }
  };
  auto give = [&](std::size_t until) {
    for (; given < until; ++given) joiner_.Statement(std::move(block.statements[given]));
  };
  for (LogTimingLine& timing : block.timings) {
    // Every statement started before the timing but the latest has gone on.
    if (timing.statements_before > 1) give(static_cast<std::size_t>(timing.statements_before - 1));
    up_to(timing.line);
    timing.statements_before += statements_;
    joiner_.Timing(timing);
  }
  give(block.statements.size());
  up_to(UINT64_MAX);
  statements_ += block.statements.size();
}

}  // namespace siebtidy::cli
