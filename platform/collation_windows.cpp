// Windows column comparison: CompareStringA under the user's default locale
// with NORM_IGNORECASE only. No SORT_STRINGSORT: the word sort passes over
// hyphens and apostrophes, as the columns have always been ordered. The
// locale is consulted at every comparison, so nothing is prepared per batch.

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <numeric>

#include "platform/collation.h"

namespace sqlglean::platform {
namespace {

// Byte order, shorter first on a common prefix: the answer when
// CompareStringA cannot give one (a text too long for its int lengths, or a
// failed call), so that every pair still has a consistent order.
int CompareBytes(std::string_view a, std::string_view b) {
  const int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int CompareWithLocale(std::string_view a, std::string_view b) {
  if (a.size() > INT_MAX || b.size() > INT_MAX) return CompareBytes(a, b);
  const int result =
      CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()),
                     b.data(), static_cast<int>(b.size()));
  if (result == 0) return CompareBytes(a, b);
  return result - CSTR_EQUAL;  // CSTR_LESS_THAN 1, CSTR_EQUAL 2, CSTR_GREATER_THAN 3
}

}  // namespace

struct ColumnOrder::Prepared {};

ColumnOrder::ColumnOrder(std::span<const std::string_view> columns) : columns_(columns) {}

ColumnOrder::~ColumnOrder() = default;

int ColumnOrder::Compare(std::size_t i, std::size_t j) const {
  return CompareWithLocale(columns_[i], columns_[j]);
}

std::vector<std::size_t> ColumnOrder::StableOrder() const {
  std::vector<std::size_t> order(columns_.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [this](std::size_t a, std::size_t b) { return Compare(a, b) < 0; });
  return order;
}

std::vector<std::size_t> ColumnOrder::DistinctOrder() const {
  const std::vector<std::size_t> order = StableOrder();
  std::vector<std::size_t> distinct;
  distinct.reserve(order.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (k > 0 && Compare(order[k - 1], order[k]) == 0) continue;
    distinct.push_back(order[k]);
  }
  return distinct;
}

int CompareColumns(std::string_view a, std::string_view b) { return CompareWithLocale(a, b); }

}  // namespace sqlglean::platform
