#include "platform/collation.h"
#include "ssqlutils/ssqlutils.h"

namespace sqlglean::ssqlutils {

void ColumnSet::Add(std::string_view item) {
  if (item.empty()) return;
  // Room for a usual select list at once, not by doubling from one.
  if (items_.empty()) items_.reserve(64);
  items_.push_back(item);
}

std::vector<std::string_view> ColumnSet::Members() const {
  return Members(platform::ColumnOrder(items_));
}

// A stable sort that keeps the first of each run of equal columns gives the
// set that inserting one item at a time (dropping repeats) would give, in
// O(n log n) instead of O(n^2) moves.
std::vector<std::string_view> ColumnSet::Members(const platform::ColumnOrder& order) const {
  const std::vector<std::size_t> index = order.DistinctOrder();
  std::vector<std::string_view> members(index.size());
  for (std::size_t k = 0; k < index.size(); ++k) members[k] = items_[index[k]];
  return members;
}

}  // namespace sqlglean::ssqlutils
