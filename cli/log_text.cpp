/*
 * Writes a statement for the text listing, with times in seconds and the statement's file:line
 * location. The head comment holds the stamp, kind and id, the cost and each phase, the location,
 * and one line per bind value. Next comes the SQL with its line ends converted, then a blank line.
 * The `lf` flag chooses LF or CR LF for every line end written.
 */
#include "cli/log_text.h"

#include <charconv>

#include "cli/inline_binds.h"
#include "cli/line_ends.h"

namespace siebtidy::cli {

// Writes the whole seconds, a point and the fraction, keeping at least three decimals. For
// example, 1 234 567 890 ns gives "1.23456789", 1 500 000 000 ns gives "1.500", and -5 000 000 ns
// gives "-0.005".
void AppendSecondsText(std::string& out, std::int64_t nanoseconds) {
  char text[40];
  char* at = text;
  if (nanoseconds < 0) *at++ = '-';
  // The magnitude is computed in unsigned arithmetic, so even the most negative value negates
  // without overflow.
  const std::uint64_t magnitude = nanoseconds < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(nanoseconds)
                                                  : static_cast<std::uint64_t>(nanoseconds);
  at = std::to_chars(at, text + sizeof text, magnitude / 1'000'000'000).ptr;
  *at++ = '.';
  // Nine decimals, of which trailing zeros beyond the third go.
  std::uint64_t fraction = magnitude % 1'000'000'000;
  char* const point = at;
  // Digits are filled from the last place backwards, so the fraction keeps its leading zeros.
  for (int digit = 8; digit >= 0; --digit) {
    point[digit] = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  at = point + 9;
  while (at > point + 3 && at[-1] == '0') --at;
  out.append(text, at);
}

std::string SecondsText(std::int64_t nanoseconds) {
  std::string text;
  AppendSecondsText(text, nanoseconds);
  return text;
}

std::string RoundedSecondsText(std::int64_t nanoseconds) {
  // Rounds to milliseconds from 1 ms up, and to microseconds below. Half a unit is added away from
  // zero before the truncating division. For example, 1 234 567 ns gives 1 000 000, shown as
  // "0.001", and 999 ns gives 1000, shown as "0.000001".
  const std::int64_t unit = nanoseconds >= 1'000'000 || nanoseconds <= -1'000'000 ? 1'000'000 : 1'000;
  const std::int64_t half = nanoseconds < 0 ? -unit / 2 : unit / 2;
  return SecondsText((nanoseconds + half) / unit * unit);
}

void AppendLocation(std::string& out, const LogStatement& statement) {
  // A statement with no file name is shown as "-".
  out += statement.file != nullptr ? std::string_view(*statement.file) : std::string_view("-");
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
  // The reserve is an estimate from the fields' sizes, with room added per timing and per bind;
  // the string still grows if it is short.
  std::size_t size = out.size() + sql_size + 160 + statement.kind.size() + statement.id.size() +
                     32 * statement.times.size();
  for (const auto& bind : statement.binds) size += bind ? bind->size() + 16 : 0;
  out.reserve(size);
  out += "-- ";
  out += statement.stamp;
  out += " | ";
  // An empty kind is shown as "statement", and an empty id is left out.
  out += statement.kind.empty() ? std::string_view("statement") : std::string_view(statement.kind);
  if (!statement.id.empty()) {
    out += ' ';
    out += statement.id;
  }
  out += " | cost ";
  AppendSecondsText(out, statement.cost_nanoseconds);
  out += " s (";
  if (statement.times.empty()) out += "no timing lines";
  for (std::size_t k = 0; k < statement.times.size(); ++k) {
    if (k > 0) out += ", ";
    out += statement.times[k].phase;
    out += ' ';
    AppendSecondsText(out, statement.times[k].nanoseconds);
  }
  out += ") | ";
  AppendLocation(out, statement);
  out += line_end;
  // Binds are numbered from 1, as placeholders are. Slots no line filled are skipped, and values
  // are written as SQL literals.
  for (std::size_t k = 0; k < statement.binds.size(); ++k) {
    if (!statement.binds[k]) continue;
    out += "-- :";
    char number[24];
    out.append(number, std::to_chars(number, number + sizeof number, k + 1).ptr);
    out += " = ";
    AppendSqlLiteral(out, *statement.binds[k]);
    out += line_end;
  }
}

void AppendStatementTextTail(bool sql_ends_line, bool lf, std::string& out) {
  const std::string_view line_end = lf ? "\n" : "\r\n";
  // A line end closes the SQL if it has none; the second line end leaves a blank line before the
  // next statement.
  if (!sql_ends_line) out += line_end;
  out += line_end;
}

void AppendStatementText(const LogStatement& statement, std::string_view sql, bool lf, std::string& out) {
  AppendStatementTextHead(statement, sql.size(), lf, out);
  AppendWithLineEnds(out, sql, lf);
  // The raw SQL's last byte is checked, so a text ending in either CR or LF counts as ended.
  AppendStatementTextTail(sql.ends_with('\n') || sql.ends_with('\r'), lf, out);
}

}  // namespace siebtidy::cli
