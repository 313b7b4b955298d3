#ifndef SQLGLEAN_STATEMENTS_SQL_TOKENS_H_
#define SQLGLEAN_STATEMENTS_SQL_TOKENS_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace sqlglean::statements {

// The pieces statement text reads as, for the fingerprint, the first table
// and the anonymized text. Every byte of the text lands in exactly one token;
// a quote or comment that is never closed runs to the end of the text.
enum class SqlTokenKind {
  kBlank,       // a run of bytes 0 to 32
  kWord,        // a keyword or a name: letters, digits, _ $ # and bytes of 128 and above, not starting with a digit
  kQuotedName,  // "..." (a name, not a literal)
  kBind,        // :1, :name
  kLiteral,     // 'x' with '' inside, q'[x]', N'x', NQ'x', X'0F', a number, or the placeholder ?
  kComment,     // /* ... */ or -- to the line end (the line end is not part of it)
  kHint,        // /*+ ... */
  kPunct,       // an operator or punctuation: one byte, or <= >= <> != ^= ~= || := =>
};

struct SqlToken {
  SqlTokenKind kind = SqlTokenKind::kBlank;
  std::size_t begin = 0;
  std::size_t end = 0;  // one past the token; > begin
};

// The token that starts at `at` (< sql.size()). Each call reads only the
// token's own bytes and the one before it, so reading a text token by token
// takes time in proportion to its length.
SqlToken NextSqlToken(std::string_view sql, std::size_t at);

// `text` with ASCII letters in capitals outside double quotes; other bytes
// (those of 128 and above too) as they are.
std::string UpperOutsideDoubleQuotes(std::string_view text);

}  // namespace sqlglean::statements

#endif  // SQLGLEAN_STATEMENTS_SQL_TOKENS_H_
