/*
 * Quotes values as SQL string literals and inlines a logged statement's bind values into its text.
 * InlineBinds walks the text once, skipping quoted text and comments through SkipOpaque and
 * copying unchanged runs in bulk. Each placeholder with a value is replaced by a literal from
 * AppendSqlLiteral, which sizes its space with SqlLiteralRoom and fills it through
 * WriteSqlLiteral.
 */
#include "logprint/inline_binds.h"

#include <cstring>

namespace sqlglean::logprint {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameChar(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$' || c == '#';
}

// Where the quoted text or comment that starts at `at` ends (one past it),
// or `at` when nothing starts there. An unclosed one runs to the end.
std::size_t SkipOpaque(std::string_view sql, std::size_t at) {
  const char c = sql[at];
  if (c == '\'' || c == '"') {
    // A doubled quote inside closes and reopens: the same text either way.
    const std::size_t close = sql.find(c, at + 1);
    return close == std::string_view::npos ? sql.size() : close + 1;
  }
  if (c == '/' && at + 1 < sql.size() && sql[at + 1] == '*') {
    const std::size_t close = sql.find("*/", at + 2);
    return close == std::string_view::npos ? sql.size() : close + 2;
  }
  // The line end is not part of the comment, so it is still scanned and copied as text.
  if (c == '-' && at + 1 < sql.size() && sql[at + 1] == '-') {
    const std::size_t close = sql.find_first_of("\r\n", at + 2);
    return close == std::string_view::npos ? sql.size() : close;
  }
  return at;
}

}  // namespace

char* WriteSqlLiteral(char* at, std::string_view value) {
  *at++ = '\'';
  // Each pass copies through the next quote and writes it again: it's becomes 'it''s', seven bytes
  // within the room of ten.
  for (std::size_t quote = value.find('\''); quote != std::string_view::npos; quote = value.find('\'')) {
    std::memcpy(at, value.data(), quote + 1);
    at += quote + 1;
    *at++ = '\'';
    value.remove_prefix(quote + 1);
  }
  std::memcpy(at, value.data(), value.size());
  at += value.size();
  *at++ = '\'';
  return at;
}

void AppendSqlLiteral(std::string& out, std::string_view value) {
  const std::size_t start = out.size();
  // Room for the worst case, every byte a quote, then cut back to where the writing stopped.
  out.resize(start + SqlLiteralRoom(value));
  out.resize(static_cast<std::size_t>(WriteSqlLiteral(out.data() + start, value) - out.data()));
}

std::string SqlLiteral(std::string_view value) {
  std::string literal;
  literal.reserve(value.size() + 2);
  AppendSqlLiteral(literal, value);
  return literal;
}

std::string InlineBinds(std::string_view sql, const sqllog::LogStatement& statement) {
  // The last bind's number bounds the placeholders looked up.
  const std::uint32_t highest = statement.binds.empty() ? 0 : statement.binds.back().number;
  std::string out;
  out.reserve(sql.size() + 64);
  std::size_t copied = 0;  // sql[copied, at) is still to be copied
  std::size_t at = 0;
  while (at < sql.size()) {
    const std::size_t opaque_end = SkipOpaque(sql, at);
    if (opaque_end != at) {
      at = opaque_end;
      continue;
    }
    if (sql[at] != ':' || at + 1 >= sql.size() || sql[at + 1] < '1' || sql[at + 1] > '9') {
      ++at;
      continue;
    }
    std::size_t end = at + 1;
    std::size_t number = 0;
    // Digits stop being read once the number passes `highest`, so it cannot overflow: with highest
    // 3, :123 stops before '3', a name character, so the placeholder is not whole and stays as
    // written.
    while (end < sql.size() && IsDigit(sql[end]) && number <= highest) {
      number = number * 10 + static_cast<std::size_t>(sql[end] - '0');
      ++end;
    }
    const bool whole = end == sql.size() || !IsNameChar(sql[end]);
    const std::string* value = whole && number <= highest ? FindBind(statement, static_cast<std::uint32_t>(number)) : nullptr;
    if (value != nullptr) {
      // Text since the last replacement goes in one piece before the literal; `copied` then moves
      // past the placeholder.
      out.append(sql, copied, at - copied);
      AppendSqlLiteral(out, *value);
      copied = end;
    }
    at = end;
  }
  out.append(sql, copied);
  return out;
}

}  // namespace sqlglean::logprint
