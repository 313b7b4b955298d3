#ifndef SQLGLEAN_PLATFORM_COLLATION_H_
#define SQLGLEAN_PLATFORM_COLLATION_H_

// The column comparison: a case-insensitive order under the user's locale.
// Two texts are the same column exactly when they differ only in letter case.
// Windows asks CompareStringA; POSIX builds ICU sort keys that give the same
// order for printable ASCII.

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace sqlglean::platform {

// Orders one batch of column texts. The batch is prepared once (sort keys on
// POSIX), so sorting n columns costs n key builds, not n log n collator calls.
class ColumnOrder {
 public:
  // `columns` must outlive this object.
  explicit ColumnOrder(std::span<const std::string_view> columns);
  ~ColumnOrder();
  ColumnOrder(const ColumnOrder&) = delete;
  ColumnOrder& operator=(const ColumnOrder&) = delete;

  // Negative when column i sorts before column j, 0 when they are the same
  // column, positive when it sorts after.
  int Compare(std::size_t i, std::size_t j) const;

  // The indices of all columns in column order; the same columns keep their
  // collection order among themselves, as a stable sort leaves them.
  std::vector<std::size_t> StableOrder() const;

  // StableOrder less every column equal to the one before it: the first
  // collected of each set of equal columns, in column order.
  std::vector<std::size_t> DistinctOrder() const;

 private:
  // What a platform prepares for the batch; each platform's collation file
  // defines it (Windows prepares nothing and leaves it null).
  struct Prepared;

  std::span<const std::string_view> columns_;
  std::unique_ptr<const Prepared> prepared_;
};

// The column comparison of two single texts.
int CompareColumns(std::string_view a, std::string_view b);

}  // namespace sqlglean::platform

#endif  // SQLGLEAN_PLATFORM_COLLATION_H_
