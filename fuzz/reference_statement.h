// A plain, unoptimised model of the statement formatter, written apart from
// the library's code, for the fuzz targets to compare against. It follows the
// formatter's rules step by step and favours obviousness over speed; only the
// column order itself is the library's (platform/collation.h).
#ifndef SQLGLEAN_FUZZ_REFERENCE_STATEMENT_H_
#define SQLGLEAN_FUZZ_REFERENCE_STATEMENT_H_

#include <string>
#include <string_view>
#include <vector>

namespace sqlglean_fuzz {

// The text without the log's header line (see ssqlutils::DropHeaderLine).
std::string_view ReferenceDropHeader(std::string_view text);

// Index of the first "FROM" standing as a word, or npos.
std::size_t ReferenceFindFrom(std::string_view text);

// What the formatter makes of a text whose header step is done.
struct ReferenceResult {
  std::string output;
  bool rewritten = false;               // false: the text came back as it was
  std::vector<std::string_view> items;  // every non-empty item, in collection order
  std::size_t members = 0;              // items left once repeats are dropped
};
ReferenceResult ReferenceFormatBody(std::string_view body);

}  // namespace sqlglean_fuzz

#endif  // SQLGLEAN_FUZZ_REFERENCE_STATEMENT_H_
