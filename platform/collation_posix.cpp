// POSIX column comparison under the user's locale: ASCII columns compared
// through the weight table where the locale leaves ASCII in place
// (ascii_columns_posix.h), else sort keys of the whole batch compared byte
// by byte (column_keys_posix.h).

#include <memory>

#include "platform/ascii_columns_posix.h"
#include "platform/collation.h"
#include "platform/column_keys_posix.h"
#include "platform/icu_keys_posix.h"
#include "platform/key_sort_posix.h"
#include "platform/locale_collation_posix.h"

namespace sqlglean::platform {

struct ColumnOrder::Prepared {
  bool ascii = false;  // which of the two holds the batch
  AsciiColumnOrder ascii_order;
  ColumnKeys keys;
};

ColumnOrder::ColumnOrder(std::span<const std::string_view> columns) : columns_(columns) {
  auto prepared = std::make_unique<Prepared>();
  const LocaleCollation& collation = UserLocaleCollation();
  if (collation.AsciiFastPath() && prepared->ascii_order.Prepare(columns)) {
    prepared->ascii = true;
  } else {
    // A column beyond ASCII: the ASCII keys would fail as well.
    prepared->ascii_order = AsciiColumnOrder();
    BuildIcuKeys(columns, collation, prepared->keys);
  }
  prepared_ = std::move(prepared);
}

ColumnOrder::~ColumnOrder() = default;

int ColumnOrder::Compare(std::size_t i, std::size_t j) const {
  return prepared_->ascii ? prepared_->ascii_order.Compare(i, j) : prepared_->keys.Compare(i, j);
}

std::vector<std::size_t> ColumnOrder::StableOrder() const {
  return prepared_->ascii ? prepared_->ascii_order.StableOrder() : StableOrderOfKeys(prepared_->keys);
}

std::vector<std::size_t> ColumnOrder::DistinctOrder() const {
  return prepared_->ascii ? prepared_->ascii_order.StableOrder(Repeats::kDrop)
                          : StableOrderOfKeys(prepared_->keys, Repeats::kDrop);
}

int CompareColumns(std::string_view a, std::string_view b) {
  const std::string_view pair[2] = {a, b};
  return ColumnOrder(pair).Compare(0, 1);
}

}  // namespace sqlglean::platform
