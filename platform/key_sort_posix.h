#ifndef SQLGLEAN_PLATFORM_KEY_SORT_POSIX_H_
#define SQLGLEAN_PLATFORM_KEY_SORT_POSIX_H_

#include <cstddef>
#include <vector>

#include "platform/column_keys_posix.h"
#include "platform/head_sort_posix.h"

namespace sqlglean::platform {

// The indices of all keys in key order; equal keys keep their index order,
// as a stable sort leaves them. With Repeats::kDrop only the first of equal
// keys.
std::vector<std::size_t> StableOrderOfKeys(const ColumnKeys& keys, Repeats repeats = Repeats::kKeep);

}  // namespace sqlglean::platform

#endif  // SQLGLEAN_PLATFORM_KEY_SORT_POSIX_H_
