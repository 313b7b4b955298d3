/*
 * Splits a SQL log into statements and hands them to a LogSink in the order of their headers. Each
 * line is first tried as a record. A line that is not a record either extends the current
 * statement's text or is counted as an other line. A record is tried as a bind, then a timing,
 * then a statement header. Open statements wait in a deque, indexed by id for timings. HandOn,
 * Pause and Finish pass the oldest of them to the sink. LogCounts totals every line by use, and
 * its += merges the counts of several readers.
 */
#include "cli/log_reader.h"

#include <utility>

namespace siebtidy::cli {
namespace {

// Blank as the formatter counts it: every byte a space or a control byte.
bool IsBlank(std::string_view line) {
  // Bytes are compared as unsigned, so tab and space are blank, while bytes of 0x80 and above
  // (UTF-8 text) are not.
  for (char c : line) {
    if (static_cast<unsigned char>(c) > ' ') return false;
  }
  return true;
}

}  // namespace

LogCounts& LogCounts::operator+=(const LogCounts& more) {
  lines += more.lines;
  records += more.records;
  statements += more.statements;
  statement_lines += more.statement_lines;
  bind_lines += more.bind_lines;
  timing_lines += more.timing_lines;
  other_lines += more.other_lines;
  for (int k = 0; k < kOtherLineKinds; ++k) other_by_kind[k] += more.other_by_kind[k];
  return *this;
}

// Each statement sits behind a unique_ptr, so the pointers in by_id_ and latest_ stay valid as the
// deque grows and shrinks.
struct LogReader::Open {
  LogStatement statement;
};

LogReader::LogReader(const std::string* file, LogSink& sink, bool want_other)
    : file_(file), sink_(sink), want_other_(want_other) {}

LogReader::~LogReader() = default;

void LogReader::Use(std::uint64_t number, LineUse use) {
  if (observer_) observer_(number, use);
}

// Counts are kept whether or not other lines are wanted; the sink sees the line only with
// want_other_.
void LogReader::CountOther(std::string_view line, std::uint64_t number, OtherLine kind) {
  ++counts_.other_lines;
  ++counts_.other_by_kind[static_cast<int>(kind)];
  Use(number, LineUse::kOther);
  if (want_other_) sink_.Other(line, number, kind);
}

void LogReader::Line(std::string_view line, std::uint64_t number) {
  ++counts_.lines;
  const std::optional<LogRecordLine> record = ParseRecordLine(line, stamps_);
  if (!record) {
    // text_kept_ moves only past non-blank lines, so EndText can cut the blank tail later. For
    // example, header "SELECT" (6 bytes) plus "  FROM t" gives 16 bytes, kept 16; a following ""
    // makes 18, kept 16, and EndText cuts back to 16.
    if (current_ == Current::kStatement) {
      std::string& text = open_.back()->statement.text;
      text += "\r\n";
      text += line;
      if (!IsBlank(line)) text_kept_ = text.size();
      // The 2 counts the CR LF added before the line.
      open_bytes_ += line.size() + 2;
      ++counts_.statement_lines;
      Use(number, LineUse::kStatement);
      // HandOn never hands on the statement still growing, so one huge text may exceed kOpenBytes.
      if (open_bytes_ > kOpenBytes) HandOn();
    } else {
      // A line that follows a record of any kind other than a statement continues it. A line
      // before any record comes before the first record.
      CountOther(line, number,
                 current_ == Current::kNothing ? OtherLine::kBeforeFirstRecord : OtherLine::kContinuation);
    }
    return;
  }

  ++counts_.records;
  // The previous statement's blank tail is cut before current_ changes. Setting kOther first makes
  // the continuation lines of binds and timings count as other; a header overrides it in
  // StartStatement.
  if (current_ == Current::kStatement) EndText();
  current_ = Current::kOther;
  // A bind comes first: its value may hold anything, even a header's words.
  if (const std::optional<BindLine> bind = ParseBindLine(record->message)) {
    // latest_ is null before the first statement and after the latest one is handed on.
    if (latest_ == nullptr) {
      CountOther(line, number, OtherLine::kUnmatchedBind);
      return;
    }
    auto& binds = latest_->statement.binds;
    // binds grows to the bind's number, leaving gaps as empty optionals. For example, bind 3 on no
    // binds gives size 3 with only index 2 set. A repeated number replaces the value.
    if (binds.size() < bind->number) binds.resize(bind->number);
    binds[bind->number - 1].emplace(bind->value);
    ++counts_.bind_lines;
    Use(number, LineUse::kBind);
    return;
  }
  if (const std::optional<TimingLine> timing = ParseTimingLine(record->message)) {
    // A timing goes to the newest open statement with its id. Statements already handed on are
    // gone from by_id_, so the timing counts as unmatched.
    const auto open = by_id_.find(std::string(timing->id));
    if (open == by_id_.end()) {
      CountOther(line, number, OtherLine::kUnmatchedTiming);
      return;
    }
    LogStatement& statement = open->second->statement;
    LogTiming* phase = nullptr;
    // Timings of the same phase are summed into one entry; a new phase is appended in order of
    // first appearance.
    for (LogTiming& time : statement.times) {
      if (time.phase == timing->phase) phase = &time;
    }
    if (phase == nullptr) phase = &statement.times.emplace_back(LogTiming{std::string(timing->phase), 0});
    phase->nanoseconds += timing->nanoseconds;
    statement.cost_nanoseconds += timing->nanoseconds;
    ++counts_.timing_lines;
    Use(number, LineUse::kTiming);
    return;
  }
  if (const std::optional<StatementHeader> header = ParseStatementHeader(record->message)) {
    StartStatement(*record, *header, number);
    return;
  }
  // A record of no known shape is counted as an other record.
  CountOther(line, number, OtherLine::kRecord);
}

void LogReader::StartStatement(const LogRecordLine& record, const StatementHeader& header,
                               std::uint64_t number) {
  auto open = std::make_unique<Open>();
  LogStatement& statement = open->statement;
  statement.file = file_;
  statement.line = number;
  statement.kind = header.kind;
  statement.id = header.id;
  statement.stamp = record.stamp;
  statement.seconds = record.seconds;
  statement.text = record.message;
  // The header counts as kept text, so EndText never cuts into it.
  text_kept_ = statement.text.size();
  open_bytes_ += statement.text.size();
  // A reused id replaces the earlier entry, so later timings go to the newer statement.
  by_id_[statement.id] = open.get();  // later timings with this id are this one's
  latest_ = open.get();
  open_.push_back(std::move(open));
  current_ = Current::kStatement;
  ++counts_.statements;
  ++counts_.statement_lines;
  Use(number, LineUse::kStatement);
  // The new statement is last in open_, so only older ones can be handed on here.
  HandOn();
}

// open_bytes_ drops by the bytes cut, keeping it equal to the open texts' total size.
void LogReader::EndText() {
  std::string& text = open_.back()->statement.text;
  open_bytes_ -= text.size() - text_kept_;
  text.resize(text_kept_);
}

void LogReader::HandOn() {
  // The statement whose text is still growing stays, whatever its size.
  while (open_.size() > kOpenStatements || (open_bytes_ > kOpenBytes && open_.size() > 1)) {
    HandOnOldest();
  }
}

void LogReader::HandOnOldest() {
  std::unique_ptr<Open> oldest = std::move(open_.front());
  open_.pop_front();
  const auto by_id = by_id_.find(oldest->statement.id);
  // An entry is erased only if it still points at this statement; a newer one with the same id may
  // own it.
  if (by_id != by_id_.end() && by_id->second == oldest.get()) by_id_.erase(by_id);
  // Binds after this point have no statement and count as unmatched.
  if (latest_ == oldest.get()) latest_ = nullptr;
  open_bytes_ -= oldest->statement.text.size();
  sink_.Statement(std::move(oldest->statement));
}

void LogReader::Pause() {
  // Everything goes but the latest statement while it still waits for its
  // first timing; a timing for a statement handed on arrives too late.
  // (A statement whose text is still growing is the latest and has none.)
  while (!open_.empty() && !(open_.front().get() == latest_ && latest_->statement.times.empty())) {
    HandOnOldest();
  }
}

// counts_ is left as it is, so counts() still reports the whole input after Finish.
void LogReader::Finish() {
  if (current_ == Current::kStatement) EndText();
  while (!open_.empty()) HandOnOldest();
  by_id_.clear();
  latest_ = nullptr;
  current_ = Current::kNothing;
  open_bytes_ = 0;
}

}  // namespace siebtidy::cli
