#include "sqllog/log_reader.h"

#include <algorithm>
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
  const std::optional<LogRecordLine> record = has_tab ? ParseRecordLine(line, stamps_) : std::nullopt;
  if (!record) {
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
    } else if (current_ == Current::kBind) {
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
      ++counts_.bind_lines;
      Use(number, LineUse::kBind);
    } else {
      CountOther(line, number,
                 current_ == Current::kNothing ? OtherLine::kBeforeFirstRecord : OtherLine::kContinuation);
    }
    return;
  }

  ++counts_.records;
  if (current_ == Current::kStatement) EndText();
  current_ = Current::kOther;
  // A bind comes first: its value may hold anything, even a header's words.
  if (const std::optional<BindLine> bind = ParseBindLine(record->message)) {
    if (!latest_) {
      CountOther(line, number, OtherLine::kUnmatchedBind);
      return;
    }
    bind_value_ = &SetBind(*latest_, bind->number, bind->value);
    bind_blank_lines_.clear();
    current_ = Current::kBind;
    ++counts_.bind_lines;
    Use(number, LineUse::kBind);
    return;
  }
  if (const std::optional<TimingLine> timing = ParseTimingLine(record->message)) {
    if (!latest_ || latest_->id != timing->id) {
      // An earlier statement's, or none's: for the joiner to say.
      LogTimingLine later{number, std::string(timing->id), std::string(timing->phase), timing->nanoseconds,
                          counts_.statements, want_other_ ? std::string(line) : std::string()};
      events_.Timing(std::move(later));
      return;
    }
    AddTiming(*latest_, timing->phase, timing->nanoseconds);
    ++counts_.timing_lines;
    Use(number, LineUse::kTiming);
    return;
  }
  if (const std::optional<StatementHeader> header = ParseStatementHeader(record->message)) {
    HandOnLatest();
    latest_ = events_.PlaceForStatement();
    in_their_place_ = latest_ != nullptr;
    if (!in_their_place_) latest_ = &own_latest_.emplace();
    LogStatement& statement = *latest_;
    statement.file = file_;
    statement.line = number;
    statement.kind = header->kind;
    statement.id = header->id;
    statement.stamp = record->stamp;
    statement.seconds = record->seconds;
    if (lines_stay_) {
      statement.held_text = record->message;
      in_place_ = true;
      text_end_ = record->message.data() + record->message.size();
      kept_end_ = text_end_;
    } else {
      statement.text = record->message;
      text_kept_ = statement.text.size();
    }
    current_ = Current::kStatement;
    ++counts_.statements;
    ++counts_.statement_lines;
    Use(number, LineUse::kStatement);
    return;
  }
  CountOther(line, number, OtherLine::kRecord);
}

void LogReader::Pause() {
  // A statement's text ends at the next record: one with timings is whole.
  if (latest_ && !latest_->times.empty()) HandOnLatest();
}

void LogReader::Finish() { HandOnLatest(); }

}  // namespace sqlglean::sqllog
