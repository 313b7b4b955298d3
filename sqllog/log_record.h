// The shapes of the SQL log's lines: a record (TAB-separated fields, a time
// stamp, the message) and the three messages the log reader understands.
#ifndef SQLGLEAN_SQLLOG_LOG_RECORD_H_
#define SQLGLEAN_SQLLOG_LOG_RECORD_H_

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace sqlglean::sqllog {

// A line that starts a record. The views point into the line.
struct LogRecordLine {
  std::string_view stamp;    // the time-stamp field, as written
  std::int64_t seconds = 0;  // what the date conversion reads in it
  std::string_view message;  // everything after the stamp's TAB, TABs included
  std::string_view fields;   // the fields before the stamp, without the separator after them
  bool spaced = false;       // fields separated by spaces, not TABs (ParseSpacedRecordLine)
};

// The fields before a record's stamp name its event, its subtype, a level
// and its session: "ObjMgrSqlLog  Detail  4  0003a2f1:9". The subtype is the
// second field; where fields are separated by spaces it may be several
// words ("Bind Vars"), all those between the first and the last two.
std::string_view RecordSubtype(const LogRecordLine& record);
// The session is the field before the stamp, where there are four fields
// or more; else none (empty).
std::string_view RecordSession(const LogRecordLine& record);

// Whether a field holds a time stamp and nothing else: a date (numbers
// joined by '-'), then optionally a time, with spaces, ':' and '.' between
// numbers and an AM or PM mark. Fields such as a level "4" or a session id
// "0003a2f1:0" are not stamps, even where the date conversion would read a
// bare "4" as a time of day.
bool LooksLikeStamp(std::string_view field);

// Reads the date conversion's seconds for stamps; remembers the last stamp,
// as neighbouring records mostly share one.
class StampReader {
 public:
  std::optional<std::int64_t> Read(std::string_view field);
  // Whether the field is the last stamp read, which then needs no other look.
  bool IsLast(std::string_view field) const {
    if (field.size() != last_size_ || last_size_ == 0) return false;
    // Most stamps are 8 to 24 bytes: three words that overlap cover them,
    // cheaper than a call to compare.
    if (last_size_ >= 8 && last_size_ <= 24) {
      const std::size_t middle = std::min<std::size_t>(8, last_size_ - 8);
      const std::size_t tail = last_size_ - 8;
      return Word(field.data()) == Word(last_) && Word(field.data() + middle) == Word(last_ + middle) &&
             Word(field.data() + tail) == Word(last_ + tail);
    }
    return std::memcmp(field.data(), last_, last_size_) == 0;
  }
  std::int64_t last_seconds() const { return last_seconds_; }

  // Neighbouring records mostly begin alike up to their stamp's TAB (the
  // same names, session and stamp): the last record's beginning is kept,
  // and a line that begins with the same bytes is a record with the same
  // stamp at the same place, as the same fields make it.
  std::optional<LogRecordLine> SameBeginning(std::string_view line) const {
    if (head_size_ == 0 || line.size() < head_size_ || std::memcmp(line.data(), head_, head_size_) != 0) {
      return std::nullopt;
    }
    return LogRecordLine{line.substr(head_stamp_at_, head_stamp_size_), head_seconds_, line.substr(head_size_),
                         line.substr(0, head_stamp_at_ - 1)};
  }
  // The record just read: `line` up to its message, the stamp within it.
  void KeepBeginning(std::string_view line, const LogRecordLine& record) {
    const auto size = static_cast<std::size_t>(record.message.data() - line.data());
    if (size > sizeof head_) {
      head_size_ = 0;
      return;
    }
    std::memcpy(head_, line.data(), size);
    head_size_ = size;
    head_stamp_at_ = static_cast<std::size_t>(record.stamp.data() - line.data());
    head_stamp_size_ = record.stamp.size();
    head_seconds_ = record.seconds;
  }

 private:
  static std::uint64_t Word(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
  }

  char last_[48] = {};
  std::size_t last_size_ = 0;
  std::int64_t last_seconds_ = 0;
  char head_[96] = {};
  std::size_t head_size_ = 0;  // 0: none kept
  std::size_t head_stamp_at_ = 0;
  std::size_t head_stamp_size_ = 0;
  std::int64_t head_seconds_ = 0;
};

// A record is a line of TAB-separated fields in which some field after the
// first holds a readable time stamp alone and a TAB follows it; the first
// such field is the stamp and the rest of the line the message. Names and
// the number of fields before the stamp vary between servers, so they are
// not looked at. Nothing for a line of any other shape.
std::optional<LogRecordLine> ParseRecordLine(std::string_view line, StampReader& stamps);

// A line whose fields are separated by spaces, as a log pasted into a mail
// or a page shows it: four to eight words (event, subtype, a level that is
// a number, session), then a date and a time of day
// (with AM or PM where written), then the message after one space:
// "SQLParseAndExecute Statement 4 0 2017-05-13 14:07:38 select ROW_ID ...".
// Nothing for a line of any other shape.
std::optional<LogRecordLine> ParseSpacedRecordLine(std::string_view line, StampReader& stamps);

// Whether a line's text begins with a word that starts an SQL statement
// (SELECT, INSERT, UPDATE, DELETE, MERGE, WITH, ...; any letter case) followed by
// a blank, "(", "/*" or its end: the word upper-cased, else empty.
std::string StatementWord(std::string_view line);

// "SELECT statement with ID: 1D4A2F10": the kind stands before " statement",
// the id after the colon (spaces around both dropped).
struct StatementHeader {
  std::string_view kind;
  std::string_view id;
};
inline constexpr std::string_view kStatementMark = "statement with ID: ";
std::optional<StatementHeader> ParseStatementHeader(std::string_view message);

// "Bind variable 2: O'Brien": the placeholder's number (1 to kMaxBind) and
// the value, everything after ": " (possibly empty).
inline constexpr std::uint32_t kMaxBind = 9999;
struct BindLine {
  std::uint32_t number = 0;
  std::string_view value;
};
std::optional<BindLine> ParseBindLine(std::string_view message);

// "***** SQL Statement Execute Time for SQL Cursor with ID 1D4A2F10: 0.812
// seconds *****": the phase (between "SQL Statement " and " Time"), the id
// and the time in nanoseconds. Older servers name no cursor: "***** SQL
// Statement Execute Time: 0.001 seconds *****" gives an empty id.
struct TimingLine {
  std::string_view phase;
  std::string_view id;
  std::int64_t nanoseconds = 0;
};
std::optional<TimingLine> ParseTimingLine(std::string_view message);

// A time written as a record of its own, its phase the record's subtype:
// "Time: 0.012s, Rows: 3, Avg. Time: 0.004s" gives 0.012 s.
std::optional<std::int64_t> ParseTimeMessage(std::string_view message);

// The second form of a bind, as a record whose subtype is "Bind Vars": the
// message "2: O'Brien".
inline constexpr std::string_view kBindVarsSubtype = "Bind Vars";
std::optional<BindLine> ParseBindVarsMessage(std::string_view message);

// A record whose subtype is "Statement" carries an SQL statement as its message.
inline constexpr std::string_view kStatementSubtype = "Statement";

// "0.812" as nanoseconds: digits, optionally a point and more digits (beyond
// nine the rest are dropped). Nothing for any other text or a count beyond
// about 292 years.
std::optional<std::int64_t> ParseSecondsText(std::string_view text);

}  // namespace sqlglean::sqllog

#endif  // SQLGLEAN_SQLLOG_LOG_RECORD_H_
