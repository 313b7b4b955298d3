#include "statements/anonymize.h"

#include "statements/sql_tokens.h"

namespace sqlglean::statements {

std::string AnonymizeSql(std::string_view sql) {
  std::string out;
  out.reserve(sql.size());
  for (std::size_t at = 0; at < sql.size();) {
    const SqlToken token = NextSqlToken(sql, at);
    switch (token.kind) {
      case SqlTokenKind::kLiteral:
        out += '?';
        break;
      case SqlTokenKind::kComment:
        out += sql[at] == '-' ? "-- ?" : "/* ? */";
        break;
      default:
        out += sql.substr(token.begin, token.end - token.begin);
        break;
    }
    at = token.end;
  }
  return out;
}

// An empty value is hidden too: that a value was empty (or NULL) is itself
// something the value told.
std::string AnonymizeValue(std::string_view /*value*/) { return "?"; }

}  // namespace sqlglean::statements
