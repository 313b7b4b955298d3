#include "statements/sql_tokens.h"

#include "ssqlutils/byte_scan.h"
#include "ssqlutils/ssqlutils.h"

namespace sqlglean::statements {

using ssqlutils::IsBlank;
using ssqlutils::IsWordByte;
using ssqlutils::SameLettersIgnoringCase;

namespace {

constexpr std::size_t kEnd = std::string_view::npos;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Behind the closing quote of a '...' literal whose opening quote is at
// `open`: a doubled '' stands for one quote inside it.
std::size_t SkipString(std::string_view sql, std::size_t open) {
  for (std::size_t at = open + 1;;) {
    const std::size_t close = sql.find('\'', at);
    if (close == kEnd) return sql.size();
    if (close + 1 >= sql.size() || sql[close + 1] != '\'') return close + 1;
    at = close + 2;
  }
}

// Behind an Oracle q'<delimiter>...<delimiter>' literal whose quote is at
// `open`; brackets close with their partner, any other byte with itself.
std::size_t SkipQString(std::string_view sql, std::size_t open) {
  if (open + 1 >= sql.size()) return sql.size();
  char close = sql[open + 1];
  switch (close) {
    case '[': close = ']'; break;
    case '{': close = '}'; break;
    case '(': close = ')'; break;
    case '<': close = '>'; break;
    default: break;
  }
  for (std::size_t at = open + 2;;) {
    const std::size_t found = sql.find(close, at);
    if (found == kEnd) return sql.size();
    if (found + 1 < sql.size() && sql[found + 1] == '\'') return found + 2;
    at = found + 1;
  }
}

// Behind a number that starts at `at`: digits, a decimal point (not the first
// of "..", a range), an exponent with digits, and a binary float or double
// suffix that does not start a word.
std::size_t SkipNumber(std::string_view sql, std::size_t at) {
  const std::size_t n = sql.size();
  while (at < n && IsDigit(sql[at])) ++at;
  if (at < n && sql[at] == '.' && !(at + 1 < n && sql[at + 1] == '.')) {
    ++at;
    while (at < n && IsDigit(sql[at])) ++at;
  }
  if (at < n && (sql[at] == 'e' || sql[at] == 'E')) {
    std::size_t digits = at + 1;
    if (digits < n && (sql[digits] == '+' || sql[digits] == '-')) ++digits;
    if (digits < n && IsDigit(sql[digits])) {
      at = digits;
      while (at < n && IsDigit(sql[at])) ++at;
    }
  }
  if (at < n && (sql[at] == 'f' || sql[at] == 'F' || sql[at] == 'd' || sql[at] == 'D') &&
      !(at + 1 < n && IsWordByte(sql[at + 1]))) {
    ++at;
  }
  return at;
}

bool IsTwoByteOperator(char first, char second) {
  switch (first) {
    case '<': return second == '=' || second == '>';
    case '>': return second == '=';
    case '!':
    case '^':
    case '~': return second == '=';
    case '|': return second == '|';
    case ':': return second == '=';
    case '=': return second == '>';
    default: return false;
  }
}

}  // namespace

SqlToken NextSqlToken(std::string_view sql, std::size_t at) {
  const std::size_t n = sql.size();
  const char c = sql[at];
  const char next = at + 1 < n ? sql[at + 1] : '\0';
  auto token = [at](SqlTokenKind kind, std::size_t end) { return SqlToken{kind, at, end}; };

  if (IsBlank(c)) {
    std::size_t end = at + 1;
    while (end < n && IsBlank(sql[end])) ++end;
    return token(SqlTokenKind::kBlank, end);
  }
  if (c == '-' && next == '-') {
    const std::size_t line_end = ssqlutils::FindAnyOf<'\r', '\n'>(sql, at + 2);
    return token(SqlTokenKind::kComment, line_end == kEnd ? n : line_end);
  }
  if (c == '/' && next == '*') {
    const std::size_t close = sql.find("*/", at + 2);
    const bool hint = at + 2 < n && sql[at + 2] == '+';
    return token(hint ? SqlTokenKind::kHint : SqlTokenKind::kComment, close == kEnd ? n : close + 2);
  }
  if (c == '\'') return token(SqlTokenKind::kLiteral, SkipString(sql, at));
  if (c == '"') return token(SqlTokenKind::kQuotedName, ssqlutils::SkipQuoted(sql, at));
  if (c == '?') return token(SqlTokenKind::kLiteral, at + 1);
  // A digit never starts a word; ".5" is a number unless the dot joins two
  // names (T1.5 is the name T1, a dot and a number).
  if (IsDigit(c) || (c == '.' && IsDigit(next) && !(at > 0 && IsWordByte(sql[at - 1])))) {
    return token(SqlTokenKind::kLiteral, SkipNumber(sql, at));
  }
  if (IsWordByte(c)) {
    std::size_t end = at + 1;
    while (end < n && IsWordByte(sql[end])) ++end;
    if (end < n && sql[end] == '\'') {
      const std::string_view word = sql.substr(at, end - at);
      if (SameLettersIgnoringCase(word, "Q") || SameLettersIgnoringCase(word, "NQ")) {
        return token(SqlTokenKind::kLiteral, SkipQString(sql, end));
      }
      if (SameLettersIgnoringCase(word, "N") || SameLettersIgnoringCase(word, "X")) {
        return token(SqlTokenKind::kLiteral, SkipString(sql, end));
      }
    }
    return token(SqlTokenKind::kWord, end);
  }
  if (c == ':' && IsWordByte(next)) {
    std::size_t end = at + 2;
    while (end < n && IsWordByte(sql[end])) ++end;
    return token(SqlTokenKind::kBind, end);
  }
  return token(SqlTokenKind::kPunct, at + (IsTwoByteOperator(c, next) ? 2 : 1));
}

std::string UpperOutsideDoubleQuotes(std::string_view text) {
  std::string upper(text);
  bool quoted = false;
  for (char& c : upper) {
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - ('a' - 'A'));
    }
  }
  return upper;
}

}  // namespace sqlglean::statements
