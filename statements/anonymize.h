#ifndef SQLGLEAN_STATEMENTS_ANONYMIZE_H_
#define SQLGLEAN_STATEMENTS_ANONYMIZE_H_

#include <string>
#include <string_view>

namespace sqlglean::statements {

// The statement with every literal ('x', q'[x]', N'x', X'0F', numbers) made
// ?, which shows neither its type nor its length, and the text of every
// comment but a hint made ? (/* ? */, -- ?), as a comment may hold data.
// Everything else stays byte for byte: line ends, blanks, letter case,
// names, bind placeholders (:1, :name), hints, the keyword of DATE '...'.
std::string AnonymizeSql(std::string_view sql);

// A bind value anonymized likewise: ? whatever it held, even nothing.
std::string AnonymizeValue(std::string_view value);

}  // namespace sqlglean::statements

#endif  // SQLGLEAN_STATEMENTS_ANONYMIZE_H_
