#include "logprint/log_text.h"

#include <charconv>
#include <cstring>

#include "io/line_ends.h"
#include "logprint/inline_binds.h"

namespace sqlglean::logprint {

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
  void PutSqlLiteral(std::string_view value) { at_ = WriteSqlLiteral(at_, value); }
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

void AppendLocation(std::string& out, const LogStatement& statement) {
  out += LocationFile(statement);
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
  std::size_t head = 64 + std::string_view(statement.stamp).size() + kind.size() + statement.id.size() +
                     kMaxSecondsText + file.size() + 20;
  for (const LogTiming& time : statement.times) head += 4 + time.phase.size() + kMaxSecondsText;
  for (const auto& bind : statement.binds) head += bind ? SqlLiteralRoom(*bind) + 30 : 0;
  const std::size_t start = out.size();
  out.reserve(start + head + sql_size + 8);
  out.resize(start + head);
  RoomWriter to(out.data() + start);
  to.Put("-- ");
  to.Put(statement.stamp);
  to.Put(" | ");
  to.Put(kind);
  if (!statement.id.empty()) {
    to.Put(' ');
    to.Put(statement.id);
  }
  to.Put(" | cost ");
  to.PutSeconds(statement.cost_nanoseconds);
  to.Put(" s (");
  if (statement.times.empty()) to.Put("no timing lines");
  for (std::size_t k = 0; k < statement.times.size(); ++k) {
    if (k > 0) to.Put(", ");
    to.Put(statement.times[k].phase);
    to.Put(' ');
    to.PutSeconds(statement.times[k].nanoseconds);
  }
  to.Put(") | ");
  to.Put(file);
  to.Put(':');
  to.PutNumber(statement.line);
  to.Put(line_end);
  for (std::size_t k = 0; k < statement.binds.size(); ++k) {
    if (!statement.binds[k]) continue;
    to.Put("-- :");
    to.PutNumber(k + 1);
    to.Put(" = ");
    to.PutSqlLiteral(*statement.binds[k]);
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
