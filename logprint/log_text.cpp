#include "logprint/log_text.h"

#include <charconv>
#include <cstring>

#include "io/line_ends.h"
#include "logprint/inline_binds.h"

namespace sqlglean::logprint {

void AppendRightAligned(std::string& out, std::string_view text, int width) {
  const auto columns = static_cast<std::size_t>(std::max(width, 0));
  if (columns > text.size()) out.append(columns - text.size(), ' ');
  out += text;
}

using sqllog::LogStatement;
using sqllog::LogTiming;

using io::AppendWithLineEnds;

namespace {

// Room enough for any seconds text: a sign, 20 digits, the point, 9 decimals.
constexpr std::size_t kMaxSecondsText = 32;

char* WriteSecondsText(char* at, std::int64_t nanoseconds) {
  if (nanoseconds < 0) *at++ = '-';
  const std::uint64_t magnitude = nanoseconds < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(nanoseconds)
                                                  : static_cast<std::uint64_t>(nanoseconds);
  at = std::to_chars(at, at + 21, magnitude / 1'000'000'000).ptr;
  *at++ = '.';
  // Nine decimals, of which trailing zeros beyond the third go. Timings
  // mostly come in whole milliseconds: only the digits that can be other
  // than zero are worked out.
  std::uint64_t fraction = magnitude % 1'000'000'000;
  int digits = 9;
  if (fraction % 1'000'000 == 0) {
    fraction /= 1'000'000;
    digits = 3;
  } else if (fraction % 1'000 == 0) {
    fraction /= 1'000;
    digits = 6;
  }
  char* const point = at;
  for (int digit = digits - 1; digit >= 0; --digit) {
    point[digit] = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  at = point + digits;
  while (at > point + 3 && at[-1] == '0') --at;
  return at;
}

// The input's name where the statement's location is given; standard input is "-".
std::string_view LocationFile(const LogStatement& statement) {
  return statement.file != nullptr ? std::string_view(*statement.file) : std::string_view("-");
}

// A byte that a comment line shows as an escape: a control byte would end
// the comment (a line break, whatever follows it then read as SQL) or drive
// the terminal (ESC); 0xC2 may start a C1 control in UTF-8.
// A TAB stays: it moves the cursor no further than a space would.
bool NeedsCommentEscape(unsigned char byte) {
  return (byte < 0x20 && byte != '\t') || byte == 0x7F || byte == 0xC2;
}

// The most bytes an escape takes for one byte ("\xNN").
constexpr std::size_t kEscapeRoom = 4;

// Writes `text` with its control bytes but TAB escaped (\r, \n, \xNN), as
// messages show them; every other byte as it stands. Returns where it ends.
char* WriteCommentText(char* at, std::string_view text) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::size_t k = 0;
  while (k < text.size()) {
    std::size_t plain = k;
    while (plain < text.size() && !NeedsCommentEscape(static_cast<unsigned char>(text[plain]))) ++plain;
    std::memcpy(at, text.data() + k, plain - k);
    at += plain - k;
    if (plain == text.size()) break;
    const auto byte = static_cast<unsigned char>(text[plain]);
    k = plain + 1;
    if (byte == 0xC2) {
      // Only a C1 control (U+0080 to U+009F) is escaped; other text stays.
      if (k == text.size() || static_cast<unsigned char>(text[k]) < 0x80 || static_cast<unsigned char>(text[k]) > 0x9F) {
        *at++ = static_cast<char>(byte);
        continue;
      }
    }
    *at++ = '\\';
    switch (byte) {
      case '\r': *at++ = 'r'; break;
      case '\n': *at++ = 'n'; break;
      default:
        *at++ = 'x';
        *at++ = kDigits[byte >> 4];
        *at++ = kDigits[byte & 15];
    }
  }
  return at;
}

// Writes pieces into room taken beforehand: the comment lines are many
// small pieces, and a string's own append checks its room for each.
class RoomWriter {
 public:
  explicit RoomWriter(char* at) : at_(at) {}
  void Put(std::string_view text) {
    std::memcpy(at_, text.data(), text.size());
    at_ += text.size();
  }
  void Put(char c) { *at_++ = c; }
  void PutNumber(std::uint64_t number) { at_ = std::to_chars(at_, at_ + 20, number).ptr; }
  void PutSeconds(std::int64_t nanoseconds) { at_ = WriteSecondsText(at_, nanoseconds); }
  // Text of the log in a comment line: room for kEscapeRoom bytes a byte.
  void PutComment(std::string_view text) { at_ = WriteCommentText(at_, text); }
  // A value as an SQL literal in a comment line: room for SqlLiteralRoom
  // times kEscapeRoom.
  void PutSqlLiteral(std::string_view value) {
    char* const literal = at_;
    at_ = WriteSqlLiteral(at_, value);
    // Values seldom hold a control byte: they are escaped only where one is.
    const std::string_view written(literal, static_cast<std::size_t>(at_ - literal));
    for (char c : written) {
      if (NeedsCommentEscape(static_cast<unsigned char>(c))) {
        const std::string copy(written);
        at_ = WriteCommentText(literal, copy);
        break;
      }
    }
  }
  char* at() const { return at_; }

 private:
  char* at_;
};

}  // namespace

void AppendSecondsText(std::string& out, std::int64_t nanoseconds) {
  char text[kMaxSecondsText];
  out.append(text, WriteSecondsText(text, nanoseconds));
}

std::string SecondsText(std::int64_t nanoseconds) {
  std::string text;
  AppendSecondsText(text, nanoseconds);
  return text;
}

std::string RoundedSecondsText(std::int64_t nanoseconds) {
  const std::int64_t unit = nanoseconds >= 1'000'000 || nanoseconds <= -1'000'000 ? 1'000'000 : 1'000;
  const std::int64_t half = nanoseconds < 0 ? -unit / 2 : unit / 2;
  return SecondsText((nanoseconds + half) / unit * unit);
}

void AppendCommentText(std::string& out, std::string_view text) {
  const std::size_t start = out.size();
  out.resize(start + kEscapeRoom * text.size());
  out.resize(static_cast<std::size_t>(WriteCommentText(out.data() + start, text) - out.data()));
}

void AppendLocation(std::string& out, const LogStatement& statement) {
  AppendCommentText(out, LocationFile(statement));
  out += ':';
  char number[24];
  out.append(number, std::to_chars(number, number + sizeof number, statement.line).ptr);
}

std::string Location(const LogStatement& statement) {
  std::string location;
  AppendLocation(location, statement);
  return location;
}

void AppendStatementTextHead(const LogStatement& statement, std::size_t sql_size, bool lf, std::string& out) {
  const std::string_view line_end = lf ? "\n" : "\r\n";
  const std::string_view kind =
      statement.kind.empty() ? std::string_view("statement") : std::string_view(statement.kind);
  const std::string_view file = LocationFile(statement);
  // The most the comment lines can take: every fixed piece, every number at
  // its longest, every bind value with each byte a quote.
  // Text of the log may be escaped, each byte taking up to kEscapeRoom.
  std::size_t head = 64 + kEscapeRoom * (std::string_view(statement.stamp).size() + kind.size() + statement.id.size() + file.size()) +
                     kMaxSecondsText + 20;
  for (const LogTiming& time : statement.times) head += 4 + kEscapeRoom * time.phase.size() + kMaxSecondsText;
  for (const sqllog::LogBind& bind : statement.binds) head += kEscapeRoom * SqlLiteralRoom(bind.value) + 30;
  const std::size_t start = out.size();
  out.reserve(start + head + sql_size + 8);
  out.resize(start + head);
  RoomWriter to(out.data() + start);
  to.Put("-- ");
  to.PutComment(statement.stamp);
  to.Put(" | ");
  to.PutComment(kind);
  if (!statement.id.empty()) {
    to.Put(' ');
    to.PutComment(statement.id);
  }
  to.Put(" | cost ");
  to.PutSeconds(statement.cost_nanoseconds);
  to.Put(" s (");
  if (statement.times.empty()) to.Put("no timing lines");
  for (std::size_t k = 0; k < statement.times.size(); ++k) {
    if (k > 0) to.Put(", ");
    to.PutComment(statement.times[k].phase);
    to.Put(' ');
    to.PutSeconds(statement.times[k].nanoseconds);
  }
  to.Put(") | ");
  to.PutComment(file);
  to.Put(':');
  to.PutNumber(statement.line);
  to.Put(line_end);
  for (const sqllog::LogBind& bind : statement.binds) {
    to.Put("-- :");
    to.PutNumber(bind.number);
    to.Put(" = ");
    to.PutSqlLiteral(bind.value);
    to.Put(line_end);
  }
  out.resize(static_cast<std::size_t>(to.at() - out.data()));
}

void AppendStatementTextTail(bool sql_ends_line, bool lf, std::string& out) {
  const std::string_view line_end = lf ? "\n" : "\r\n";
  if (!sql_ends_line) out += line_end;
  out += line_end;
}

void AppendStatementText(const LogStatement& statement, std::string_view sql, bool lf, std::string& out) {
  AppendStatementTextHead(statement, sql.size(), lf, out);
  AppendWithLineEnds(out, sql, lf);
  AppendStatementTextTail(sql.ends_with('\n') || sql.ends_with('\r'), lf, out);
}

}  // namespace sqlglean::logprint

namespace sqlglean::logprint {

void AppendLateTimingText(const sqllog::LogLateTiming& timing, bool lf, std::string& out) {
  out += "-- late timing | ";
  AppendCommentText(out, timing.kind.empty() ? std::string_view("statement") : std::string_view(timing.kind));
  if (!timing.id.empty()) {
    out += ' ';
    AppendCommentText(out, timing.id);
  }
  out += " | ";
  AppendCommentText(out, timing.phase);
  out += ' ';
  AppendSecondsText(out, timing.nanoseconds);
  out += " s | ";
  AppendCommentText(out, timing.file != nullptr ? std::string_view(*timing.file) : std::string_view("-"));
  out += ':';
  out += std::to_string(timing.statement_line);
  out += " | line ";
  out += std::to_string(timing.line);
  out += lf ? "\n\n" : "\r\n\r\n";
}

namespace {

// A gap between two stamps: "5 s", "2 min 5 s", "1 h 0 min 12 s".
void AppendGap(std::string& out, std::int64_t seconds) {
  const std::int64_t hours = seconds / 3600, minutes = seconds / 60 % 60;
  if (hours != 0) out += std::to_string(hours) + " h ";
  if (hours != 0 || minutes != 0) out += std::to_string(minutes) + " min ";
  out += std::to_string(seconds % 60) + " s";
}

}  // namespace

void AppendSessionNote(const LogStatement& statement, const PreviousInSession* previous, bool lf,
                       std::string& out) {
  const std::string_view stamp = statement.stamp;
  out += "-- ";
  out += stamp.empty() ? std::string_view("(no stamp)") : stamp;
  out += " | ";
  if (previous == nullptr) {
    out += "session ";
    AppendCommentText(out, statement.session);
    out += ", its first statement listed";
  } else {
    if (!stamp.empty() && previous->stamped) {
      // Stamps that go back (files given out of order) say so.
      const std::int64_t gap = statement.seconds - previous->seconds;
      if (gap < 0) {
        AppendGap(out, -gap);
        out += " before the previous";
      } else {
        out += '+';
        AppendGap(out, gap);
        out += " after the previous";
      }
    } else {
      out += "after the previous";
    }
    out += ", which took ";
    AppendSecondsText(out, previous->cost_nanoseconds);
    out += " s";
  }
  out += lf ? "\n" : "\r\n";
}

}  // namespace sqlglean::logprint
