#include "sqllog/log_reader.h"

#include <algorithm>
#include <string>
#include <cstring>
#include <utility>

#include "io/line_ends.h"

namespace sqlglean::sqllog {
namespace {

// Blank as the formatter counts it: every byte a space or a control byte.
bool IsBlank(std::string_view line) {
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
  bind_echo_lines += more.bind_echo_lines;
  statement_records += more.statement_records;
  bind_records += more.bind_records;
  bind_echo_records += more.bind_echo_records;
  timing_records += more.timing_records;
  timing_lines += more.timing_lines;
  other_lines += more.other_lines;
  for (int k = 0; k < kOtherLineKinds; ++k) other_by_kind[k] += more.other_by_kind[k];
  return *this;
}

LogReader::LogReader(const std::string* file, LogReaderEvents& events, bool want_other)
    : file_(file), events_(events), want_other_(want_other) {}

void LogReader::CountOther(std::string_view line, std::uint64_t number, OtherLine kind) {
  counts_.CountOther(kind);
  Use(number, LineUse::kOther);
  if (want_other_) events_.Other(line, number, kind);
}

void LogReader::EndText() {
  std::string& text = latest_->text;
  if (!lines_stay_) {
    text.resize(text_kept_);  // the blank lines at its end go
    return;
  }
  if (in_place_) {
    const char* const start = latest_->held_text.data();
    latest_->held_text = std::string_view(start, static_cast<std::size_t>(kept_end_ - start));
    in_place_ = false;
    return;
  }
  text.assign(latest_->held_text);
  latest_->held_text = std::string_view();
  std::size_t size = text.size();
  for (std::size_t k = 0; k < lines_kept_; ++k) size += 2 + text_lines_[k].size();
  text.reserve(size);
  for (std::size_t k = 0; k < lines_kept_; ++k) {
    text += "\r\n";
    text += text_lines_[k];
  }
  text_lines_.clear();
  lines_kept_ = 0;
}

// A line that does not follow the text in place: the lines so far are kept
// as views from now on. In place they are joined by CR LF and hold no CR.
void LogReader::LeavePlace() {
  in_place_ = false;
  text_lines_.clear();
  lines_kept_ = 0;
  const char* at = latest_->held_text.data() + latest_->held_text.size();
  while (at < text_end_) {
    at += 2;  // the CR LF before the line
    const auto* found = static_cast<const char*>(std::memchr(at, '\r', static_cast<std::size_t>(text_end_ - at)));
    const char* const end = found != nullptr ? found : text_end_;
    text_lines_.emplace_back(at, static_cast<std::size_t>(end - at));
    if (end <= kept_end_) lines_kept_ = text_lines_.size();
    at = end;
  }
}

std::uint64_t LogReader::PlainLines(std::string_view lines, std::uint64_t first) {
  if (!takes_plain_lines() || lines.data() != text_end_ + 2 || text_end_[0] != '\r' || text_end_[1] != '\n') return 0;
  const std::uint64_t count = io::CountCrLfLines(lines);
  if (count == 0) return 0;
  // The last line that holds more than blanks ends the text kept.
  for (std::size_t k = lines.size(); k-- > 0;) {
    if (static_cast<unsigned char>(lines[k]) > ' ') {
      kept_end_ = lines.data() + lines.find('\r', k);
      break;
    }
  }
  text_end_ = lines.data() + lines.size() - 2;
  counts_.lines += count;
  counts_.statement_lines += count;
  if (observer_) {
    for (std::uint64_t k = 0; k < count; ++k) observer_(first + k, LineUse::kStatement);
  }
  return count;
}

void LogReader::HandOnLatest() {
  if (!latest_) return;
  if (current_ == Current::kStatement) EndText();
  if (current_ != Current::kNothing) current_ = Current::kOther;
  latest_->stamp_follows = awaiting_stamp_;
  awaiting_stamp_ = false;
  latest_->text_size = Text(*latest_).size();
  if (in_their_place_) {
    events_.StatementInPlace();
  } else {
    events_.Statement(std::move(*latest_));
    own_latest_.reset();
  }
  latest_ = nullptr;
}

void LogReader::Line(std::string_view line, std::uint64_t number) {
  Line(line, number, std::memchr(line.data(), '\t', line.size()) != nullptr);
}

void LogReader::Line(std::string_view line, std::uint64_t number, bool has_tab) {
  ++counts_.lines;
  std::optional<LogRecordLine> record = has_tab ? ParseRecordLine(line, stamps_) : std::nullopt;
  if (record) {
    tab_records_seen_ = true;
  } else if (!has_tab && !tab_records_seen_) {
    // A log whose TABs were made spaces (pasted into a mail or a page):
    // read so only while no line has been a record with TABs.
    record = ParseSpacedRecordLine(line, stamps_);
  }
  if (!record) {
    NotRecord(line, number);
    return;
  }

  ++counts_.records;
  if (current_ == Current::kStatement) EndText();
  current_ = Current::kOther;
  continuation_seen_ = false;
  record_blank_ = false;
  record_session_.clear();
  if (awaiting_stamp_ && latest_) {
    // A statement whose header was not there: the first record after it tells when it ran.
    latest_->stamp = record->stamp;
    latest_->seconds = record->seconds;
    if (latest_->session.empty()) latest_->session = RecordSession(*record);
  }
  awaiting_stamp_ = false;
  // A bind comes first: its value may hold anything, even a header's words.
  if (const std::optional<BindLine> bind = ParseBindLine(record->message)) {
    if (!latest_) {
      CountOther(line, number, OtherLine::kUnmatchedBind);
      return;
    }
    bind_value_ = &SetBind(*latest_, bind->number, bind->value);
    bind_blank_lines_.clear();
    bind_echo_ = false;
    bind_line_numbers_.push_back(bind->number);
    current_ = Current::kBind;
    ++counts_.bind_lines;
    ++counts_.bind_records;
    Use(number, LineUse::kBind);
    return;
  }
  if (const std::optional<TimingLine> timing = ParseTimingLine(record->message)) {
    if (timing->id.empty()) {
      SessionTiming(line, number, timing->phase, timing->nanoseconds, RecordSession(*record), true);
      return;
    }
    // SQL text whose header was cut off takes the cursor id of the first
    // timing that names one after it (a statement of a record of its own
    // has its times as records: a named timing is another's).
    if (latest_ && latest_from_text_ && latest_->id.empty() && latest_->times.empty()) latest_->id = timing->id;
    if (!latest_ || latest_->id != timing->id) {
      // An earlier statement's, or none's: for the joiner to say.
      LogTimingLine later{number, std::string(timing->id), std::string(timing->phase), timing->nanoseconds,
                          counts_.statements, want_other_ ? std::string(line) : std::string()};
      events_.Timing(std::move(later));
      return;
    }
    AddTiming(*latest_, timing->phase, timing->nanoseconds);
    ++counts_.timing_lines;
    ++counts_.timing_records;
    Use(number, LineUse::kTiming);
    return;
  }
  if (const std::optional<StatementHeader> header = ParseStatementHeader(record->message)) {
    StartStatement(number, header->kind, header->id, record->message);
    ++counts_.statement_records;
    latest_->stamp = record->stamp;
    latest_->seconds = record->seconds;
    latest_->session = RecordSession(*record);
    return;
  }
  // Its lines may still tell a timing or a statement of its session.
  record_session_ = RecordSession(*record);
  record_blank_ = IsBlank(record->message);
  if (record_blank_) {
    CountOther(line, number, OtherLine::kRecord);
  } else {
    OtherForms(line, number, *record);
  }
}

// Records of the events that older servers, or other settings, write: a
// statement as a record's message, its binds echoed, its time as a record.
void LogReader::OtherForms(std::string_view line, std::uint64_t number, const LogRecordLine& record) {
  if (const std::optional<std::int64_t> nanoseconds = ParseTimeMessage(record.message)) {
    // The subtype names the phase timed ("Prepare + Execute", "Fetch").
    const std::string_view phase = RecordSubtype(record);
    if (phase.find("Execute") != std::string_view::npos || phase.find("Fetch") != std::string_view::npos ||
        phase.find("Prepare") != std::string_view::npos) {
      SessionTiming(line, number, phase, *nanoseconds, record_session_, true);
      return;
    }
  }
  const std::string_view subtype = RecordSubtype(record);
  if (subtype == kBindVarsSubtype) {
    if (const std::optional<BindLine> bind = ParseBindVarsMessage(record.message)) {
      if (!latest_) {
        CountOther(line, number, OtherLine::kUnmatchedBind);
        return;
      }
      // Where a bind line gave the value already, this is its echo.
      bind_echo_ = std::find(bind_line_numbers_.begin(), bind_line_numbers_.end(), bind->number) !=
                   bind_line_numbers_.end();
      bind_blank_lines_.clear();
      if (bind_echo_) {
        echo_value_.clear();
        bind_value_ = &echo_value_;
        ++counts_.bind_echo_lines;
        ++counts_.bind_echo_records;
      } else {
        bind_value_ = &SetBind(*latest_, bind->number, bind->value);
        ++counts_.bind_lines;
        ++counts_.bind_records;
      }
      current_ = Current::kBind;
      Use(number, LineUse::kBind);
      return;
    }
  }
  if (subtype == kStatementSubtype) {
    // Its message is the SQL: it starts as a statement does.
    const std::string kind = StatementWord(record.message);
    if (kind.empty()) {
      CountOther(line, number, OtherLine::kRecord);
      return;
    }
    StartStatement(number, kind, {}, record.message);
    ++counts_.statement_records;
    latest_->stamp = record.stamp;
    latest_->seconds = record.seconds;
    latest_->session = record_session_;
    record_session_.clear();
    return;
  }
  CountOther(line, number, OtherLine::kRecord);
}

void LogReader::StartStatement(std::uint64_t number, std::string_view kind, std::string_view id,
                               std::string_view text) {
  HandOnLatest();
  latest_ = events_.PlaceForStatement();
  in_their_place_ = latest_ != nullptr;
  if (!in_their_place_) latest_ = &own_latest_.emplace();
  LogStatement& statement = *latest_;
  statement.file = file_;
  statement.line = number;
  statement.kind = kind;
  statement.id = id;
  if (lines_stay_) {
    statement.held_text = text;
    in_place_ = true;
    text_end_ = text.data() + text.size();
    kept_end_ = text_end_;
  } else {
    statement.text = text;
    text_kept_ = statement.text.size();
  }
  bind_line_numbers_.clear();
  latest_from_text_ = false;
  current_ = Current::kStatement;
  ++counts_.statements;
  ++counts_.statement_lines;
  Use(number, LineUse::kStatement);
}

// A timing that names no cursor: the latest statement's where it is of the
// same session (or sessions are not told), else for the joiner to find.
void LogReader::SessionTiming(std::string_view line, std::uint64_t number, std::string_view phase,
                              std::int64_t nanoseconds, std::string_view session, bool is_record) {
  if (latest_ && (session.empty() || latest_->session.empty() || latest_->session == session)) {
    AddTiming(*latest_, phase, nanoseconds);
    ++counts_.timing_lines;
    if (is_record) ++counts_.timing_records;
    Use(number, LineUse::kTiming);
    return;
  }
  LogTimingLine later{number, std::string(session), std::string(phase), nanoseconds,
                      counts_.statements, want_other_ ? std::string(line) : std::string()};
  later.by_session = true;
  later.record = is_record;
  events_.Timing(std::move(later));
}

void LogReader::NotRecord(std::string_view line, std::uint64_t number) {
  if (current_ == Current::kStatement) {
    if (lines_stay_) {
      if (in_place_) {
        if (line.data() == text_end_ + 2 && text_end_[0] == '\r' && text_end_[1] == '\n') {
          text_end_ = line.data() + line.size();
          if (!IsBlank(line)) kept_end_ = text_end_;
        } else {
          LeavePlace();
        }
      }
      if (!in_place_) {
        text_lines_.push_back(line);
        if (!IsBlank(line)) lines_kept_ = text_lines_.size();
      }
    } else {
      std::string& text = latest_->text;
      text += "\r\n";
      text += line;
      if (!IsBlank(line)) text_kept_ = text.size();
    }
    ++counts_.statement_lines;
    Use(number, LineUse::kStatement);
    return;
  }
  if (current_ == Current::kBind) {
    // A value may run over several lines; blank lines at its end part it
    // from the next record, as they do a statement's text.
    if (IsBlank(line)) {
      bind_blank_lines_ += "\r\n";
      bind_blank_lines_ += line;
    } else {
      *bind_value_ += bind_blank_lines_;
      *bind_value_ += "\r\n";
      *bind_value_ += line;
      bind_blank_lines_.clear();
    }
    ++(bind_echo_ ? counts_.bind_echo_lines : counts_.bind_lines);
    Use(number, LineUse::kBind);
    return;
  }
  if (!IsBlank(line) && !continuation_seen_) {
    continuation_seen_ = true;
    // Older servers write a timing on the line after a record with no message.
    if (current_ == Current::kOther && record_blank_) {
      if (const std::optional<TimingLine> timing = ParseTimingLine(line); timing && timing->id.empty()) {
        continuation_seen_ = false;  // the blank line after it is the record's too
        SessionTiming(line, number, timing->phase, timing->nanoseconds, record_session_, false);
        return;
      }
    }
    // SQL text without its header record (an excerpt that starts with the
    // statement, or a record's message on the lines after it).
    const std::string kind = StatementWord(line);
    if (!kind.empty()) {
      StartStatement(number, kind, {}, line);
      latest_->session = record_session_;
      awaiting_stamp_ = true;
      latest_from_text_ = true;
      return;
    }
  }
  CountOther(line, number, current_ == Current::kNothing ? OtherLine::kBeforeFirstRecord : OtherLine::kContinuation);
}

void LogReader::Pause() {
  // A statement's text ends at the next record: one with timings is whole.
  if (latest_ && !latest_->times.empty()) HandOnLatest();
}

void LogReader::Finish() { HandOnLatest(); }

}  // namespace sqlglean::sqllog
