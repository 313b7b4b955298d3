#ifndef SQLGLEAN_STATEMENTS_FINGERPRINT_H_
#define SQLGLEAN_STATEMENTS_FINGERPRINT_H_

#include <string>
#include <string_view>

namespace sqlglean::statements {

// The statement's shape, on one line: literals (numbers, quoted strings, q'[...]',
// N'...', X'...') and the placeholder ? become ?; an IN (...) list of literals and
// bind placeholders, of any length, becomes IN (?); comments go, optimizer hints
// (/*+ ... */) stay with their blanks made single spaces. Outside double quotes
// ASCII letters become capitals. Blanks and line ends do not count: tokens are
// set apart by one space where they need it, none after "(" or a dot, before
// ")", "," or a dot, nor between a function's name and its "(". Bind
// placeholders (:1, :name) stay as they are, so :1 and :2 differ.
// Fingerprint(Fingerprint(x)) == Fingerprint(x).
std::string Fingerprint(std::string_view sql);

// The first table named after FROM, outside quotes and comments, as written
// (schema and all, CRMAPP.S_ORG_EXT) with ASCII letters in capitals outside
// double quotes. A FROM followed by "(" (a subquery) is passed over for the
// next one, and so is a FROM in a function's parentheses (EXTRACT(YEAR FROM
// T1.CREATED)). With no such FROM: the table after INSERT INTO, UPDATE, MERGE
// INTO or DELETE, whichever comes first. Empty where there is none.
std::string FirstTable(std::string_view sql);

}  // namespace sqlglean::statements

#endif  // SQLGLEAN_STATEMENTS_FINGERPRINT_H_
