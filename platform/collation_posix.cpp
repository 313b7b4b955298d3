// POSIX column comparison: sort keys of the whole batch under the user's
// locale (column_keys_posix.h), compared byte by byte.

#include <memory>

#include "platform/collation.h"
#include "platform/column_keys_posix.h"
#include "platform/key_sort_posix.h"
#include "platform/locale_collation_posix.h"

namespace siebtidy::platform {

struct ColumnOrder::Prepared {
  ColumnKeys keys;
};

ColumnOrder::ColumnOrder(std::span<const std::string_view> columns)
    : columns_(columns),
      prepared_(std::make_unique<const Prepared>(Prepared{KeyColumns(columns, UserLocaleCollation())})) {}

ColumnOrder::~ColumnOrder() = default;

int ColumnOrder::Compare(std::size_t i, std::size_t j) const { return prepared_->keys.Compare(i, j); }

std::vector<std::size_t> ColumnOrder::StableOrder() const {
  return StableOrderOfKeys(prepared_->keys);
}

int CompareColumns(std::string_view a, std::string_view b) {
  const std::string_view pair[2] = {a, b};
  return ColumnOrder(pair).Compare(0, 1);
}

}  // namespace siebtidy::platform
