// The log command's JSON Lines output: one object per statement.
#ifndef SQLGLEAN_LOGPRINT_LOG_JSON_H_
#define SQLGLEAN_LOGPRINT_LOG_JSON_H_

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "logprint/log_encoding.h"
#include "logprint/log_summary.h"
#include "sqllog/log_joiner.h"
#include "sqllog/log_statement.h"

namespace sqlglean::logprint {

// The name of the file a statement came from as UTF-8: as it is when it
// already is, else read in the log's encoding; "-" for standard input (null).
std::string FileNameUtf8(const std::string* file, Utf8Converter& converter);

// JSON text written piece by piece, byte for byte as nlohmann-json's
// serializer writes the same values (compact; what is not UTF-8 replaced;
// numbers with a fraction in the library's shortest form, null where JSON
// cannot hold them).
void AppendJsonString(std::string_view utf8, std::string& out);
void AppendJsonInteger(std::int64_t value, std::string& out);
void AppendJsonInteger(std::uint64_t value, std::string& out);
void AppendJsonNumber(double value, std::string& out);

// Appends the statement as one line of JSON, ended by a LF: {"file", "line",
// "id", "kind", "stamp", "seconds", "binds" (index N-1, null where none),
// "times" (phase to seconds), "cost", "sql", "session" (null where the
// record has none), "fingerprint"}. Every text is converted to
// UTF-8 by `converter`. Byte for byte what the serializer writes for that
// object (compact, what is not UTF-8 replaced), written field by field
// without building it.
void AppendStatementJson(const sqllog::LogStatement& statement, std::string_view sql, std::string_view fingerprint,
                         Utf8Converter& converter, std::string& out);

// Appends a group of the summary as one line of JSON, ended by a LF:
// {"group" (its key: fingerprint, tidied text, table or session), "sql" (of
// its costliest statement), "count", "total", "min", "median", "p95",
// "p99", "max", "mean", "stddev" (seconds), "histogram" ([[upper bound in
// seconds, count], ...], the last bound null: more than 10 s), "first"
// ("FILE:LINE"), "significant_digits" (null where every cost was kept as it
// came, else the digits min to stddev were read from)}. With `lf` every
// CR LF of the texts becomes LF.
void AppendGroupJson(const SummaryRow& row, bool lf, Utf8Converter& converter, std::string& out);

// The statement as a JSON object, for a document that holds it among other
// data: AppendStatementJson's line read back, which the serializer writes
// again as the same bytes.
// A timing that came after its statement was written, as a line of its
// own: the statement's "file", "line", "id" and "kind", and "late_timing":
// {"phase", "seconds", "line"}.
void AppendLateTimingJson(const sqllog::LogLateTiming& timing, Utf8Converter& converter, std::string& out);

nlohmann::ordered_json StatementJson(const sqllog::LogStatement& statement, std::string_view sql,
                                     std::string_view fingerprint, Utf8Converter& converter);

}  // namespace sqlglean::logprint

#endif  // SQLGLEAN_LOGPRINT_LOG_JSON_H_
