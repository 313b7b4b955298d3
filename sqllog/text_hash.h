// A hash for maps keyed by std::string that are looked up by a
// std::string_view (with std::equal_to<>): no string is made to look one up.
#ifndef SQLGLEAN_SQLLOG_TEXT_HASH_H_
#define SQLGLEAN_SQLLOG_TEXT_HASH_H_

#include <cstddef>
#include <functional>
#include <string_view>

namespace sqlglean::sqllog {

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};

}  // namespace sqlglean::sqllog

#endif  // SQLGLEAN_SQLLOG_TEXT_HASH_H_
