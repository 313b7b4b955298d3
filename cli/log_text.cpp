#include "cli/log_text.h"

#include <cinttypes>
#include <cstdio>

#include "cli/inline_binds.h"

namespace siebtidy::cli {

std::string SecondsText(std::int64_t nanoseconds) {
  char text[40];
  const char* sign = nanoseconds < 0 ? "-" : "";
  const std::uint64_t magnitude =
      nanoseconds < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(nanoseconds) : static_cast<std::uint64_t>(nanoseconds);
  int size = std::snprintf(text, sizeof text, "%s%" PRIu64 ".%09" PRIu64, sign, magnitude / 1'000'000'000,
                           magnitude % 1'000'000'000);
  // Nine decimals, of which trailing zeros beyond the third go.
  while (size > 0 && text[size - 1] == '0' && text[size - 4] != '.') --size;
  return std::string(text, static_cast<std::size_t>(size));
}

std::string RoundedSecondsText(std::int64_t nanoseconds) {
  const std::int64_t unit = nanoseconds >= 1'000'000 || nanoseconds <= -1'000'000 ? 1'000'000 : 1'000;
  const std::int64_t half = nanoseconds < 0 ? -unit / 2 : unit / 2;
  return SecondsText((nanoseconds + half) / unit * unit);
}

std::string Location(const LogStatement& statement) {
  std::string location = statement.file != nullptr ? *statement.file : std::string("-");
  location += ':';
  location += std::to_string(statement.line);
  return location;
}

void AppendLines(std::string& out, std::string_view text, bool lf) {
  if (!lf) {
    out += text;
    return;
  }
  std::size_t from = 0;
  for (std::size_t cr = text.find("\r\n"); cr != std::string_view::npos; cr = text.find("\r\n", from)) {
    out.append(text, from, cr - from);
    from = cr + 1;  // the LF stays
  }
  out.append(text, from);
}

void AppendStatementText(const LogStatement& statement, std::string_view sql, bool lf, std::string& out) {
  const std::string_view line_end = lf ? "\n" : "\r\n";
  out += "-- ";
  out += statement.stamp;
  out += " | ";
  out += statement.kind.empty() ? std::string_view("statement") : std::string_view(statement.kind);
  if (!statement.id.empty()) {
    out += ' ';
    out += statement.id;
  }
  out += " | cost ";
  out += SecondsText(statement.cost_nanoseconds);
  out += " s (";
  if (statement.times.empty()) out += "no timing lines";
  for (std::size_t k = 0; k < statement.times.size(); ++k) {
    if (k > 0) out += ", ";
    out += statement.times[k].phase;
    out += ' ';
    out += SecondsText(statement.times[k].nanoseconds);
  }
  out += ") | ";
  out += Location(statement);
  out += line_end;
  for (std::size_t k = 0; k < statement.binds.size(); ++k) {
    if (!statement.binds[k]) continue;
    out += "-- :";
    out += std::to_string(k + 1);
    out += " = ";
    out += SqlLiteral(*statement.binds[k]);
    out += line_end;
  }
  AppendLines(out, sql, lf);
  if (!sql.ends_with('\n') && !sql.ends_with('\r')) out += line_end;
  out += line_end;
}

}  // namespace siebtidy::cli
