#ifndef SQLGLEAN_LOGPRINT_INLINE_BINDS_H_
#define SQLGLEAN_LOGPRINT_INLINE_BINDS_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "sqllog/log_statement.h"

namespace sqlglean::logprint {

// A value as an SQL string literal: in single quotes, each quote doubled.
std::string SqlLiteral(std::string_view value);
void AppendSqlLiteral(std::string& out, std::string_view value);
// The same written at `at`, which has room for SqlLiteralRoom(value) bytes;
// returns where it ends.
inline std::size_t SqlLiteralRoom(std::string_view value) { return 2 * value.size() + 2; }
char* WriteSqlLiteral(char* at, std::string_view value);

// The statement with each placeholder :N (N from 1, no leading zero, not
// followed by a letter, digit or '_') replaced by the statement's bind value
// for N as an SQL literal, so that it can be run as it ran. Quoted text
// ('...', "...") and comments (/* */, --) are left alone, as is a
// placeholder that has no value.
std::string InlineBinds(std::string_view sql, const sqllog::LogStatement& statement);

}  // namespace sqlglean::logprint

#endif  // SQLGLEAN_LOGPRINT_INLINE_BINDS_H_
